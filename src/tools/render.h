#pragma once
// How nwcall shows values: the stable JSON form, and a readable form for people
// (recordsets as aligned tables, arrays as grids). Recordsets are read through dispatch.
#include <string>

#include <nlohmann/json.hpp>

#include "calvexinary/variant.h"

namespace nw::tools {

nlohmann::ordered_json ToJson(const Variant& v);
// j as one line of output: DEL and the C1 controls escaped as well, as the event log writes them.
std::string ToJsonLine(const nlohmann::ordered_json& j);
std::string ToReadable(const Variant& v);
// The type and size of a recordset ("Recordset, 3 row(s)") or an array (its bounds), else the
// readable form: for a message that names a value.
std::string ToBrief(const Variant& v);

}  // namespace nw::tools
