#pragma once
// The statements of a check-in that read and free the checked-out version of an attachment,
// in either dialect. Keys are compared as the caller gives them, quotes doubled (Oracle:
// through their raw bytes).
#include <string>

#include "platform/sql/dialect.h"

namespace nw {

// The keys of one version.
struct VersionKeys {
  std::string docintno, att_no, vers_no;
};

// comp_orig_filename of the version's component with the lowest comp_no.
std::string LowestComponentSql(sql::Dialect d, const std::string& table, const VersionKeys& keys);
// Every column of the version's comp rows (SQL Server "select *"; Oracle the eleven text
// columns read as text under their own names).
std::string VersionComponentsSql(sql::Dialect d, const std::string& table, const VersionKeys& keys);
// The attachment's highest vers_no as maxVers_no.
std::string HighestVersionSql(sql::Dialect d, const std::string& table, const VersionKeys& keys);
// Every column of the version's vers row (Oracle: the texts read as text, the dates as stored).
std::string VersionRowSql(sql::Dialect d, const std::string& table, const VersionKeys& keys);
// The four updates that free the version's check-out state, in order: vers_checkout "N",
// vers_checkoutby empty, vers_checkoutdate null, vers_checkoutpath empty (Oracle, which
// keeps no empty text: one blank).
std::string FreeCheckOutSql(sql::Dialect d, const std::string& table, const VersionKeys& keys, int which);
inline constexpr int kCheckOutColumns = 4;

}  // namespace nw
