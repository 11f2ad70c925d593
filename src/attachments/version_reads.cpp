/*
 * Builds the SQL texts that read an attachment's versions and their components and that clear a
 * version's check-out; nothing is executed here. The caller supplies the table name and the keys,
 * and small helpers turn the keys into conditions. On Oracle the row reads name their columns from
 * the two lists below, while the other dialect selects *.
 */
#include "attachments/version_reads.h"

#include "component/statement.h"

namespace nw {

namespace {

bool IsOracle(sql::Dialect d) { return d == sql::Dialect::kOracle; }

// Leaves the version number out, so that HighestVersionSql can range over all versions of an
// attachment; the other callers add it themselves.
std::string Keys(sql::Dialect d, std::string_view doc_col, std::string_view att_col, const VersionKeys& k) {
  return TextEquals(d, doc_col, k.docintno) + " and " + TextEquals(d, att_col, k.att_no);
}

std::string VersionKeysCondition(sql::Dialect d, const VersionKeys& k) {
  return Keys(d, "vers_docintno", "vers_att_no", k) + " and " + TextEquals(d, "vers_no", k.vers_no);
}

// SQL Server compares each key column read as char.
std::string CharEquals(sql::Dialect d, std::string_view col, const std::string& value) {
  if (IsOracle(d)) return TextEquals(d, col, value);
  // Without a length, SQL Server's convert gives char(30), padded with blanks; its = ignores
  // trailing blanks, so a short key still matches.
  return "convert(char, " + std::string(col) + ") = " + QuotedText(value);
}

// Read on Oracle only: a column new to the table arrives through * elsewhere, but on Oracle not
// until it is listed here.
constexpr ColumnRead kComponentColumns[] = {
    {"COMP_DOCINTNO", kBare, 0, kHex},    {"COMP_ATT_NO", kBare, 0, kHex},       {"COMP_VER_NO", kBare, 0, kHex},
    {"COMP_NO", kBare, 0, kHex},          {"COMP_FILENAME", kBare, 0, kHex},     {"COMP_ORIG_FILENAME", kBare, 0, kHex},
    {"COMP_FILETYPE", kBare, 0, kHex},    {"COMP_SEQ", kBare, 0, kHex},          {"COMP_VOLUMELABEL", kBare, 0, kHex},
    {"COMP_VOLUMEFLAG", kBare, 0, kHex},  {"COMP_ISYS_INDEXED", kBare, 0, kHex}};

constexpr ColumnRead kVersionColumns[] = {
    {"VERS_DOCINTNO", kBare, 0, kHex},       {"VERS_ATT_NO", kBare, 0, kHex},
    {"VERS_NO", kBare, 0, kHex},             {"VERS_DESCRIPTION", kBare, 0, kHex},
    {"VERS_DATE", kBare, 0, kBare},          {"VERS_TIME", kBare, 0, kHex},
    {"VERS_NUM_COMPONENTS", kBare, 0, kHex}, {"VERS_FILESIZE", kBare, 0, kHex},
    {"VERS_CHECKOUT", kBare, 0, kHex},       {"VERS_CHECKOUTBY", kBare, 0, kHex},
    {"VERS_CHECKOUTDATE", kBare, 0, kBare},  {"VERS_CHECKOUTPATH", kBare, 0, kHex},
    {"VERS_FILENAME", kBare, 0, kHex}};

}  // namespace

std::string LowestComponentSql(sql::Dialect d, const std::string& table, const VersionKeys& k) {
  static constexpr ColumnRead kOrigName[] = {{"comp_orig_filename", kBare, 0, kHex}};
  // Used twice below: the inner use finds the lowest comp_no of this version, the outer one keeps
  // out other versions' rows with that number. With components 2 and 3 the row of 2 is read; with
  // none, min is null and no row matches.
  const std::string version =
      Keys(d, "comp_docintno", "comp_att_no", k) + " and " + TextEquals(d, "comp_ver_no", k.vers_no);
  return "select " + SelectList(d, kOrigName) + " from " + table + " where " + version +
         " and comp_no = (select min(comp_no) from " + table + " where " + version + ")";
}

std::string VersionComponentsSql(sql::Dialect d, const std::string& table, const VersionKeys& k) {
  const std::string select = IsOracle(d) ? SelectList(d, kComponentColumns) : std::string("*");
  return "select " + select + " from " + table + " where " + CharEquals(d, "comp_docintno", k.docintno) + " and " +
         CharEquals(d, "comp_att_no", k.att_no) + " and " + CharEquals(d, "comp_ver_no", k.vers_no);
}

std::string HighestVersionSql(sql::Dialect d, const std::string& table, const VersionKeys& k) {
  const std::string max = IsOracle(d) ? RawAsText("max(vers_no)") : std::string("max(vers_no)");
  // An aggregate without group by answers one row even when no version matches, with null in
  // maxVers_no. The alias gives both dialects the same column name.
  return "select " + max + " as maxVers_no from " + table + " where " + Keys(d, "vers_docintno", "vers_att_no", k);
}

std::string VersionRowSql(sql::Dialect d, const std::string& table, const VersionKeys& k) {
  const std::string select = IsOracle(d) ? SelectList(d, kVersionColumns) : std::string("*");
  return "select " + select + " from " + table + " where " + VersionKeysCondition(d, k);
}

std::string FreeCheckOutSql(sql::Dialect d, const std::string& table, const VersionKeys& k, int which) {
  static constexpr std::string_view kColumns[kCheckOutColumns] = {"vers_checkout", "vers_checkoutby",
                                                                  "vers_checkoutdate", "vers_checkoutpath"};
  // The index is not checked: which must lie from 0 to kCheckOutColumns - 1. Each statement clears
  // one column, so freeing a version fully takes one call per column.
  const std::string column(kColumns[which]);
  std::string set;
  if (which == 0) {
    // The text of an equality test also serves as the assignment after set.
    set = TextEquals(d, column, "N");
  } else if (which == 2) {
    set = column + " = null";
  } else {
    set = TextEquals(d, column, IsOracle(d) ? " " : "");  // Oracle keeps no empty text
  }
  return "update " + table + " set " + set + " where " + VersionKeysCondition(d, k);
}

}  // namespace nw
