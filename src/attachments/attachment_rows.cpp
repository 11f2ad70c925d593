/*
 * Builds the insert statements for new atts, vers and comp rows, and works out the numbers such
 * rows need. Each row builder collects column names paired with finished SQL literals, puts the
 * bookmark first on Oracle, and hands the list to one shared function that joins it into text. The
 * builders only return SQL and run nothing; NextBookmark is the one function here that queries the
 * database. Its result is what a caller can pass as the bookmark of a vers or comp row.
 */
#include "attachments/attachment_rows.h"

#include <span>
#include <vector>

#include "automation/convert.h"
#include "component/sql_frame.h"
#include "component/statement.h"

namespace nw {

namespace {

// The literal is pasted into the statement as it stands, so it must already be quoted and escaped
// for the dialect. The column is only a view, so the text behind it must outlive the list; the
// string constants used here do.
struct ColumnValue {
  std::string_view column;
  std::string literal;
};

// Both lists grow in the same pass, so the nth name always meets the nth value: {a, 1} and {b,
// 'x'} give "(a, b) values (1, 'x')". The head must end in a blank, because the table name follows
// it directly.
std::string Insert(std::string_view head, const std::string& table, std::span<const ColumnValue> values) {
  std::string columns, literals;
  for (const ColumnValue& v : values) {
    if (!columns.empty()) {
      columns += ", ";
      literals += ", ";
    }
    columns += v.column;
    literals += v.literal;
  }
  return std::string(head) + table + " (" + columns + ") values (" + literals + ")";
}

bool IsOracle(sql::Dialect d) { return d == sql::Dialect::kOracle; }

}  // namespace

std::string AttachmentInsertSql(sql::Dialect d, const std::string& table, const AttachmentRow& r) {
  std::vector<ColumnValue> v;
  // The sequence call is unquoted SQL that Oracle evaluates during the insert, so no bookmark has
  // to be fetched beforehand.
  if (IsOracle(d)) v.push_back({"bookmark", "atts_seq.nextval"});
  const std::string today = DateLiteral(d, r.today);
  v.insert(v.end(), {{"atts_docintno", TextValue(d, r.docintno)},
                     {"atts_no", TextValue(d, r.atts_no)},
                     {"atts_description", TextValue(d, r.description, ColumnWidth("atts", "atts_description"))},
                     {"atts_num_versions", TextValue(d, "0001")},
                     {"atts_sec", KeyLiteral(d, r.sec, 0, Fit::kAsIs)},
                     {"atts_date_created", today},
                     {"atts_publication_d", today},
                     {"atts_date_received", today},
                     {"atts_author", TextValue(d, r.author)},
                     {"atts_disposal", TextValue(d, r.disposal)},
                     {"atts_record_category", TextValue(d, r.record_category)},
                     {"atts_media_type", TextValue(d, r.media_type)},
                     {"atts_format", TextValue(d, r.format)},
                     {"atts_originating_org", TextValue(d, r.originating_org)}});
  return Insert("insert into ", table, v);
}

std::string VersionInsertSql(sql::Dialect d, const std::string& table, const VersionRow& r,
                             std::optional<int32_t> bookmark) {
  std::vector<ColumnValue> v;
  // An Oracle call without a bookmark writes 1, the number NextBookmark gives for an empty table.
  // On SQL Server the argument is ignored.
  if (IsOracle(d)) v.push_back({"bookmark", std::to_string(bookmark.value_or(1))});
  // A new version starts as not checked out, with "N" as its flag. Its checkout date is the bare
  // SQL word null, since a quoted one would be text.
  v.insert(v.end(), {{"vers_docintno", TextValue(d, r.docintno)},
                     {"vers_att_no", TextValue(d, r.att_no)},
                     {"vers_no", TextValue(d, r.vers_no)},
                     {"vers_description", TextValue(d, r.description, ColumnWidth("vers", "vers_description"))},
                     {"vers_date", DateLiteral(d, r.date)},
                     {"vers_time", TextValue(d, r.time, ColumnWidth("vers", "vers_time"))},
                     {"vers_num_components", TextValue(d, "0001")},
                     {"vers_filesize", TextValue(d, r.filesize, ColumnWidth("vers", "vers_filesize"))},
                     {"vers_checkout", TextValue(d, "N")},
                     {"vers_checkoutby", TextValue(d, "", ColumnWidth("vers", "vers_checkoutby"))},
                     {"vers_checkoutdate", "null"},
                     {"vers_checkoutpath", TextValue(d, "", ColumnWidth("vers", "vers_checkoutpath"))},
                     {"vers_filename", TextValue(d, r.filename, ColumnWidth("vers", "vers_filename"))}});
  return Insert("insert into ", table, v);
}

std::string ComponentInsertSql(sql::Dialect d, std::string_view head, const std::string& table,
                               const ComponentRow& r, std::optional<int32_t> bookmark) {
  std::vector<ColumnValue> v;
  if (IsOracle(d)) v.push_back({"bookmark", std::to_string(bookmark.value_or(1))});
  v.insert(v.end(), {{"comp_docintno", TextValue(d, r.docintno)},
                     {"comp_att_no", TextValue(d, r.att_no)},
                     {"comp_ver_no", TextValue(d, r.ver_no)},
                     {"comp_no", TextValue(d, r.comp_no)},
                     {"comp_filename", TextValue(d, r.filename, ColumnWidth("comp", "comp_filename"))},
                     {"comp_filler1", TextValue(d, "", ColumnWidth("comp", "comp_filler1"))},
                     {"comp_orig_filename", TextValue(d, r.orig_filename, ColumnWidth("comp", "comp_orig_filename"))},
                     {"comp_filler2", TextValue(d, "", ColumnWidth("comp", "comp_filler2"))},
                     {"comp_filetype", TextValue(d, r.filetype, ColumnWidth("comp", "comp_filetype"))},
                     {"comp_seq", TextValue(d, r.seq, ColumnWidth("comp", "comp_seq"))},
                     {"comp_volumelabel", TextValue(d, "", ColumnWidth("comp", "comp_volumelabel"))},
                     {"comp_volumeflag", TextValue(d, "", ColumnWidth("comp", "comp_volumeflag"))},
                     {"comp_ISYS_Indexed", TextValue(d, "N", ColumnWidth("comp", "comp_ISYS_Indexed"))}});
  return Insert(head, table, v);
}

// A text " 0012 " is trimmed, read as 12, raised to 13 and returned as "0013". The format pads but
// does not cut, so 9999 gives "10000".
std::string NextNumber(const Variant& highest) {
  const Variant number = highest.isString() ? Variant(Trim(highest.str())) : highest;
  // The sum is formed in 32 bits so that 32767 + 1 reaches the outer CInt as 32768 and fails there
  // instead of wrapping.
  return Format(Variant(CInt(Variant(static_cast<int32_t>(CInt(number)) + 1))), "0000");
}

std::string MaxBookmarkSql(const std::string& table) { return "select max(bookmark) as curbookmark from " + table; }

int32_t NextBookmark(const ConnectionPtr& conn, const std::string& table, std::string& last_sql) {
  // Set before the query is opened, so the caller has its text even when opening fails.
  last_sql = MaxBookmarkSql(table);
  RecordsetPtr rs = OpenStandardRecordset(last_sql, conn);
  // The value is taken before the recordset is closed. A result without rows is treated like the
  // Null that max gives for an empty table, and both lead to 1.
  const Variant current = rs->Eof() ? Variant::Null() : rs->Collect(Variant("curbookmark"));
  rs->Close();
  return IsNumeric(current) ? CLng(current) + 1 : 1;
}

}  // namespace nw
