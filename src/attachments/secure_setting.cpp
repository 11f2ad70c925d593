/*
 * Reads one conf row and cuts its text into an on flag and a folder path. The statement is built
 * for the database's dialect and run on a connection opened for this call. A failure is logged and
 * raised, so an off result comes only from a completed read.
 */
#include "attachments/secure_setting.h"

#include "attachments/image_store.h"
#include "attachments/row_write_hook.h"
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/engine_switch.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/on_exit.h"
#include "component/own_connection.h"
#include "component/prefix.h"
#include "component/statement.h"

namespace nw {

namespace {

// Both forms name their column conf_part1, since the caller collects it by that name.
std::string SettingSql(sql::Dialect d, const std::string& table) {
  if (d == sql::Dialect::kOracle)
    return " select    " + RawAsText("conf_part1") + " as conf_part1  from " + table + "  where     conf_key = " +
           RawOfText(QuotedText("SFT"));
  return " select convert(char(250), conf_part1) as conf_part1 from " + table +
         "  where     convert(char(3), conf_key) = 'SFT'";
}

}  // namespace

SecureSetting GetLocalFTPSecuritysettings(BusLogic& self, std::string_view table_prefix) {
  try {
    RunRowWriteHook("secure setting");
    const std::string table = PrefixedTable(table_prefix, "conf");
    SetUpSqlEngine(self);
    OwnConnection own;
    const std::string sql = SettingSql(DialectOf(self.getDatabaseType()), table);
    auto rs = OpenStandardRecordset(sql, own.get(),
                                    "SecureFTPath: database: " + std::string(table_prefix) + ", SQL : " + sql);
    // Declared after the connection, so the recordset closes first, on early returns and
    // exceptions too.
    OnExit close([&] { rs->Close(); });
    SecureSetting setting;
    if (rs->Eof()) return setting;
    const std::string value = FieldText(rs->Collect(Variant("conf_part1")));
    if (IsBlank(value) || !CBool(IsSameText(Variant(Left(value, 1)), Variant("Y"))) || value.size() <= 1)
      return setting;
    // Trimmed first, so that the last character cut below is not padding: "YD:\secure\X" gives
    // "D:\secure\X", then "D:\secure\".
    const std::string rest = Mid(Trim(value), 2);
    setting.path = rest.empty() ? rest : rest.substr(0, rest.size() - 1);
    // "YX" leaves an empty path and so stays off.
    setting.on = !IsBlank(setting.path);
    return setting;
  } catch (...) {
    // Unread is not off: off would send a secure database's files to the FTP store.
    const ComError e = AsComError(std::current_exception());
    ReportFailure(e, " GetLocalFTPSecuritysettings:", nullptr);
    throw e;
  }
}

std::string SecureFolder(const SecureSetting& setting) { return UnderComponentFolder(setting.path); }

}  // namespace nw
