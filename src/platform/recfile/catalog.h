#pragma once
// The compiled-in catalogue of record files: code and sub-file, record length and keys, made
// from the record catalogue (layouts.txt) with the field dictionaries. It is the only source
// of table names, so no caller text ever reaches SQL as a name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nw::recfile {

// One part of a key, taken from the record at offset/length. Text parts compare ignoring letter
// case; descending parts are stored complemented so that one byte order serves every key.
struct KeySegment {
  int16_t offset = 0;
  int16_t length = 0;
  bool fold = false;
  bool descending = false;
};

struct KeyDef {
  int16_t number = 0;
  bool unique = false;
  std::vector<KeySegment> segments;
  int length() const;
};

struct FileDef {
  std::string code;
  int16_t subfile = 0;
  int16_t rec_len = 0;
  int table_no = 0;  // position in the catalogue; stable for one build
  // The file's place on a location's lock side file, from its code and sub-file alone, so
  // processes of different builds lock a record at the same offset.
  uint32_t lock_slot = 0;
  std::vector<KeyDef> keys;

  const KeyDef* key(int16_t number) const;
  std::string table() const;      // "f_CODE" or "f_CODE_<subfile>"
  std::string signature() const;  // record length and key layout, kept beside the table
};

const std::vector<FileDef>& Catalog();

// The lock slot of a code and sub-file: the code's four characters (blank, A-Z, 0-9) in base 37,
// then ten bits of sub-file, below 2^31.
uint32_t LockSlot(std::string_view code, int16_t subfile);

// nullptr when the code/sub-file pair is not in the catalogue. The code is compared after
// trailing blanks and NULs are removed, case-sensitively.
const FileDef* FindFile(std::string_view code, int16_t subfile);

// The stored key value of a record for one key: its segments in order, folded and complemented
// as the segment says. `record` holds at least the file's record length.
std::string KeyBytes(const KeyDef& key, const char* record);

}  // namespace nw::recfile
