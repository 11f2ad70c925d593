// The documents of one file part, with those that name the file as their second file,
// newest first and unpaged; the second form takes a sort order, accepted only as a list of
// the listed columns, and a word filter on the two abstract lines.
#include <optional>
#include <string_view>
#include <vector>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "listings/profile_paging.h"

namespace nw {

namespace {

constexpr int kFileWidth = ColumnWidth("doc", "doc_file_no");
constexpr int kPartWidth = ColumnWidth("doc", "doc_file_part_no");
constexpr std::string_view kDefaultSort = "doc_on_file DESC, doc_no DESC";
// Each word of the filter becomes six LIKE conditions, so an unbounded filter is an unbounded
// statement. Two abstract lines of 100 characters hold at most 100 words, and a longer filter
// than a server takes as one text literal is refused as the server would refuse it.
constexpr size_t kMaxFilterWords = 100;
constexpr size_t kMaxFilterLength = 8000;

// Oracle reads them as stored.
const ColumnRead kDocListColumns[] = {
    {"doc_registration", kChar, 0, kBare, "rsDoc_doc_registration"},
    {"doc_file_no", kChar, 0, kBare, "rsDoc_doc_file_no"},
    {"doc_file_part_no", kChar, 0, kBare, "rsDoc_doc_file_part_no"},
    CharColumn("doc", "doc_internal_no", kBare, "rsDoc_doc_internal_no"),
    {"doc_date"},
    CharColumn("doc", "doc_sec", kBare),
    CharColumn("doc", "doc_no", kBare, "rsDoc_doc_no"),
    {"doc_ipages"},
    {"doc_author"},
    {"doc_on_file"},
    {"doc_abstract1"},
    {"doc_abstract2"},
    {"doc_lfile_no", kChar, 0},
};
constexpr std::string_view kNotListedOnOracle = "doc_ipages";

// The listed columns of the dialect: Oracle leaves out the page count.
std::vector<ColumnRead> DocListColumns(sql::Dialect d) {
  std::vector<ColumnRead> columns;
  for (const ColumnRead& c : kDocListColumns) {
    if (d != sql::Dialect::kOracle || c.column != kNotListedOnOracle) columns.push_back(c);
  }
  return columns;
}

// A key literal of the file-part condition: padded with blanks and cut to width; Oracle's
// encodes every byte.
std::string FileKey(sql::Dialect d, std::string_view value, int width) {
  if (d == sql::Dialect::kOracle) return KeyLiteral(d, value, width, Fit::kExact);
  return RawKey(d, value, width);
}

// The documents of the part, or of the file as second file; enclosed once more when a
// word filter follows.
std::string FilePartCondition(sql::Dialect d, const std::string& file, const std::string& part, bool enclosed) {
  std::string both = "(doc_file_no = " + FileKey(d, file, kFileWidth) +
                     " and doc_file_part_no  = " + FileKey(d, part, kPartWidth) + ") or (doc_lfile_no = " +
                     FileKey(d, file, kFileWidth) + ")";
  if (d == sql::Dialect::kOracle) both = "(" + both + ")";
  if (enclosed) both = "(" + both + ")";
  return (d == sql::Dialect::kOracle ? " WHERE  " : " where ") + both;
}

std::string ListStatement(sql::Dialect d, const std::string& prefix, const std::string& condition,
                          std::string_view order) {
  return "SELECT " + SelectList(d, DocListColumns(d)) + " FROM " +
         PrefixedTable(prefix, "doc") + " " + condition + " ORDER BY " + std::string(order);
}

RecordsetPtr OpenCounted(const std::string& sql, const ConnectionPtr& conn) {
  RecordsetPtr rs = OpenStandardRecordset(sql, conn);
  TraceMsg("Number of documents: " + std::to_string(rs->RecordCount()));
  return rs;
}

// The words between blanks. Extra blanks make no empty words: an empty word would ask for
// a line holding a blank at its start or end, or two in a row, and find nothing.
std::vector<std::string> WordsBetweenBlanks(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= text.size()) {
    size_t blank = text.find(' ', start);
    if (blank == std::string::npos) blank = text.size();
    if (blank > start) words.push_back(text.substr(start, blank - start));
    start = blank + 1;
  }
  return words;
}

// ---- the sort order ---------------------------------------------------------------

[[noreturn]] void RefuseSort() {
  RaiseError(kErrInvalidProcCall, kComponentSource,
             "Invalid sort order: give listed columns, each optionally followed by ASC or DESC, separated by commas");
}

// The listed column that name means (a table column or a result name, in any case).
std::optional<std::string> ListedName(sql::Dialect d, std::string_view name) {
  const std::string wanted = UCase(name);
  for (const ColumnRead& c : DocListColumns(d)) {
    for (std::string_view listed : {c.column, c.alias}) {
      if (!listed.empty() && UCase(listed) == wanted) return std::string(listed);
    }
  }
  return std::nullopt;
}

// The sort order rebuilt from the listed names and ASC/DESC, so no other text of the
// caller reaches the statement; anything else is refused.
std::string SortOrder(sql::Dialect d, const std::string& sort) {
  if (sort.empty()) return std::string(kDefaultSort);
  std::string order;
  size_t start = 0;
  while (true) {
    const size_t comma = sort.find(',', start);
    const std::vector<std::string> parts =
        WordsBetweenBlanks(sort.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (parts.empty() || parts.size() > 2) RefuseSort();
    std::optional<std::string> column = ListedName(d, parts[0]);
    if (!column) RefuseSort();
    if (!order.empty()) order += ", ";
    order += *column;
    if (parts.size() == 2) {
      const std::string sense = UCase(parts[1]);
      if (sense != "ASC" && sense != "DESC") RefuseSort();
      order += " " + sense;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return order;
}

// ---- the word filter ----------------------------------------------------------------

[[noreturn]] void RefuseFilter() {
  RaiseError(kErrInvalidProcCall, kComponentSource,
             "Word filter too long: give at most " + std::to_string(kMaxFilterWords) + " words and " +
                 std::to_string(kMaxFilterLength) + " characters");
}

// The word stands as a word of its own in one of the two abstract lines. Oracle keeps the
// lines raw: there they are read as text, without trailing blanks and in capitals, with the
// word in capitals, so that both engines select the same documents (SQL Server's LIKE
// ignores letter case and trailing blanks).
std::string WordCondition(sql::Dialect d, const std::string& word) {
  const bool ora = d == sql::Dialect::kOracle;
  const std::string w = ora ? UCase(word) : word;
  auto line = [&](const char* column) {
    const std::string c = ora ? "UPPER(RTRIM(" + RawAsText(column) + "))" : column;
    return "(" + c + " LIKE " + QuotedText(w + " %") + " or " + c + " LIKE " + QuotedText("% " + w + " %") + " or " +
           c + " LIKE " + QuotedText("% " + w) + ")";
  };
  return "(" + line("doc_abstract1") + " or " + line("doc_abstract2") + ")";
}

}  // namespace

RecordsetPtr BusLogic::GetDocListRecord(std::string strDBPrefix, std::string FileNumber, std::string PartNumber,
                                        ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDocListRecord:", strError, [&] {
    TraceMsg("GetDocListRecord start");
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const std::string sql =
        ListStatement(d, strDBPrefix, FilePartCondition(d, FileNumber, PartNumber, false), kDefaultSort);
    return OpenCounted(sql, conConnection);
  });
}

RecordsetPtr BusLogic::GetDocListRecord2(std::string strDBPrefix, std::string FileNumber, std::string PartNumber,
                                         std::string strSortCol, std::string strWhere, ConnectionPtr conConnection,
                                         Variant* strError) {
  return WithFailureHandler(" GetDocListRecord2:", strError, [&] {
    TraceMsg("GetDocListRecord start");
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const std::string order = SortOrder(d, strSortCol);
    std::string condition = FilePartCondition(d, FileNumber, PartNumber, true);
    if (strWhere.size() > kMaxFilterLength) RefuseFilter();
    const std::vector<std::string> filter = WordsBetweenBlanks(strWhere);
    if (filter.size() > kMaxFilterWords) RefuseFilter();
    std::string words;
    for (const std::string& word : filter) {
      if (!words.empty()) words += " and ";
      words += WordCondition(d, word);
    }
    if (!words.empty()) condition += " and (" + words + ")";
    return OpenCounted(ListStatement(d, strDBPrefix, condition, order), conConnection);
  });
}

}  // namespace nw
