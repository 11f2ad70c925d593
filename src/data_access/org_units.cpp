// The organisation units of a database: all of them, or those with a given manager, number
// or parent unit.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "component/statement_parts.h"

namespace nw {

namespace {

constexpr int kOrgKeyWidth = 10;

const ColumnRead kOrgColumns[] = {
    {"org_within", kChar, 10, kHex}, {"org_no", kChar, 10, kHex},   {"org_name", kBare, 0, kHex},
    {"org_loc", kBare, 0, kHex},     {"org_tele", kBare, 0, kHex},  {"org_manager", kChar, 10, kHex},
};

// The column a selector compares; empty for any other selector, "*" included.
std::string_view SelectedColumn(const std::string& strSearchBy) {
  const std::string by = UCase(Trim(strSearchBy));
  if (by == "MANAGER") return "org_manager";
  if (by == "ORGNUMBER") return "org_no";
  if (by == "WITHIN") return "org_within";
  return {};
}

}  // namespace

RecordsetPtr BusLogic::GetOrgRecord(std::string strDBPrefix, std::string strSearchBy, std::string strSearchFor,
                                    ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" GetOrgRecord:", strError, [&] {
    SqlFrame frame(*this);
    auto d = frame.dialect();
    std::string sql = "SELECT " + SelectList(d, kOrgColumns) + " FROM " + PrefixedTable(strDBPrefix, "org");
    std::string_view column = SelectedColumn(strSearchBy);
    if (!column.empty()) sql += " WHERE " + KeyEquals(d, column, strSearchFor, kOrgKeyWidth);
    return OpenStandardRecordset(sql, conConnection);
  });
}

}  // namespace nw
