#pragma once
// Field descriptors: every field of every record file is named by one descriptor (slot,
// offset, length, type, occurrences) and reached only through the field codec of layer.h.
// The descriptors of both dictionaries come from one generated table (field_table.inc).
#include <cstdint>
#include <string>

namespace nw::recordfiles {

// FieldInfo.Type values.
inline constexpr int16_t kText = 1;     // blank-padded text
inline constexpr int16_t kDigits = -1;  // zero-padded decimal digits
inline constexpr int16_t kDate = -2;    // BinaryDate: four bytes, century, year, month, day

// One descriptor. Offset is 0-based in the record buffer; occurrence i of a repeating field
// starts at Offset + i * Length. All of File, Length and Count 0 means "not set up".
struct FieldInfo {
  int16_t Offset = 0;
  int16_t Length = 0;
  int16_t Type = 0;
  int16_t Count = 0;
  int16_t File = 0;
  std::string Caption;
  bool DateFlag = false;
};

// Which dictionaries hold a descriptor.
enum class FieldCopies : uint8_t {
  kBoth,
  kModuleOnly,
  kClassOnly,
  kClassExtra,  // class dictionary, set only by vb_io_initFileDateFields
};

// Every descriptor of either dictionary, named CODE_offset_length (xCount when repeating), and
// the readable names the catalogue gives some of them (UID_password for UID_60_10).
enum class Field : uint16_t {
#define NW_FIELD(name, slot, offset, length, type, count, caption, flag, copies) name,
#define NW_FIELD_ALIAS(alias, name) alias = name,
#include "record_files/field_table.inc"
#undef NW_FIELD_ALIAS
#undef NW_FIELD
};

// One row of the generated table.
struct FieldRow {
  const char* name;
  int16_t slot;
  int16_t offset;
  int16_t length;
  int16_t type;
  int16_t count;
  const char* caption;
  bool date_flag;
  FieldCopies copies;
};

inline constexpr int kFieldCount = 0
#define NW_FIELD(name, slot, offset, length, type, count, caption, flag, copies) +1
#define NW_FIELD_ALIAS(alias, name)
#include "record_files/field_table.inc"
#undef NW_FIELD_ALIAS
#undef NW_FIELD
    ;

// The table row of a descriptor, and the whole table in declaration order.
const FieldRow& Row(Field field);
const FieldRow* FieldRows();

}  // namespace nw::recordfiles
