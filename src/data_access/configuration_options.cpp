// Option characters of the configuration rows "C00": whether only a document's latest
// version may be checked out (the database's row) and the file search option type (the
// shared row). Each dialect reads the position it has always read.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/prefix.h"
#include "component/sql_frame.h"

namespace nw {

namespace {

// The row text on SQL Server: the key and the five parts at their full widths.
constexpr const char* kRowTextStart =
    "SELECT SUBSTRING(CONVERT(CHAR(3), conf_key) + CONVERT(CHAR(250), conf_part1) "
    "+ CONVERT(CHAR(250), conf_part2) + CONVERT(CHAR(250), conf_part3) "
    "+ CONVERT(CHAR(250), conf_part4) + CONVERT(CHAR(250), conf_part5), ";

// The option's value of the first row joined to an empty text (Null gives ""); fallback when
// there is no row.
std::string OptionOf(const std::string& sql, const ConnectionPtr& conn, const char* name, std::string fallback) {
  RecordsetPtr rs = OpenStandardRecordset(sql, conn);
  std::string value = fallback;
  if (!rs->Eof()) {
    rs->MoveFirst();
    value = FieldText(rs->Collect(Variant(name)));
  }
  rs->Close();
  return value;
}

std::string OptionsRowKey(sql::Dialect d) { return KeyLiteral(d, "C00", 0); }

}  // namespace

bool BusLogic::CheckOutLatestVersionOnly(std::string strDBPrefix, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" CheckOutLatestVersionOnly:", strError, [&] {
    SqlFrame frame(*this);
    std::string sql = frame.oracle() ? "SELECT SUBSTR(HEXTOCHAR(RAWTOHEX(conf_part5)), 193, 1) "
                                     : std::string(kRowTextStart) + "1201, 1) ";
    sql += "AS IsLatestVer FROM " + PrefixedTable(strDBPrefix, "conf") + " WHERE conf_key = " +
           OptionsRowKey(frame.dialect());
    return OptionOf(sql, conConnection, "IsLatestVer", "") == "Y";
  });
}

std::string BusLogic::FileSearchOptionType(ConnectionPtr conConnection, Variant* strError) {
  std::string result = "N";
  WithFailureHandler(" FileSearchOptionType:", strError, [&] {
    SqlFrame frame(*this);
    std::string sql = frame.oracle() ? "SELECT SUBSTR(HEXTOCHAR(RAWTOHEX(conf_part2)), 34, 1) "
                                     : std::string(kRowTextStart) + "443, 1) ";
    sql += "AS SOType FROM std_conf WHERE conf_key = " + OptionsRowKey(frame.dialect());
    result = OptionOf(sql, conConnection, "SOType", result);
    return 0;
  });
  return result;
}

}  // namespace nw
