#pragma once
// The rows a new attachment or version writes into a database's atts, vers and comp tables,
// as insert statements of either dialect. Every caller value reaches the text through the
// statement builder, padded to the widths the rows give (never cut). On Oracle the atts
// bookmark comes from the shared sequence atts_seq, the vers and comp bookmarks from the
// table's highest bookmark + 1 (NextBookmark).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calvexinary/connection.h"
#include "calvexinary/variant.h"
#include "platform/sql/dialect.h"

namespace nw {

struct AttachmentRow {
  std::string docintno;     // 8 digits
  std::string atts_no;      // 4 digits
  std::string description;  // padded to 64
  std::string sec;          // 6 digits, written as a binary key
  Date today;               // the three dates of the row
  // From the document's profile, as read.
  std::string author, disposal, record_category, media_type, format, originating_org;
};

struct VersionRow {
  std::string docintno, att_no, vers_no;
  std::string description;  // padded to 64
  Date date;                // of the stored file; the literal keeps the day
  std::string time;         // hhmmss
  std::string filesize;     // 10 digits
  std::string filename;     // the client's file name, upper-cased; padded to 255
};

struct ComponentRow {
  std::string docintno, att_no, ver_no, comp_no;
  std::string filename;       // the stored name, padded to 255
  std::string orig_filename;  // padded to 255
  std::string filetype;       // 4 digits
  std::string seq;
};

// "insert into <table> (bookmark on Oracle, the 14 columns) values (...)".
std::string AttachmentInsertSql(sql::Dialect d, const std::string& table, const AttachmentRow& row);
// bookmark: Oracle's explicit bookmark, written first; SQL Server names no bookmark.
std::string VersionInsertSql(sql::Dialect d, const std::string& table, const VersionRow& row,
                             std::optional<int32_t> bookmark);
// head: "insert into " or "Insert Into ", as each method writes it.
std::string ComponentInsertSql(sql::Dialect d, std::string_view head, const std::string& table,
                               const ComponentRow& row, std::optional<int32_t> bookmark);

// Format(CInt(Trim(highest)) + 1, "0000"): the number after the highest attachment or
// version number; 32767 at most (error 6 beyond), a Null highest is error 94.
std::string NextNumber(const Variant& highest);

// "select max(bookmark) as curbookmark from <table>".
std::string MaxBookmarkSql(const std::string& table);
// Oracle's next bookmark of table: its query traced and opened with a client cursor on conn,
// curbookmark + 1, or 1 when that is not numeric (an empty table). last_sql gets the query.
int32_t NextBookmark(const ConnectionPtr& conn, const std::string& table, std::string& last_sql);

}  // namespace nw
