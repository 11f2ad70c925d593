/*
 * Expands the generated field table into one constant array and gives access to it by enumerator
 * or as a whole. The header expands the same list into Field, so an enumerator's value serves as
 * its row index.
 */
#include "record_files/field_info.h"

namespace nw::recordfiles {
namespace {

constexpr FieldCopies kBoth = FieldCopies::kBoth;
constexpr FieldCopies kModuleOnly = FieldCopies::kModuleOnly;
constexpr FieldCopies kClassOnly = FieldCopies::kClassOnly;
constexpr FieldCopies kClassExtra = FieldCopies::kClassExtra;

constexpr FieldRow kRows[] = {
#define NW_FIELD(name, slot, offset, length, type, count, caption, flag, copies) \
  {#name, slot, offset, length, type, count, caption, flag, copies},
#define NW_FIELD_ALIAS(alias, name)
#include "record_files/field_table.inc"
#undef NW_FIELD_ALIAS
#undef NW_FIELD
};

// Compares counts only. An alias line adds no row, but enumerators after it count on from the
// value it names.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == static_cast<size_t>(kFieldCount));

}  // namespace

const FieldRow& Row(Field field) { return kRows[static_cast<size_t>(field)]; }

const FieldRow* FieldRows() { return kRows; }

}  // namespace nw::recordfiles
