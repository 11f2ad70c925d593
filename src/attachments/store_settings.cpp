/*
 * Writes the std_db queries for a database's storage settings and turns the FTP answer into
 * values. Both queries share one condition on db_prefix, built from the prefix as given or padded.
 * FtpStoreSettingsOf takes the recordset of the FTP query, and the port stays text there until
 * FtpPort makes it a number.
 */
#include "attachments/store_settings.h"

#include <cmath>

#include "automation/convert.h"
#include "component/prefix.h"
#include "component/statement.h"

namespace nw {

namespace {

constexpr ColumnRead kImageRoot[] = {{"db_img_dir", kBare, 0, kHex}};
constexpr ColumnRead kFtpColumns[] = {{"db_ftp_server", kBare, 0, kHex},
                                      {"db_ftp_port", kBare, 0, kHex},
                                      {"db_ftp_path", kBare, 0, kHex},
                                      {"db_ftp_username", kBare, 0, kHex},
                                      {"db_ftp_userpasswd", kBare, 0, kHex}};

constexpr int kPrefixWidth = 3;

// The condition on db_prefix as the form writes it.
std::string PrefixCondition(sql::Dialect d, std::string_view prefix, PrefixRead form) {
  BoundedPrefix(prefix);
  if (form == PrefixRead::kAsGiven) return TextEquals(d, "db_prefix", prefix);
  // A two-letter prefix "AB" is compared as "AB ", filled up to kPrefixWidth.
  return "db_prefix = " + StringLiteral(d, Fitted(prefix, kPrefixWidth, Fit::kPadded));
}

std::string Column(ado::Recordset& rs, const char* name) { return Trim(FieldText(rs.Collect(Variant(name)))); }

}  // namespace

std::string ImageRootSql(sql::Dialect d, std::string_view prefix, PrefixRead form) {
  const char* from = form == PrefixRead::kAsGiven ? " from std_db where " : " From std_db Where ";
  return "select " + SelectList(d, kImageRoot) + from + PrefixCondition(d, prefix, form);
}

std::string FtpSettingsSql(sql::Dialect d, std::string_view prefix, PrefixRead form) {
  return "select " + SelectList(d, kFtpColumns) + " From std_db where " + PrefixCondition(d, prefix, form);
}

FtpStoreSettings FtpStoreSettingsOf(ado::Recordset& rs) {
  // The order must follow the fields of FtpStoreSettings: all five are strings, so a swap would
  // still compile.
  return {Column(rs, "db_ftp_server"), Column(rs, "db_ftp_port"), Column(rs, "db_ftp_path"),
          Column(rs, "db_ftp_username"), Column(rs, "db_ftp_userpasswd")};
}

int FtpPort(std::string_view port_text) {
  const double port = std::nearbyint(Val(port_text));  // to the even neighbour, as a conversion rounds
  // Tested while still a double, so a huge number never reaches the cast: 20.5 has become 20, but
  // 65535.5 has become 65536 and answers -1.
  return port >= 0 && port <= 65535 ? static_cast<int>(port) : -1;
}

}  // namespace nw
