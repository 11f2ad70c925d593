// The address search of one registry database: documents whose address row (ext, kind "A")
// holds the words the user typed, two terms per address field joined by a word, one page at
// a time by registration number. The caller's array is read, never rewritten, so the same
// array searches the same thing on every page.
#include <array>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "listings/doc_page_columns.h"
#include "listings/profile_paging.h"

namespace nw {

namespace {

constexpr int kRegWidth = ColumnWidth("doc", "doc_registration");

// The page of the document searches.
const std::span<const ColumnRead> kDocColumns =
    std::span<const ColumnRead>(kDocPageColumns).first(kDocSearchColumns);

const ColumnRead kAddressKey[] = {CharColumn("ext", "ext_internal_no")};

// The joining words a user may type, in any letter case, and what each writes.
std::string JoiningWord(const std::string& typed) {
  static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
      {"AND", "AND"}, {"OR", "OR"}, {"AND NOT", "AND NOT"}, {"OR NOT", "OR NOT"}, {"BUT NOT", "AND NOT"},
  };
  for (const auto& [word, written] : kWords) {
    if (CBool(IsSameText(Variant(typed), Variant(std::string(word))))) return std::string(written);
  }
  RaiseError(kErrInvalidProcCall, kComponentSource, "Invalid joining word");
}

// One address field's terms: first term, second term, joining word.
struct FieldTerms {
  std::string first, second, join;
};

// The LIKE test of column col for a term: "*" stands for any run of characters.
std::string TermCondition(sql::Dialect d, std::string_view col, const std::string& term) {
  const bool oracle = d == sql::Dialect::kOracle;
  std::string word = Replace(term, "*", "%");
  if (oracle) word = UCase(Trim(word));
  const std::string column = oracle ? UpperRawAsText(col) : " " + std::string(col);
  return column + " LIKE " + QuotedText("%" + word + "%") + " ";
}

// The test of one field, or "" when its first term puts no restriction on it: blank, or
// "*ALL" (letter case and trailing blanks ignored; on Oracle leading blanks too).
std::string FieldCondition(sql::Dialect d, std::string_view col, const FieldTerms& t) {
  const std::string all_test = d == sql::Dialect::kOracle ? LTrim(t.first) : t.first;
  if (IsBlank(t.first) || CBool(IsSameText(Variant(all_test), Variant("*ALL")))) return "";
  if (IsBlank(t.second)) return TermCondition(d, col, t.first);
  const std::string join = JoiningWord(t.join);
  return "(" + TermCondition(d, col, t.first) + " " + join + " " + TermCondition(d, col, t.second) + ") ";
}

// Elements 0 to 5 of params as text: not an array is a type mismatch, fewer than six
// elements a subscript out of range, a Null an invalid use of Null.
std::array<FieldTerms, 2> ReadTerms(const Variant& params) {
  if (!params.isArray()) RaiseError(kErrTypeMismatch);
  const SafeArray& a = params.array();
  auto text = [&a](int32_t i) { return CStr(a.at({i})); };
  return {FieldTerms{text(0), text(1), text(2)}, FieldTerms{text(3), text(4), text(5)}};
}

}  // namespace

RecordsetPtr BusLogic::GetDocProfileRecordAddr(std::string strDBPrefix, std::string /*SearchBy*/,
                                               std::string /*SearchCriteria*/, std::string ExtraCriteria,
                                               std::string NumberOfRecord, std::string Direction, Variant& params,
                                               ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocProfileRecordAddr:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const std::array<FieldTerms, 2> terms = ReadTerms(params);
    const int32_t size = PageSize(NumberOfRecord);
    const bool next = Direction == "NEXT";
    const std::string doc = PrefixedTable(strDBPrefix, "doc");
    const std::string ext = PrefixedTable(strDBPrefix, "ext");

    std::string restriction = FieldCondition(d, "ext_memo1", terms[0]);
    const std::string memo2 = FieldCondition(d, "ext_memo2", terms[1]);
    if (!restriction.empty() && !memo2.empty()) restriction += " AND ";
    restriction += memo2;
    if (!restriction.empty()) restriction += " AND ";

    std::string sql;
    if (frame.oracle()) {
      sql = "SELECT  " + SelectList(d, kDocColumns, OracleReads::kAsStored) + " from " + doc + ", " + ext +
            " where " + doc + ".doc_internal_no = " + ext + ".ext_internal_no and " + restriction +
            "ext_type = " + RawKey(d, "A", 1) + " ";
    } else {
      // The address rows' keys, read as text, select the documents.
      sql = TopSelect(d, "SELECT", size) + SelectList(d, kDocColumns) + " from " + doc +
            " where doc_internal_no in (SELECT " + SelectList(d, kAddressKey) + " from " + ext + " where " + restriction + "ext_type = " + RawKey(d, "A", 1) + ") ";
    }
    if (!ExtraCriteria.empty()) {
      sql += std::string(" AND doc_registration ") + (next ? "> " : "< ") +
             (frame.oracle() ? KeyLiteral(d, ExtraCriteria, kRegWidth)
                             : RawKey(d, ExtraCriteria, kRegWidth, Fit::kFilled));
    }
    // A page backward is the keys just below the boundary, shown in ascending order as every
    // page is.
    sql += next ? " ORDER BY doc_registration ASC" : " ORDER BY doc_registration DESC";
    sql = LimitRows(d, sql, size);
    if (!next) sql = Resorted(d, sql, " ORDER BY rs_doc_registration ASC");
    if (!frame.oracle()) sql = "set rowcount 0 " + sql;
    return OpenStandardRecordset(sql, conConnection);
  });
}

}  // namespace nw
