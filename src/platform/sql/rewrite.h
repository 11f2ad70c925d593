#pragma once
// The rewrite passes of both front ends: they reshape a parsed statement of one dialect,
// in place, into a statement SQLite runs with the same result, and fail with a provider
// error on anything they cannot carry over faithfully.
//
// SQL Server: CONVERT and CAST, "+" on texts, LEFT/RIGHT/SUBSTRING/LEN/ISNULL/GETDATE/CHAR,
// 0x literals, "*=" outer joins, TOP n, col_length, LIKE with brackets, and its comparison
// rules (binary against binary byte for byte; where a text takes part, and wherever texts
// are sorted or grouped, neither letter case nor trailing blanks count). Oracle: "(+)" outer joins, ROWNUM limits, HEXTOCHAR,
// RAWTOHEX, HEXTORAW, decode, to_date, NVL, SYSDATE, sequences, the implicit conversions
// between RAW and hex text, and the empty text as NULL. Both: a LIKE whose pattern starts with
// plain characters gets a range on its column beside it, which the column's index serves.
#include <vector>

#include "platform/sql/ast.h"
#include "platform/sql/dialect.h"
#include "platform/sql/schema.h"

namespace nw::sql {

// Kinds of the result columns that the front end knows better than the engine can tell
// (dates computed by an expression, and the maximum or minimum of a bare key or text column,
// which keeps the column's kind); kUnknown elsewhere. Empty when the select list holds *.
using ResultKinds = std::vector<ColumnKind>;

// Throws sql::Error.
ResultKinds Rewrite(Dialect dialect, const Schema& schema, Statement& statement);

}  // namespace nw::sql
