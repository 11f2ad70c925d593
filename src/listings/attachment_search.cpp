// The attachment-profile searches of one registry database: attachments found by format,
// dates, description, author, security code and the addressees of their e-mail address
// row. SearchAttachProfile answers one row per version and component of every attachment
// with an address row; SearchAttachProfile2 one row per attachment, limited to what the
// user may see.
#include <algorithm>
#include <functional>
#include <optional>

#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "security/security_model.h"

namespace nw {

namespace {

// The columns of arrSearch.
enum SearchColumn { kFormat, kCreatedFrom, kCreatedTo, kReceived, kDescription, kAuthor, kSecurity, kMemo1, kMemo2 };

constexpr std::string_view kContains = "Contains";
constexpr int kFormatWidth = ColumnWidth("atts", "atts_format");
constexpr int kDescriptionWidth = ColumnWidth("atts", "atts_description");
constexpr int kAuthorWidth = ColumnWidth("atts", "atts_author");
constexpr int kSecWidth = ColumnWidth("atts", "atts_sec");
constexpr std::string_view kComparisons[] = {"=", "<>", "<", ">", "<=", ">="};

// arrSearch, (0 To 1, 0 To 8): row 0 the mode or operator of a column, row 1 its value,
// each read as text. Reading a value that is not there is the automation error: a type
// mismatch when arrSearch is no array, a subscript out of range past its bounds.
class SearchArray {
 public:
  explicit SearchArray(const Variant& a) : a_(a) {}
  std::string mode(SearchColumn c) const { return Text(0, c); }
  std::string value(SearchColumn c) const { return Text(1, c); }

 private:
  std::string Text(int32_t row, SearchColumn c) const {
    if (!a_.isArray()) RaiseError(kErrTypeMismatch);
    return CStr(a_.array().at({row, static_cast<int32_t>(c)}));
  }
  const Variant& a_;
};

using DateCompareFn = std::function<std::string(const std::string& field, const std::string& op,
                                                const std::string& date)>;

// Adds the conditions of arrSearch to sql, column by column, each as "AND ... ". Oracle
// compares a raw column read as text, trimmed and upper-cased, with the value upper-cased;
// SQL Server compares the columns as they are. prefixed: the description of an e-mail
// format carries its "EMAIL: " or "ATTACH: ".
void AddCriteria(BusLogic& self, sql::Dialect d, const SearchArray& search, bool prefixed,
                 const DateCompareFn& date_compare, std::string& sql) {
  const bool oracle = d == sql::Dialect::kOracle;
  auto column = [oracle](std::string_view col) {
    return oracle ? UpperRawAsText(col) : std::string(col);
  };
  auto value = [oracle](const std::string& v) { return oracle ? UCase(v) : v; };
  // "Contains" finds the value anywhere; any other mode the whole text.
  auto text_condition = [&](std::string_view col, int width, const std::string& mode, const std::string& v) {
    if (mode == kContains) return column(col) + " LIKE " + QuotedText("%" + value(v) + "%");
    return column(col) + " = " + (oracle ? QuotedText(value(v)) : CharCast(v, width));
  };
  auto add = [&sql](const std::string& condition) { sql += "AND " + condition + " "; };

  const std::string format = search.value(kFormat);
  if (!format.empty() && !CBool(IsSameText(Variant(format), Variant("ALL")))) {
    add(text_condition("atts_format", kFormatWidth, "", format));
  }
  const std::pair<SearchColumn, const char*> dates[] = {
      {kCreatedFrom, "atts_date_created"}, {kCreatedTo, "atts_date_created"}, {kReceived, "atts_date_received"}};
  for (const auto& [c, field] : dates) {
    const std::string condition = date_compare(field, search.mode(c), search.value(c));
    if (!condition.empty()) add(condition);
  }
  if (std::string description = search.value(kDescription); !description.empty()) {
    if (prefixed && format == "EMAIL") description = "EMAIL: " + description;
    if (prefixed && format == "EATTACH") description = "ATTACH: " + description;
    add(text_condition("atts_description", kDescriptionWidth, search.mode(kDescription), description));
  }
  if (const std::string author = search.value(kAuthor); !author.empty()) {
    add(text_condition("atts_author", kAuthorWidth, search.mode(kAuthor), author));
  }
  if (const std::string code = search.value(kSecurity); !code.empty()) {
    // A code that does not exist gives the empty id: six blanks, which no attachment holds.
    const std::string id = Format(Variant(self.SecCodeToasecId(code)), "000000");
    sql += "AND atts_sec = " + HexTextLiteral(d, HexOfBytes(PadRight(id, kSecWidth)));
  }
  // A memo holds one addressee a line: any other mode than "Contains" finds a line ending
  // in the value.
  for (const auto& [c, memo] : {std::pair{kMemo1, "ext_memo1"}, std::pair{kMemo2, "ext_memo2"}}) {
    const std::string v = search.value(c);
    if (v.empty()) continue;
    const std::string pattern =
        search.mode(c) == kContains ? QuotedText("%" + value(v) + "%") : LineEndPattern(d, value(v));
    add(column(memo) + " LIKE " + pattern);
  }
}

// The address row of an attachment: the kind "T" row of ext keyed by the attachment's
// bookmark as 8 digits.
std::string AddressJoin(sql::Dialect d, const std::string& atts) {
  if (d == sql::Dialect::kOracle) {
    return "ext_type = " + KeyLiteral(d, "T") + " AND " + RawAsText("ext_internal_no") + " = " + atts + ".bookmark";
  }
  return "CAST(CAST(ext_internal_no AS Char(8)) AS Int) = " + atts + ".bookmark AND CAST(ext_type AS CHAR(1)) = 'T'";
}

// The failure of a search: the error text (with its leading blank) into strError, the
// statement as far as it was built to the trace, the text to the event log.
void SearchFailed(std::string_view label, const std::string& sql, Variant* strError) {
  const std::string text = ErrorText(AsComError(std::current_exception()), label, " VestrolaNW error: ");
  ReportFailureText(text, strError, LogFailure::kNo);
  TraceMsg(std::string(label.substr(1)) + " SQL = " + sql);
  ReportFailureText(text, nullptr);
}

// Runs body(sql) and answers its recordset; a failure is reported by SearchFailed with the
// statement as far as body built it.
template <class F>
RecordsetPtr WithSearchFailure(std::string_view label, Variant* strError, F&& body) {
  std::string sql;
  try {
    return body(sql);
  } catch (...) {
    SearchFailed(label, sql, strError);
    return nullptr;
  }
}

// Adds the criteria and the order to sql and opens the search's recordset, the statement
// traced after the method's name.
RecordsetPtr Searched(BusLogic& self, sql::Dialect d, const SearchArray& search, bool prefixed,
                      const DateCompareFn& date_compare, std::string_view label, const ConnectionPtr& conn,
                      std::string& sql) {
  AddCriteria(self, d, search, prefixed, date_compare, sql);
  sql += "ORDER BY doc_registration, atts_no";
  return OpenStandardRecordset(sql, conn, std::string(label.substr(1)) + " SQL = " + sql);
}

const ColumnRead kFileColumns[] = {
    {"doc_file_no", kChar, 0, kHex},
    {"doc_file_part_no", kChar, 0, kHex},
};

const ColumnRead kAttachmentHead[] = {
    {"doc_file_no", kChar, 0, kBare},
    {"doc_file_part_no", kChar, 0, kBare},
    {"atts_description", kBare, 0, kBare, {}, "RTRIM(LTRIM(atts_description)) as atts_description"},
};
const ColumnRead kAttachmentTail[] = {
    {"atts_num_versions"},
    {"doc_internal_no", kChar, 0, kBare},
    {"atts_no"},
};

}  // namespace

std::string BusLogic::CreateSQLDateCompare(std::string strField, std::string strOperator, std::string strDate) {
  if (strField.empty() || strOperator.empty() || strDate.empty()) return "";
  if (std::find(std::begin(kComparisons), std::end(kComparisons), strOperator) == std::end(kComparisons)) return "";
  try {
    const std::optional<Date> date = ParseDate(strDate);
    if (!date) RaiseError(kErrTypeMismatch, kComponentSource);
    return DateCompare(DialectOf(getDatabaseType()), strField, strOperator, *date);
  } catch (...) {
    // An unreadable date drops its condition; the search goes on without it.
    ReportFailureText(ErrorText(AsComError(std::current_exception()), " CreateSQLDateCompare:", " VestrolaNW error: "),
                      nullptr);
    return "";
  }
}

RecordsetPtr BusLogic::SearchAttachProfile(std::string strDBPrefix, Variant arrSearch, ConnectionPtr conConnection,
                                           Variant* strError) {
  constexpr std::string_view kLabel = " SearchAttachProfile:";
  return WithSearchFailure(kLabel, strError, [&](std::string& sql) {
    if (!arrSearch.isArray()) TraceMsg("No Array");
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const std::string atts = BareTable(strDBPrefix, "atts");
    sql = "SELECT " + SelectList(d, kFileColumns) +
          ", atts_description, vers_filename, atts_num_versions, comp_docintno, comp_att_no, comp_ver_no, comp_no, "
          "comp_filename ";
    sql += "FROM " + BareTable(strDBPrefix, "vers") + ", " + BareTable(strDBPrefix, "doc") + ", " + atts + ", " +
           BareTable(strDBPrefix, "comp") + ", " + BareTable(strDBPrefix, "ext") + " ";
    // Each version of the attachment, with the components of version 0001.
    sql += "WHERE doc_internal_no = vers_docintno AND atts_docintno = doc_internal_no AND atts_no = vers_att_no "
           "AND comp_docintno = doc_internal_no AND comp_att_no = atts_no AND comp_ver_no = " +
           StringLiteral(d, "0001") + "AND " + AddressJoin(d, atts) + " ";
    return Searched(*this, d, SearchArray(arrSearch), true, std::bind_front(&BusLogic::CreateSQLDateCompare, this),
                    kLabel, conConnection, sql);
  });
}

RecordsetPtr BusLogic::SearchAttachProfile2(std::string strDBPrefix, Variant arrSearch, ConnectionPtr conConnection,
                                            std::string UserID, Variant* strError) {
  constexpr std::string_view kLabel = " SearchAttachProfile2:";
  return WithSearchFailure(kLabel, strError, [&](std::string& sql) {
    if (!arrSearch.isArray()) TraceMsg("No Array");
    const UserSecurity security = ReadUserSecurity(*this, strDBPrefix, conConnection, UserID);
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const SearchArray search(arrSearch);
    // The address row takes part only for a memo criterion.
    const bool addressed = !search.value(kMemo1).empty() || !search.value(kMemo2).empty();
    const std::string atts = BareTable(strDBPrefix, "atts");
    const std::string any_version =
        FirstRowOf(d, frame.oracle() ? "SV.vers_filename" : "RTRIM(LTRIM(SV.vers_filename))",
                   BareTable(strDBPrefix, "vers") + " SV",
                   "SV.vers_att_no = atts_no AND SV.vers_docintno = doc_internal_no");
    sql = "SELECT " + SelectList(d, kAttachmentHead) + ", " + any_version + " as vers_filename, " +
          SelectList(d, kAttachmentTail) + " ";
    sql += "From " + BareTable(strDBPrefix, "doc") + ", " + atts;
    if (addressed) sql += ", " + BareTable(strDBPrefix, "ext");
    sql += " Where atts_docintno = doc_internal_no ";
    if (addressed) sql += "AND " + AddressJoin(d, atts) + " ";
    // A document and its attachment must both carry one of the user's ids.
    if (!security.full_access) {
      sql += "AND " + SecurityFilter(d, "doc_sec", security.asec_ids) + "AND " +
             SecurityFilter(d, "atts_sec", security.asec_ids);
    }
    return Searched(*this, d, search, false, std::bind_front(&BusLogic::CreateSQLDateCompare, this), kLabel,
                    conConnection, sql);
  });
}

}  // namespace nw
