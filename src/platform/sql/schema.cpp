/*
 * Reads a column's kind, width and fixed length out of the type name it was declared with,
 * ignoring letter case.
 */
#include "platform/sql/schema.h"

#include <cstdlib>

#include "automation/ascii.h"

namespace nw::sql {

ColumnType ParseDeclaredType(const char* declared) {
  ColumnType type;
  if (declared == nullptr || *declared == '\0') return type;
  const std::string upper = AsciiUpper(declared);
  auto open = upper.find('(');
  if (open != std::string::npos) {
    // atoi stops at the first non-digit: "(10,2)" gives 10, while "(MAX)" gives 0 and leaves the
    // width unset.
    int n = std::atoi(upper.c_str() + open + 1);
    if (n > 0) type.width = n;
  }
  auto has = [&](std::string_view s) { return upper.find(s) != std::string::npos; };
  auto starts = [&](std::string_view s) { return upper.rfind(s, 0) == 0; };
  const bool text_affinity = has("CHAR") || has("CLOB") || has("TEXT");
  // The order settles names that pass several tests: DATETEXT also holds TEXT, so dates must be
  // tested before texts.
  if (text_affinity && !has("INT") && (starts("KEY") || starts("RAW") || starts("BINARY") || starts("VARBINARY"))) {
    type.kind = ColumnKind::kKey;
  } else if (has("DATE") || has("TIME")) {
    type.kind = ColumnKind::kDate;
  } else if (has("INT")) {
    type.kind = ColumnKind::kInteger;
  } else if (text_affinity) {
    type.kind = ColumnKind::kText;
    type.fixed = starts("CHAR") || starts("NCHAR");
  } else if (has("REAL") || has("FLOA") || has("DOUB") || has("NUM") || has("DEC")) {
    type.kind = ColumnKind::kReal;
  }
  return type;
}

}  // namespace nw::sql
