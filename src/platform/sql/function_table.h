#pragma once
// The one table of functions the front ends know: for each, the dialect whose statements
// name it, the name they use, the engine function the translation calls, how many
// arguments it takes, the kind of value it yields and the engine function's code. The
// rewrites read it to rename and check calls; the connection registers the engine
// functions from it.
#include <sqlite3.h>

#include <span>
#include <string_view>

#include "platform/sql/dialect.h"

namespace nw::sql {

// What a value is, as far as the translator can tell.
enum class ValueKind { kUnknown, kNumber, kText, kKey, kDate };

enum class Dialects { kSqlServer, kOracle, kBoth };

using EngineFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

// A maximum argument count of kManyArgs takes a list as long as the server allows; the
// engine function is then registered for any count.
inline constexpr int kManyArgs = 255;

struct FunctionRow {
  Dialects dialects;
  std::string_view source;  // as statements name it, upper case; empty when only rewrites call it
  std::string_view engine;  // the function the translation calls; empty when rewritten into other SQL
  int min_args;
  int max_args;
  ValueKind result;       // kUnknown when the arguments decide
  EngineFunction code;    // nullptr for SQLite's own functions
  bool deterministic;
};

std::span<const FunctionRow> FunctionTable();

// The row for a function a statement of the dialect names (upper-cased), or nullptr.
const FunctionRow* FindFunction(Dialect dialect, std::string_view upper_name);

}  // namespace nw::sql
