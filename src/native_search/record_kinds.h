#pragma once
// The three kinds of record a search of the sign-on object returns (documents in DOCS, boxes in
// BOX, file parts in FILE) as data: where a record is read, the slots of its criteria array and
// how each is compared, the order of the tests, its sort keys and its security fields. The
// restriction, security, location and sort routines are one implementation each, driven by a
// row of this table.
#include <cstdint>
#include <span>
#include <string>

#include "calvexinary/variant.h"
#include "record_files/field_info.h"

namespace nw::recordfiles {
class Layer;
}

namespace nw::native_search {

// A field of the record in the layer's buffer, as the codec reads it, and as its text (CStr).
Variant FieldValue(recordfiles::Layer& layer, recordfiles::Field field);
std::string FieldText(recordfiles::Layer& layer, recordfiles::Field field);

enum class Comparison : uint8_t {
  kCodeA,  // both sides right-trimmed and upper-cased: leading blanks count
  kCodeB,  // StrEqualCI: blanks on both sides ignored
};

// A text slot of the criteria array and the record field it must equal.
struct TextSlot {
  int slot;
  recordfiles::Field field;
  Comparison comparison;
};

// Slots `from` and `from` + 1 bound the date in `field`, both bounds inclusive.
struct DatePair {
  int from;
  recordfiles::Field field;
};

// The location lookup that a kind's location slot is compared with.
enum class Place : uint8_t { kNone, kBox, kFile };

enum class KeyForm : uint8_t {
  kText,    // fields[0] as read
  kDate,    // fields[0] as "yyyymmdd", blank when the field holds no date
  kOnFile,  // fields[0] when fields[2] is "Y", else fields[1]
  kJoined,  // fields[0] to fields[3], each right-trimmed, run together
};

// The sort key of one selector: its form, width W and fields.
struct SortKey {
  KeyForm form;
  int16_t width;
  recordfiles::Field fields[4];
};

struct RecordKind {
  const char* name;            // "DOC", "BOX" or "FILE": the prefix of its routines' names
  int16_t file;                // record slot
  recordfiles::Field number;   // internal number, the field of `key`
  int16_t key;
  bool standard_location;      // its records lie at the standard location (boxes)
  std::span<const TextSlot> texts;  // in slot order, which is also the test order
  int location_slot;           // -1: none
  Place place;
  std::span<const DatePair> dates;  // in test order; their slots run up to selector_slot
  int selector_slot;           // sort selector; CInt of it not 0 means sorted
  int order_slot;              // sort order, handed to the sort as given
  std::span<const SortKey> sort_keys;  // selector 1 first
  recordfiles::Field code;     // security code (digits)
  recordfiles::Field level;    // security level (six characters, "*" a wildcard)

  // The first date slot: the date pairs fill the slots before the selector.
  int first_date_slot() const { return selector_slot - 2 * static_cast<int>(dates.size()); }
};

extern const RecordKind kDocuments;
extern const RecordKind kBoxes;
extern const RecordKind kFiles;

}  // namespace nw::native_search
