#pragma once
// ExtMetaCriteria: the search form of the extended fields, one operator and one value for
// each of 21 slots in one array (operators in elements 0 to 20, values in 21 to 41), and the
// condition each taking-part slot adds to a search of documents or files. Caller values are
// quoted, converted to numbers or chosen from fixed words before they enter SQL.
#include <array>
#include <string>
#include <string_view>

#include "calvexinary/variant.h"
#include "platform/sql/dialect.h"

namespace nw {

struct ExtMetaSlot {
  std::string op;
  std::string value;
  // A slot takes part when both texts are non-empty (a single blank counts).
  bool takes_part() const { return !op.empty() && !value.empty(); }
};

inline constexpr int kExtMetaSlots = 21;
inline constexpr int kNoteSlot = 11;
using ExtMetaCriteria = std::array<ExtMetaSlot, kExtMetaSlots>;

// Reads params: not an array is a type mismatch, fewer than 21 elements a subscript out of
// range, a Null element an invalid use of Null. Values are read from element 21 up to the
// upper bound or 41, whichever is lower; later elements are ignored.
ExtMetaCriteria ReadExtMetaCriteria(const Variant& params);

// The condition of slot k (any slot but the note slot) in dialect d, "" when its operator
// word adds none. A number or decimal value that is not a number is a type mismatch.
std::string ExtMetaCondition(sql::Dialect d, int k, const ExtMetaSlot& slot);

// The note slot's test on the note sections of an item of kind item_type ("D" or "F"),
// without the join: "note_type = <kind> AND (<content tests>) ".
std::string NoteCondition(sql::Dialect d, std::string_view item_type, const ExtMetaSlot& slot);

}  // namespace nw
