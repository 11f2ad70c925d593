// The organisation units of a database: all of them, or those with a given manager, number
// or parent unit.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "data_access/lookup.h"

namespace nw {

namespace {

const ColumnRead kOrgColumns[] = {
    CharColumn("org", "org_within"), CharColumn("org", "org_no"),  {"org_name", kBare, 0, kHex},
    {"org_loc", kBare, 0, kHex},     {"org_tele", kBare, 0, kHex}, CharColumn("org", "org_manager"),
};

// The selectors, in the order of the keys below.
constexpr std::string_view kSelectors[] = {"MANAGER", "ORGNUMBER", "WITHIN"};

// One of the keys is given, by the selector; any other selector, "*" included, gives none.
constexpr Lookup kOrgRecord{
    .label = " GetOrgRecord:",
    .table = Prefixed("org"),
    .columns = {.list = kOrgColumns},
    .keys = {Key("org", "org_manager"), Key("org", "org_no"), Key("org", "org_within")},
};

}  // namespace

RecordsetPtr BusLogic::GetOrgRecord(std::string strDBPrefix, std::string strSearchBy, std::string strSearchFor,
                                    ConnectionPtr conConnection, Variant* strError) {
  LookupCall call{strDBPrefix, {}, conConnection, strError};
  const std::string by = UCase(Trim(strSearchBy));
  for (size_t i = 0; i < std::size(kSelectors); ++i)
    if (by == kSelectors[i]) call.keys[i] = strSearchFor;
  return RunLookup<RecordsetPtr>(*this, kOrgRecord, call);
}

}  // namespace nw
