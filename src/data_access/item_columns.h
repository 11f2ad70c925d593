#pragma once
// The columns of a file part and of a box, each with its read form in the two dialects and
// its place in the summary and in the detail record of the item. The detail record's
// joined columns (code descriptions, department, series...) stand here with their places
// too; their tables come from the detail record's own joins.
#include <span>

#include "component/statement_parts.h"

namespace nw {

inline constexpr int kSummaryPlace = 0;
inline constexpr int kDetailPlace = 1;

std::span<const PlacedColumn> FileColumns();
std::span<const PlacedColumn> BoxColumns();

}  // namespace nw
