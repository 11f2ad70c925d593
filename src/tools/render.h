#pragma once
// How nwcall shows values: the stable JSON form, and a readable form for people
// (recordsets as aligned tables, arrays as grids). Recordsets are read through dispatch.
#include <string>

#include <nlohmann/json.hpp>

#include "calvexinary/variant.h"

namespace nw::tools {

nlohmann::ordered_json ToJson(const Variant& v);
std::string ToReadable(const Variant& v);

}  // namespace nw::tools
