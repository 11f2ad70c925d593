/*
 * Rebuilds the word index in two stages. Collect reads the source files into Postings, a map in
 * memory from a word to four id lists, one per field; Write then replaces the stored postings of
 * those fields. index_begin starts the batch around Write only once Collect has succeeded, so a
 * source that cannot be read leaves the stored postings as they were. A block has one buffer,
 * which the next record read overwrites, so texts are copied out through Field first.
 */
#include "platform/wordindex/builder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/recfile/admin.h"
#include "platform/recfile/io.h"
#include "platform/recfile/record_fields.h"
#include "platform/recfile/status.h"
#include "platform/wordindex/index_layout.h"
#include "platform/wordindex/tokenize.h"

namespace nw::wordindex {
namespace {

using recfile::FCB;
using recfile::kOk;
namespace rf = recfile::fields;

using Postings = std::unordered_map<std::string, std::array<std::vector<int32_t>, 4>>;

// A fresh block for the named file: zeroes throughout, then name and buffer filled with blanks.
// code must not be longer than kNameSize.
FCB Block(const char* code) {
  FCB f;
  std::memset(&f, 0, sizeof f);
  std::memset(f.Name, ' ', recfile::kNameSize);
  std::memcpy(f.Name, code, std::strlen(code));
  std::memset(f.Buffer, ' ', recfile::kBufferSize);
  return f;
}

std::string Field(const FCB& f, int offset, int length) {
  return std::string(f.Buffer + offset, static_cast<size_t>(length));
}

// The i-th occurrence of a named field of the catalogue.
std::string Field(const FCB& f, const recfile::fields::Place& place, int i = 0) {
  return Field(f, place.at(i), place.length);
}

std::string RTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Walks every record of an open file in the order of `key`; fn answers false to stop.
template <typename Fn>
int16_t ForEach(FCB& f, int16_t key, Fn fn) {
  std::memset(f.Buffer, 0, recfile::kBufferSize);  // below every key
  int16_t st = recfile::io_start(f, key, 0, 1);
  if (st != kOk) return st;
  while ((st = recfile::io_next(f, key)) == kOk) {
    if (!fn(f)) break;
  }
  recfile::io_endstart(f);
  // A stop by fn leaves st at kOk and a scan that runs out leaves kEndOfScan; both count as
  // success. Another status is handed up, after the scan is closed.
  return st == recfile::kEndOfScan ? kOk : st;
}

void AddText(Postings& postings, int field, int32_t id, const std::string& text) {
  // An id goes in once per occurrence of the word; Write removes the repeats.
  for (Token& tok : Tokenize(text)) postings[tok.word][field].push_back(id);
}

// Opens a source beside MATR: 88 (missing) is not an error when every kind is built.
int16_t OpenSource(const FCB& matr, FCB& f, bool optional, bool* present) {
  int16_t st = recfile::OpenBeside(matr, f);
  *present = st == kOk;
  // A missing optional source gives kOk with *present false, so callers have to test both.
  return (st == recfile::kOpenFailed && optional) ? kOk : st;
}

struct Sources {
  FCB docs = Block("DOCS");
  FCB file = Block("FILE");
  FCB box = Block("BOX");
  FCB cont = Block("CONT");
  ~Sources() {
    for (FCB* f : {&docs, &file, &box, &cont}) recfile::io_close(*f);
  }
};

int16_t Collect(int16_t kind, const FCB& matr, Postings& postings, std::set<int>* fields) {
  Sources s;
  const bool all = kind == -1;
  bool present = false;
  // One pass over DOCS serves both fields, so kind 1 or 2 rebuilds abstracts and authors together.
  if (all || kind == 1 || kind == 2) {
    if (int16_t st = OpenSource(matr, s.docs, all, &present); st != kOk) return st;
    if (present) {
      // Noted only once the source is open: Write deletes the old postings of the fields named
      // here, so with kind -1 a missing source keeps the postings it had.
      fields->insert({1, 2});
      int16_t st = ForEach(s.docs, 1, [&](FCB& f) {
        int32_t id = Number(Field(f, rf::DOCS_internal_number));
        // Number gives -1 for a field with a blank or other non-digit in it, so such records are
        // left out, as is number 0.
        if (id > 0) {
          AddText(postings, 1, id, Field(f, rf::DOCS_abstract));
          AddText(postings, 2, id, Field(f, rf::DOCS_author));
        }
        return true;
      });
      if (st != kOk) return st;
    }
  }
  if (all || kind == 0) {
    if (int16_t st = OpenSource(matr, s.file, all, &present); st != kOk) return st;
    if (present) {
      fields->insert(0);
      int16_t st = ForEach(s.file, 2, [&](FCB& f) {
        int32_t id = Number(Field(f, rf::FILE_internal_number));
        if (id > 0) {
          for (const rf::Place& line : {rf::FILE_title_line_1, rf::FILE_title_line_2, rf::FILE_title_line_3,
                                        rf::FILE_title_line_4}) {
            AddText(postings, 0, id, Field(f, line));
          }
          for (int i = 0; i < rf::FILE_occurrences.count; ++i) {
            AddText(postings, 0, id, Field(f, rf::FILE_occurrences, i));
          }
        }
        return true;
      });
      if (st != kOk) return st;
    }
  }
  if (all || kind == 3) {
    if (int16_t st = OpenSource(matr, s.box, all, &present); st != kOk) return st;
    if (present) {
      fields->insert(3);
      // The text the box pages check: the description, a blank, and the contents sections
      // joined right-trimmed in key order, taken only when the section the box names exists.
      struct Box {
        std::string description;
        std::string named_section;
        std::string contents;
        bool has_named = false;
      };
      std::map<int32_t, Box> boxes;
      int16_t st = ForEach(s.box, 2, [&](FCB& f) {
        int32_t id = Number(Field(f, rf::BOX_internal_number));
        if (id > 0) boxes[id] = Box{RTrim(Field(f, rf::BOX_description)), Field(f, rf::BOX_named_section), "", false};
        return true;
      });
      if (st != kOk) return st;
      bool have_cont = false;
      // CONT is optional even for kind 3: without it boxes are indexed by their description alone.
      if ((st = OpenSource(matr, s.cont, true, &have_cont)) != kOk) return st;
      if (have_cont) {
        st = ForEach(s.cont, 0, [&](FCB& f) {
          auto it = boxes.find(Number(Field(f, rf::CONT_box_internal_number)));
          if (it != boxes.end()) {
            // Nothing goes between the sections, so "har" and "bour" become "harbour". The text is
            // gathered before it is known to count, because the named section may come later in
            // key order; has_named decides at the end.
            it->second.contents += RTrim(Field(f, rf::CONT_contents));
            if (Number(Field(f, rf::CONT_section_number)) == Number(it->second.named_section)) {
              it->second.has_named = true;
            }
          }
          return true;
        });
        if (st != kOk) return st;
      }
      for (const auto& [id, box] : boxes) {
        AddText(postings, 3, id, box.description + " " + (box.has_named ? box.contents : " "));
      }
    }
  }
  return kOk;
}

int16_t Write(FCB& matr, FCB& word, Postings& postings, const std::set<int>& fields) {
  // Old postings of the rebuilt fields go; words keep their numbers for good.
  std::vector<int32_t> stale;
  // The scan only gathers bookmarks and the deletions follow it, so it does not walk a file that
  // is changing under it.
  int16_t st = ForEach(matr, 0, [&](FCB& f) {
    if (fields.count(f.Buffer[kMatrFieldOffset] - '0')) {
      int32_t bm = 0;
      if (recfile::io_get_bookmark(f, bm) == kOk) stale.push_back(bm);
    }
    return true;
  });
  if (st != kOk) return st;
  for (int32_t bm : stale) {
    if ((st = recfile::io_delrec(matr, bm)) != kOk) return st;
  }
  std::map<std::string, int32_t> numbers;
  int32_t last = 0;
  st = ForEach(word, 0, [&](FCB& f) {
    int32_t n = Number(Field(f, kWordNumberOffset, kWordNumberLength));
    std::string w = Field(f, kWordOffset, kWordLength);
    while (!w.empty() && w.back() == ' ') w.pop_back();
    numbers[w] = n;
    // last ends as the highest number in WORD and new words go on from there: after 41 comes 42.
    last = std::max(last, n);
    return true;
  });
  if (st != kOk) return st;

  std::vector<std::string> words;
  words.reserve(postings.size());
  for (auto& [w, lists] : postings) words.push_back(w);
  std::sort(words.begin(), words.end());
  for (const std::string& w : words) {
    auto known = numbers.find(w);
    int32_t number = known == numbers.end() ? 0 : known->second;
    if (number <= 0) {
      // MATR has five base-36 digits for the number; Base36 would drop the top digit of a larger
      // one.
      if (last >= kMaxWordNumber) return recfile::kStorageError;
      number = ++last;
      std::memset(word.Buffer, ' ', recfile::kBufferSize);
      // The word fits its field because Tokenize cuts words at 20 characters.
      std::memcpy(word.Buffer + kWordOffset, w.data(), w.size());
      std::string digits = std::to_string(number);
      digits.insert(0, kWordNumberLength - digits.size(), '0');
      std::memcpy(word.Buffer + kWordNumberOffset, digits.data(), digits.size());
      if ((st = recfile::io_add(word)) != kOk) return st;
    }
    for (int field = 0; field < 4; ++field) {
      std::vector<int32_t>& ids = postings[w][field];
      if (ids.empty()) continue;
      // Ids come in scan order and with repeats. They are stored ascending and once each, so a
      // search can use the list of a single word without sorting it.
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      // 300 ids make blocks 0, 1 and 2 with counts of 125, 125 and 50.
      for (size_t first = 0, block = 0; first < ids.size(); first += kPostingsPerBlock, ++block) {
        size_t count = std::min<size_t>(kPostingsPerBlock, ids.size() - first);
        std::memset(matr.Buffer, ' ', recfile::kBufferSize);
        std::string head = Base36(number);
        char tail[16];
        // Field, block and count lie side by side from kMatrFieldOffset, so one string fills all
        // three: field 3, block 2, count 50 is "3000002050". Just those 10 characters are copied,
        // without the NUL.
        std::snprintf(tail, sizeof tail, "%d%06zu%03zu", field, block, count);
        std::memcpy(matr.Buffer + kMatrWordOffset, head.data(), head.size());
        std::memcpy(matr.Buffer + kMatrFieldOffset, tail, 10);
        for (size_t i = 0; i < count; ++i) {
          char id[16];
          std::snprintf(id, sizeof id, "%08d", ids[first + i]);
          std::memcpy(matr.Buffer + kMatrPostingsOffset + i * kPostingLength, id, kPostingLength);
        }
        if ((st = recfile::io_add(matr)) != kOk) return st;
      }
    }
  }
  return kOk;
}

}  // namespace

int16_t index_begin(int16_t kind, FCB& matr, FCB& word, int16_t flags) {
  (void)flags;
  if (kind < -1 || kind > 3) return recfile::kBadArgument;
  // The sources are opened beside matr and the batch is begun on matr alone, so word has to lie at
  // the same location.
  if (!recfile::SameLocation(matr, word)) return recfile::kNotOpen;
  Postings postings;
  std::set<int> fields;
  int16_t st = Collect(kind, matr, postings, &fields);
  if (st != kOk) return st;
  if ((st = recfile::BeginBatch(matr)) != kOk) return st;
  st = Write(matr, word, postings, fields);
  // EndBatch is called after a failed Write too and told of it; the status of Write then wins over
  // its own.
  int16_t end = recfile::EndBatch(matr, st == kOk);
  return st != kOk ? st : end;
}

int16_t BuildIndex(const recfile::Location& location) {
  for (const char* code : {"WORD", "MATR"}) {
    if (int16_t st = recfile::CreateFile(location, code, 0); st != kOk) return st;
  }
  FCB matr = Block("MATR");
  FCB word = Block("WORD");
  int16_t st = recfile::OpenAt(location, matr);
  // Each step runs only when the one before it succeeded; both blocks are closed either way.
  if (st == kOk) st = recfile::OpenAt(location, word);
  if (st == kOk) st = index_begin(-1, matr, word, 0);
  recfile::io_close(word);
  recfile::io_close(matr);
  return st;
}

}  // namespace nw::wordindex
