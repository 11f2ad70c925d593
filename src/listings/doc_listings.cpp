// The paged document listings of one registry database, by internal number, registration
// number or barcode: the page itself, the page limited to what the user may see, and the
// text of a page for the caller to run.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "listings/profile_paging.h"
#include "security/security_model.h"
#include "security/security_sql.h"

namespace nw {

namespace {

constexpr int kInternalWidth = ColumnWidth("doc", "doc_internal_no");
constexpr int kRegWidth = ColumnWidth("doc", "doc_registration");
constexpr int kBarcodeWidth = ColumnWidth("doc", "doc_barcode_no");

// The blank bounds of 11 and the barcode range's upper bound of 20 are the listings' own.
const PageKey kDocKeys[] = {
    {"InternalNumber", "doc_internal_no", "doc_internal_no", "doc_internal_no", kInternalWidth, Fit::kCut, false,
     kInternalWidth, kInternalWidth, kInternalWidth, "doc_ind2"},
    {"RegNumber", "doc_registration", "doc_registration", "doc_registration", kRegWidth, Fit::kExact, true, kRegWidth,
     kRegWidth, 11, "doc_ind3"},
    {"BarcodeNumber", "doc_barcode_no", "doc_barcode_no", "doc_barcode_no", kBarcodeWidth, Fit::kExact, true, 20,
     kBarcodeWidth, 11, "doc_ind4"},
};
// The statement-text listing knows no internal number.
const std::span<const PageKey> kDocTextKeys = std::span<const PageKey>(kDocKeys).subspan(1);

// The page's columns; the statement-text listing returns the first 14.
const ColumnRead kDocPageColumns[] = {
    CharColumn("doc", "doc_registration", kHex, "rs_doc_registration"),
    CharColumn("doc", "doc_file_no", kHex, "rs_doc_file_no"),
    CharColumn("doc", "doc_file_part_no", kHex, "rs_doc_file_part_no"),
    CharColumn("doc", "doc_internal_no", kHex, "rs_doc_internal_no"),
    // Read at 20 although the column holds 10.
    {"doc_barcode_no", kChar, 20, kHex, "rs_doc_barcode_no"},
    {"doc_date"},
    {"doc_secure", kBare, 0, kHex},
    CharColumn("doc", "doc_no", kHex, "rs_doc_no"),
    {"doc_ipages", kBare, 0, kHex},
    {"doc_author", kBare, 0, kHex},
    {"doc_on_file", kBare, 0, kHex},
    {"doc_abstract1", kBare, 0, kHex},
    {"doc_abstract2", kBare, 0, kHex},
    CharColumn("doc", "doc_sec", kTrim),
    {"doc_disposal", kBare, 0, kHex},
    {"doc_record_category", kBare, 0, kHex},
    {"doc_media_type", kBare, 0, kHex},
    {"doc_format", kBare, 0, kHex},
    {"doc_originating_org", kBare, 0, kHex},
};
constexpr size_t kDocTextColumns = 14;

std::string SelectHead(sql::Dialect d, int32_t page_size) {
  return LimitedSelect(d, " SELECT", page_size, {.before_top = true});
}

ProfilePaging Paging(std::string SearchBy, std::string SearchCriteria, std::string ExtraCriteria,
                     std::string NumberOfRecord, std::string Direction) {
  return {std::move(SearchBy), std::move(SearchCriteria), std::move(ExtraCriteria), std::move(NumberOfRecord),
          std::move(Direction)};
}

// "(doc_sec = id OR doc_sec = id ...) ": the documents carrying one of the user's ids.
std::string SecurityFilter(sql::Dialect d, const std::vector<std::string>& ids) {
  std::string filter = "(doc_sec = " + KeyLiteral(d, ids.front());
  for (size_t i = 1; i < ids.size(); ++i) filter += " OR doc_sec = " + KeyLiteral(d, ids[i]);
  return filter + ") ";
}

}  // namespace

RecordsetPtr BusLogic::GetDocProfileRecord(std::string strDBPrefix, std::string SearchBy, std::string SearchCriteria,
                                           std::string ExtraCriteria, std::string NumberOfRecord,
                                           std::string Direction, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocProfileRecord:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const ProfilePaging page = Paging(SearchBy, SearchCriteria, ExtraCriteria, NumberOfRecord, Direction);
    const int32_t size = PageSize(page.page_size);
    const std::string table = PrefixedTable(strDBPrefix, "doc");
    std::string sql = SelectHead(d, size) + SelectList(d, kDocPageColumns, OracleReads::kAsStored);
    // Without a known key the statement has no source, and the database refuses it.
    if (const PageKey* key = FindPageKey(kDocKeys, page.search_by)) {
      sql += " FROM " + table;
      sql += frame.oracle() ? " " : " WITH (index (" + PrefixedTable(strDBPrefix, key->index) + "))";
      Conditions where;
      const std::string order = PageConditions(d, page, *key, where);
      sql += where.text() + order;
    }
    return OpenStandardRecordset(LimitRows(d, sql, size), conConnection);
  });
}

RecordsetPtr BusLogic::GetDocProfileRecord3(std::string strDBPrefix, std::string SearchBy,
                                            std::string SearchCriteria, std::string ExtraCriteria,
                                            std::string NumberOfRecord, std::string Direction,
                                            ConnectionPtr conConnection, std::string strUserName,
                                            Variant* strError) {
  return WithFailureHandler(" GetDocProfileRecord3:", strError, [&] {
    // The bare prefix is the table prefix less its separator.
    if (strDBPrefix.empty()) RaiseError(kErrInvalidProcCall, kComponentSource);
    const std::string bare = strDBPrefix.substr(0, strDBPrefix.size() - 1);
    const UserSecurity security = ReadUserSecurity(*this, bare, conConnection, strUserName);
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const ProfilePaging page = Paging(SearchBy, SearchCriteria, ExtraCriteria, NumberOfRecord, Direction);
    const int32_t size = PageSize(page.page_size);
    std::string sql = SelectHead(d, size) + SelectList(d, kDocPageColumns, OracleReads::kAsStored) + " FROM " +
                      PrefixedTable(strDBPrefix, "doc") + " ";
    Conditions where("WHERE ");
    if (!security.asec_ids.empty() && !security.full_access) where.Add(SecurityFilter(d, security.asec_ids));
    std::string order;
    if (const PageKey* key = FindPageKey(kDocKeys, page.search_by)) order = PageConditions(d, page, *key, where);
    sql += where.text() + order;
    return OpenStandardRecordset(LimitRows(d, sql, size), conConnection);
  });
}

Variant BusLogic::GetDocProfileRecord2(std::string strDBPrefix, std::string SearchBy, std::string SearchCriteria,
                                       std::string ExtraCriteria, std::string NumberOfRecord, std::string Direction,
                                       ConnectionPtr /*conConnection*/, Variant* strError) {
  return WithFailureHandler(" GetDocProfileRecord2:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const ProfilePaging page = Paging(SearchBy, SearchCriteria, ExtraCriteria, NumberOfRecord, Direction);
    const int32_t size = PageSize(page.page_size);
    std::string sql = SelectHead(d, size) +
                      SelectList(d, std::span<const ColumnRead>(kDocPageColumns).first(kDocTextColumns)) +
                      " FROM " + PrefixedTable(strDBPrefix, "doc") + " ";
    if (const PageKey* key = FindPageKey(kDocTextKeys, page.search_by)) {
      Conditions where;
      const std::string order = PageConditions(d, page, *key, where);
      sql += where.text() + order;
    }
    // The caller runs it: no row limit on Oracle.
    return Variant(sql);
  });
}

}  // namespace nw
