#include "platform/recfile/catalog.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/recfile/cp1252.h"

namespace nw::recfile {
namespace {

// Keys: "N[u]:seg,seg;..." with seg = offset/length, 't' for a text part (compared ignoring
// case) and '-' for a descending part. 'u' marks a unique key. Lengths cover the furthest field
// either dictionary describes; WORD and MATR carry the word index's own layout.
struct Row {
  const char* code;
  int16_t subfile;
  int16_t rec_len;
  const char* keys;
};

constexpr Row kRows[] = {
    {"FACT", 0, 178, "0:0/20t,147/4t,20/4;2:167/8"},
    {"AO", 0, 187, "0u:0/10t"},
    {"AUD", 0, 94, "0u:20/6"},
    {"BUP", 0, 106, "0:0/20t"},
    {"CAL", 0, 482, "0u:0/2"},
    {"CODE", 0, 432, "0:0/11t"},
    {"CONF", 0, 1203, "0u:0/3t"},
    {"DEPT", 0, 54, "0:0/4t"},
    {"DOMV", 0, 76, "0u:0/8,8/4-,12/4t-"},
    {"DOCS", 0, 638, "0u:0/20t,615/4t,20/4;1u:24/8"},
    {"DSEQ", 0, 53, "0:0/10t"},
    {"DWFL", 0, 524, "0:0/8"},
    {"FILE", 0, 1159, "0u:0/20t,1028/4t;2u:84/8"},
    {"KWTH", 0, 744, "0:0/1t"},
    {"LOCN", 0, 34, "0:0/4t"},
    {"MOVE", 0, 43, "0u:0/20t,39/4t,20/4-,24/4t-"},
    {"ORG", 0, 87, "0:0/10t"},
    {"PL", 0, 39, "0:0/4t"},
    {"PL", 1, 29, "0:0/4t"},
    {"PL", 2, 29, "0:0/4t"},
    {"PHRA", 0, 101, "0:0/1t"},
    {"SACT", 0, 92, "0:0/10t"},
    {"SEQ", 0, 63, "0:0/20t"},
    {"SNDR", 0, 258, "0:0/8"},
    {"THES", 0, 75, "0u:0/15t"},
    {"UID", 0, 175, "0u:0/30t"},
    {"WORD", 0, 28, "0u:0/20t"},
    {"DB", 0, 687, "0:0/10t"},
    {"REMO", 0, 38, "0:0/10t"},
    {"MATR", 0, 1023, "0u:0/5,1005/7"},
    {"EDAT", 0, 84, "0:0/8"},
    {"BOX", 0, 406, "0u:0/20t;2u:268/8"},
    {"BOXT", 0, 60, "0:0/10t"},
    {"RPST", 0, 275, "0:0/20t"},
    {"SPCE", 0, 222, "0:0/20t"},
    {"CONT", 0, 511, "0u:0/8,8/3"},
    {"BXMV", 0, 59, "0u:0/20t,20/4-,24/4t-"},
    {"BXCT", 0, 64, "0u:20/20t,40/4t,44/10t,54/10t"},
    {"SERS", 0, 82, "0:0/10t"},
    {"UCFG", 0, 128, "0:0/30t"},
    {"CIT", 0, 891, "0:0/20t"},
    {"CIDI", 0, 30, "0:0/10t"},
    {"KREL", 0, 40, "0:0/1t"},
    {"VIT", 0, 433, "0:0/16t"},
    {"STOP", 0, 20, "0u:0/20t"},
    {"FILT", 0, 310, "0:0/30t"},
    {"ATTS", 0, 86, "0:0/8"},
    {"VERS", 0, 627, "0:0/8"},
    {"COMP", 0, 554, "0:0/8"},
    {"IDXM", 0, 141, "0:0/3"},
    {"RSDV", 0, 13, "0:0/3"},
    {"SLCT", 0, 376, "0:0/10t"},
    {"RELD", 0, 368, "0:0/10t"},
    {"LEKT", 0, 128, "0:0/10t"},
    {"IDXQ", 0, 9, "0:0/1t"},
    {"AIMC", 0, 8, "0:0/8"},
    {"REPS", 0, 1208, "0:0/10t"},
    {"REPO", 0, 204, "0:0/10t"},
    {"UDB", 0, 60, "0:0/30t"},
    {"ASEC", 0, 17, "0:0/6"},
    {"SEC", 0, 36, "0:0/6"},
};

[[noreturn]] void BadRow(const Row& row) {
  throw std::logic_error(std::string("record catalogue: bad key layout for ") + row.code);
}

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
      s.length = static_cast<int16_t>(std::strtol(seg.c_str() + slash + 1, &tail, 10));
      for (; *tail; ++tail) {
        if (*tail == 't') s.fold = true;
        else if (*tail == '-') s.descending = true;
        else BadRow(row);
      }
      if (s.length <= 0 || s.offset < 0 || s.offset + s.length > row.rec_len) BadRow(row);
      key.segments.push_back(s);
    }
    if (key.segments.empty()) BadRow(row);
    keys.push_back(std::move(key));
  }
  return keys;
}

std::vector<FileDef> BuildCatalog() {
  std::vector<FileDef> files;
  int n = 0;
  for (const Row& row : kRows) {
    FileDef def;
    def.code = row.code;
    def.subfile = row.subfile;
    def.rec_len = row.rec_len;
    def.table_no = n++;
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
      if (s.descending) c = static_cast<unsigned char>(255 - c);
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace nw::recfile
