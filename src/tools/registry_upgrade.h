#pragma once
// Brings the registry database of a component directory made by an earlier nwregistry to the
// declarations of its layout as they are now, keeping every row: the tables it lacks (each
// database's pending-adds table "pend"; Oracle's atts_seq), every column declared narrower
// than now widened (never narrowed), the SQL Server layout's char and varchar columns under
// the ss_text collation (earlier ones were declared COLLATE RTRIM, which its comparisons and
// their keys do not share) and the keys it lacks.
#include <string>
#include <vector>

#include "tools/sample_schema.h"

namespace nw::tools {

// Upgrades the database file of that layout in one transaction and answers one line per
// change ("ABC_pend added", "ABC_atts rebuilt with its 12 rows: atts_description RAWTEXT(64)
// widened to RAWTEXT(255)"); none when it already had the current layout. A table whose
// declarations change is rebuilt under them (its columns, their order, types, defaults and
// primary key otherwise as they were; its own indexes made again). Only the tables of the
// catalogue are looked at, for the shared tables and every database std_db names. Raises
// ComError, changing nothing, when the file cannot be opened or a step fails.
std::vector<std::string> UpgradeSampleDatabase(const std::string& path, Layout layout);

}  // namespace nw::tools
