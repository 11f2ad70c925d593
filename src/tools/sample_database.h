#pragma once
// Writes the relational database of the sample registry: every table of sample_schema.h in
// the chosen layout, once for the shared tables and once per registry database, with the
// seeded rows of sample_seed.h. The file is built in one transaction under a temporary name,
// readable by its owner only, and put in place only when complete.
#include <string>
#include <vector>

#include "tools/sample_schema.h"

namespace nw::tools {

struct SampleDatabaseOptions {
  Layout layout = Layout::kSqlServer;
  // std_db with db_secure_path (12 columns, the secure-path layout) or without (11, the FTP layout).
  bool secure_path_column = true;
  // Tens of thousands of generated documents instead of a few pages of them.
  bool demo = false;
};

// Replaces the file at path. Raises ComError when the file cannot be written or a seeded
// value does not fit its column.
void WriteSampleDatabase(const std::string& path, const SampleDatabaseOptions& options);

// The Oracle layout's sequence table holding atts_seq, which carries no prefix: every
// database's atts bookmarks come from it, so it starts above the highest of the atts tables
// of prefixes ("ABC").
std::vector<std::string> AttsSequenceStatements(const std::vector<std::string>& prefixes);

}  // namespace nw::tools
