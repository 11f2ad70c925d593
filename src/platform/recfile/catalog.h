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
  std::vector<KeyDef> keys;

  const KeyDef* key(int16_t number) const;
  std::string table() const;      // "f_CODE" or "f_CODE_<subfile>"
  std::string signature() const;  // record length and key layout, kept beside the table
};

const std::vector<FileDef>& Catalog();

// nullptr when the code/sub-file pair is not in the catalogue. The code is compared after
// trailing blanks and NULs are removed, case-sensitively.
const FileDef* FindFile(std::string_view code, int16_t subfile);

// The stored key value of a record for one key: its segments in order, folded and complemented
// as the segment says. `record` holds at least the file's record length.
std::string KeyBytes(const KeyDef& key, const char* record);

}  // namespace nw::recfile
