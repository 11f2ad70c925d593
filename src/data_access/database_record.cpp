// The rows of the registry's databases (std_db). The table comes in two layouts; the five
// FTP columns are selected only from the one that has them. Their values go to the caller
// alone: the statement holds none of them, and nothing here traces or logs a value.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/sql_frame.h"
#include "component/statement.h"

namespace nw {

namespace {

constexpr int kDbNameWidth = ColumnWidth("std_db", "db_name");
// The number of columns of the FTP layout.
constexpr int32_t kFtpLayoutColumns = 11;

const char* const kCommonColumns[] = {"db_dir", "db_des", "db_img_dir", "db_prefix", "db_valid"};
const char* const kFtpColumns[] = {"db_ftp_server", "db_ftp_port", "db_ftp_path", "db_ftp_username",
                                   "db_ftp_userpasswd"};

// True for the newer layout, which has db_secure_path and no FTP columns to read.
bool SecurePathLayout(bool oracle, const ConnectionPtr& conn) {
  RecordsetPtr probe =
      OpenStandardRecordset(oracle ? "select * from std_db" : "select col_length('std_db','db_secure_path') as ColLength",
                            conn);
  bool secure = oracle ? probe->FieldCount() != kFtpLayoutColumns : !probe->Collect(Variant("ColLength")).isNull();
  probe->Close();
  return secure;
}

std::string Column(bool oracle, const char* name) {
  return oracle ? std::string(name) + " as " + name : std::string(name);
}

}  // namespace

RecordsetPtr BusLogic::GetDatabaseRecord(std::string strDBName, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetDatabaseRecord:", strError, [&] {
    SqlFrame frame(*this);
    const bool oracle = frame.oracle();
    const bool secure = SecurePathLayout(oracle, conConnection);
    std::string sql = oracle ? "select db_name as db_name" : "select convert(char(10), db_name) as db_name";
    for (const char* c : kCommonColumns) sql += ", " + Column(oracle, c);
    if (!secure)
      for (const char* c : kFtpColumns) sql += ", " + Column(oracle, c);
    sql += " From std_db";
    if (Trim(strDBName) != "*") {
      // SQL Server cuts or pads the name to ten bytes; Oracle pads it and never cuts.
      sql += " where db_name = " + (oracle ? KeyLiteral(frame.dialect(), strDBName, kDbNameWidth)
                                           : RawKey(frame.dialect(), strDBName, kDbNameWidth, Fit::kFilled,
                                                    {.after_comma = true}));
    }
    return OpenStandardRecordset(sql, conConnection);
  });
}

}  // namespace nw
