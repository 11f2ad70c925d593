#pragma once
// What GetRecords runs, for the methods that report a failed query in a form of their own.
#include <cstdint>
#include <string>

#include "component/sql_frame.h"

namespace nw {

// The caller's statement as the standard recordset after the engine switch; on Oracle a
// page_size of 1 or more wraps it in a rownum limit (SQL Server statements carry their own
// TOP). Throws what the switch or the query raises.
RecordsetPtr QueryRecords(BusLogic& self, const std::string& sql, const ConnectionPtr& conn, int16_t page_size);

}  // namespace nw
