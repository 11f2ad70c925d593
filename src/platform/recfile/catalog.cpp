/*
 * Turns the compiled-in rows into file definitions, and a record's bytes into key values that sort
 * bytewise. The first call to Catalog parses each row's key text and computes its lock slot;
 * FindFile then searches that one shared list. KeyBytes reads records without bounds checks,
 * relying on the limits enforced during parsing.
 */
#include "platform/recfile/catalog.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/recfile/cp1252.h"

namespace nw::recfile {
namespace {

// One file of the catalogue, generated from layouts.txt with its field layout; keys as
// layouts.txt describes them.
struct Row {
  const char* code;
  int16_t subfile;
  int16_t rec_len;
  const char* keys;
};

constexpr Row kRows[] = {
#define NW_RECORD_FILE(code, subfile, rec_len, keys) {code, subfile, rec_len, keys},
#include "platform/recfile/catalog_rows.inc"
#undef NW_RECORD_FILE
};

[[noreturn]] void BadRow(const Row& row) {
  throw std::logic_error(std::string("record catalogue: bad key layout for ") + row.code);
}

// Keys are separated by ";" and segments by ",". With a long enough record, "1u:0/4,10/2t-;2:4/6"
// gives unique key 1 with bytes 0-3 and then bytes 10-11, folded and descending, and plain key 2
// with bytes 4-9. Empty text gives no keys.
std::vector<KeyDef> ParseKeys(const Row& row) {
  std::vector<KeyDef> keys;
  std::string_view rest = row.keys;
  while (!rest.empty()) {
    size_t end = rest.find(';');
    std::string_view item = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    size_t colon = item.find(':');
    if (colon == std::string_view::npos || colon == 0) BadRow(row);
    KeyDef key;
    std::string head(item.substr(0, colon));
    key.unique = head.back() == 'u';
    if (key.unique) head.pop_back();
    key.number = static_cast<int16_t>(std::atoi(head.c_str()));
    std::string_view segs = item.substr(colon + 1);
    while (!segs.empty()) {
      size_t comma = segs.find(',');
      std::string seg(segs.substr(0, comma));
      segs = comma == std::string_view::npos ? std::string_view() : segs.substr(comma + 1);
      KeySegment s;
      size_t slash = seg.find('/');
      if (slash == std::string::npos) BadRow(row);
      s.offset = static_cast<int16_t>(std::atoi(seg.substr(0, slash).c_str()));
      char* tail = nullptr;
      // strtol leaves tail at the first character after the digits, where the flags start.
      s.length = static_cast<int16_t>(std::strtol(seg.c_str() + slash + 1, &tail, 10));
      for (; *tail; ++tail) {
        if (*tail == 't') s.fold = true;
        else if (*tail == '-') s.descending = true;
        else BadRow(row);
      }
      // Keeps every segment inside the record; the sum is computed as int, so it cannot wrap at 16
      // bits.
      if (s.length <= 0 || s.offset < 0 || s.offset + s.length > row.rec_len) BadRow(row);
      key.segments.push_back(s);
    }
    if (key.segments.empty()) BadRow(row);
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace

// Short codes count as blank-padded: "AB" with sub-file 1 has digits 1, 2, 0, 0, so 53391, and the
// slot is 53391 * 1024 + 1 = 54672385. Characters past the fourth are ignored, and sub-files equal
// in their low ten bits share a slot.
uint32_t LockSlot(std::string_view code, int16_t subfile) {
  uint32_t slot = 0;
  for (size_t i = 0; i < 4; ++i) {
    const unsigned char c = i < code.size() ? static_cast<unsigned char>(code[i]) : ' ';
    uint32_t digit = c % 37;  // no catalogue code holds another character
    if (c == ' ') digit = 0;
    if (c >= 'A' && c <= 'Z') digit = 1u + static_cast<uint32_t>(c - 'A');
    if (c >= '0' && c <= '9') digit = 27u + static_cast<uint32_t>(c - '0');
    slot = slot * 37 + digit;
  }
  return (slot << 10) | (static_cast<uint32_t>(subfile) & 0x3ff);
}

namespace {

std::vector<FileDef> BuildCatalog() {
  std::vector<FileDef> files;
  int n = 0;
  for (const Row& row : kRows) {
    FileDef def;
    def.code = row.code;
    def.subfile = row.subfile;
    def.rec_len = row.rec_len;
    // Follows row order, so inserting a row renumbers those after it.
    def.table_no = n++;
    def.lock_slot = LockSlot(def.code, def.subfile);
    def.keys = ParseKeys(row);
    files.push_back(std::move(def));
  }
  return files;
}

}  // namespace

int KeyDef::length() const {
  int n = 0;
  for (const KeySegment& s : segments) n += s.length;
  return n;
}

const KeyDef* FileDef::key(int16_t number) const {
  for (const KeyDef& k : keys) {
    if (k.number == number) return &k;
  }
  return nullptr;
}

std::string FileDef::table() const {
  std::string name = "f_" + code;
  if (subfile != 0) name += "_" + std::to_string(subfile);
  return name;
}

// Each segment ends with a comma, the last included: record length 20 with key 2 at 4/6 gives
// "20;2:4/6,".
std::string FileDef::signature() const {
  std::string sig = std::to_string(rec_len);
  for (const KeyDef& k : keys) {
    sig += ";" + std::to_string(k.number) + (k.unique ? "u" : "") + ":";
    for (const KeySegment& s : k.segments) {
      sig += std::to_string(s.offset) + "/" + std::to_string(s.length) + (s.fold ? "t" : "") +
             (s.descending ? "-" : "") + ",";
    }
  }
  return sig;
}

// If a bad row throws, the static stays uninitialized and the next call parses again. Once built,
// the list never changes, so pointers into it stay valid until static destruction.
const std::vector<FileDef>& Catalog() {
  static const std::vector<FileDef> catalog = BuildCatalog();
  return catalog;
}

const FileDef* FindFile(std::string_view code, int16_t subfile) {
  while (!code.empty() && (code.back() == ' ' || code.back() == '\0')) code.remove_suffix(1);
  for (const FileDef& def : Catalog()) {
    if (def.code == code && def.subfile == subfile) return &def;
  }
  return nullptr;
}

std::string KeyBytes(const KeyDef& key, const char* record) {
  std::string out;
  out.reserve(static_cast<size_t>(key.length()));
  for (const KeySegment& s : key.segments) {
    for (int i = 0; i < s.length; ++i) {
      unsigned char c = static_cast<unsigned char>(record[s.offset + i]);
      if (s.fold) c = FoldUpper(c);
      // Complementing comes after folding, which needs the original letter. It reverses the order:
      // "A" (65) becomes 190 and "B" (66) becomes 189, so "B" sorts first.
      if (s.descending) c = static_cast<unsigned char>(255 - c);
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace nw::recfile
