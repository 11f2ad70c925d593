// The paged document listings of one registry database, by internal number, registration
// number or barcode: the page itself, the page limited to what the user may see, and the
// text of a page for the caller to run.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "listings/doc_page_columns.h"
#include "listings/profile_paging.h"
#include "security/security_model.h"
#include "security/security_sql.h"

namespace nw {

namespace {

// Composes a page of the doc table of the database named by strDBPrefix and either opens it or
// returns its text. The arguments travel as a ProfilePaging; its search_by finds a key, from which
// PageConditions adds the conditions and returns the order. The three methods share the select
// head and the paging but differ in the rest: GetDocProfileRecord alone writes an index hint and
// needs a known key for its source, GetDocProfileRecord3 also reads the user's security, and
// GetDocProfileRecord2 selects fewer columns and runs nothing.
constexpr int kInternalWidth = ColumnWidth("doc", "doc_internal_no");
constexpr int kRegWidth = ColumnWidth("doc", "doc_registration");
constexpr int kBarcodeWidth = ColumnWidth("doc", "doc_barcode_no");

// The barcode range's upper bound of 20 is the listing's own.
const PageKey kDocKeys[] = {
    {"InternalNumber", "doc_internal_no", "doc_internal_no", "doc_internal_no", kInternalWidth, Fit::kCut, false,
     kInternalWidth, kInternalWidth, "doc_ind2"},
    {"RegNumber", "doc_registration", "doc_registration", "doc_registration", kRegWidth, Fit::kExact, true, kRegWidth,
     kRegWidth, "doc_ind3"},
    {"BarcodeNumber", "doc_barcode_no", "doc_barcode_no", "doc_barcode_no", kBarcodeWidth, Fit::kExact, true, 20,
     kBarcodeWidth, "doc_ind4"},
};
// The statement-text listing knows no internal number.
const std::span<const PageKey> kDocTextKeys = std::span<const PageKey>(kDocKeys).subspan(1);


// All three listings take their head from here, so the before_top setting, which the box and space
// listings do not use, stays the same for each.
std::string SelectHead(sql::Dialect d, int32_t page_size) {
  return LimitedSelect(d, " SELECT", page_size, {.before_top = true});
}

// The five strings are placed by position, with NumberOfRecord fourth, where it is read back as
// page_size. As they share one type, the compiler would not notice two of them swapped.
ProfilePaging Paging(std::string SearchBy, std::string SearchCriteria, std::string ExtraCriteria,
                     std::string NumberOfRecord, std::string Direction) {
  return {std::move(SearchBy), std::move(SearchCriteria), std::move(ExtraCriteria), std::move(NumberOfRecord),
          std::move(Direction)};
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
      // The index name takes the same database prefix as the table, because each registry database
      // has its own doc table and indexes.
      sql += IndexHint(d, PrefixedTable(strDBPrefix, key->index), " ");
      Conditions where;
      // Must come before where.text() below, as this call is what fills where.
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
    // The security lookup is given the prefix as reduced by BarePrefixOf, while the table name
    // further down is built from strDBPrefix as it was passed.
    const UserSecurity security = ReadUserSecurity(*this, BarePrefixOf(strDBPrefix), conConnection, strUserName);
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const ProfilePaging page = Paging(SearchBy, SearchCriteria, ExtraCriteria, NumberOfRecord, Direction);
    const int32_t size = PageSize(page.page_size);
    std::string sql = SelectHead(d, size) + SelectList(d, kDocPageColumns, OracleReads::kAsStored) + " FROM " +
                      PrefixedTable(strDBPrefix, "doc") + " ";
    // One collection takes both the condition on doc_sec and the page's own conditions, so they
    // end up in a single clause. It is read out only after both have had their turn.
    Conditions where("WHERE ");
    if (!security.asec_ids.empty() && !security.full_access) {
      where.Add(SecurityFilter(d, "doc_sec", security.asec_ids));
    }
    std::string order;
    // The source is already written at this point, so when no key is found the statement still
    // runs, without page conditions or order.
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
    // The first 14 columns run from doc_registration through doc_sec; the five from doc_disposal
    // on appear only in the opened pages. A column inserted among those 14 would push doc_sec out
    // of this text unless kDocSearchColumns grows with it.
    std::string sql = SelectHead(d, size) +
                      SelectList(d, std::span<const ColumnRead>(kDocPageColumns).first(kDocSearchColumns)) +
                      " FROM " + PrefixedTable(strDBPrefix, "doc") + " ";
    // kDocTextKeys is kDocKeys from its second entry on, so InternalNumber has to stay first
    // there. When no key is found, the text ends after the table name.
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
