/*
 * Turns fixture text into stored records in two passes. Parse reads the whole text into locations,
 * files to create and finished record images, and a ParseError stops it before the store is
 * touched. LoadFixture then creates the files, opens one block per location and file, and adds the
 * records in text order under one batch per location. Once blocks exist, the finish lambda ends
 * the batches and closes the blocks on the good and the failing ways out, so blocks must stay open
 * until it has run.
 */
#include "platform/recfile/fixture.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "automation/ascii.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/catalog.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"

namespace nw::recfile {
namespace {

// A record line after parsing: location is an index into Parsed::locations, bookmark 0 asks for no
// particular number, and line is kept so that a store error can still name it.
struct ParsedRecord {
  int line = 0;
  size_t location = 0;
  const FileDef* def = nullptr;
  int32_t bookmark = 0;
  std::string rec;
};

struct ParseError {
  std::string text;
};

// Splits at blanks and tabs, but not inside quotes, which may open in the middle of a word:
// 33/70="Call the owner" becomes the single word 33/70=Call the owner.
std::vector<std::string> SplitFields(const std::string& line, int line_no) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string token;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] == '"') {
        ++i;
        bool closed = false;
        while (i < line.size()) {
          if (line[i] == '"') {
            // A doubled quote stands for one quote and keeps the quoted part open, so "a""b"
            // yields a"b.
            if (i + 1 < line.size() && line[i + 1] == '"') {
              token += '"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          token += line[i++];
        }
        if (!closed) throw ParseError{"line " + std::to_string(line_no) + ": unclosed quote"};
      } else {
        token += line[i++];
      }
    }
    out.push_back(token);
  }
  return out;
}

// Splits at the first slash: PL/1 looks up code PL with sub-file 1, and a word without a slash
// gets sub-file 0.
const FileDef* ParseCode(const std::string& word, int line_no) {
  std::string code = word;
  int16_t sub = 0;
  size_t slash = word.find('/');
  if (slash != std::string::npos) {
    code = word.substr(0, slash);
    sub = static_cast<int16_t>(std::atoi(word.c_str() + slash + 1));
  }
  const FileDef* def = FindFile(code, sub);
  if (def == nullptr) {
    throw ParseError{"line " + std::to_string(line_no) + ": unknown file " + word};
  }
  return def;
}

bool AllDigits(const std::string& s) {
  // An empty string is refused, so /4=x and 0/=x fail as malformed instead of reading as zero.
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

// Overwrites one field of the blank-filled record image. Each branch builds exactly len bytes, so
// the record keeps its length, and a later field that overlaps an earlier one wins.
void PutField(std::string& rec, const std::string& field, int line_no) {
  auto bad = [&](const std::string& why) {
    return ParseError{"line " + std::to_string(line_no) + ": " + field + ": " + why};
  };
  size_t slash = field.find('/');
  size_t eq = field.find('=');
  // Only the first slash and the first equals sign count, so a value may hold either: 0/5=a/b=c is
  // valid, while a=b/c is refused.
  if (slash == std::string::npos || eq == std::string::npos || slash > eq) {
    throw bad("expected offset/length=value");
  }
  std::string off_text = field.substr(0, slash);
  std::string len_text = field.substr(slash + 1, eq - slash - 1);
  if (!AllDigits(off_text) || !AllDigits(len_text)) throw bad("expected offset/length=value");
  size_t off = std::strtoul(off_text.c_str(), nullptr, 10);
  size_t len = std::strtoul(len_text.c_str(), nullptr, 10);
  if (len == 0 || off + len > rec.size()) throw bad("field lies outside the record");
  std::string value = field.substr(eq + 1);
  std::string bytes;
  if (value.rfind("n:", 0) == 0) {
    std::string digits = value.substr(2);
    if (!AllDigits(digits)) throw bad("not a number");
    if (digits.size() > len) throw bad("number longer than the field");
    // 20/4=n:3 gives 0003.
    bytes = std::string(len - digits.size(), '0') + digits;
  } else if (value.rfind("d:", 0) == 0) {
    if (len < 4) throw bad("a date needs four bytes");
    std::string date = value.substr(2);
    bytes.assign(len, ' ');
    if (date.empty()) {
      std::memset(bytes.data(), 0, 4);
    } else {
      int y = 0, m = 0, d = 0;
      char tail = 0;
      // The trailing %c catches leftover text: 2007-03-09x converts four items instead of three
      // and is refused.
      if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || y < 100 ||
          y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) {
        throw bad("expected d:yyyy-mm-dd");
      }
      // Century and year go into separate bytes: 2007-03-09 is stored as 20, 7, 3, 9.
      bytes[0] = static_cast<char>(y / 100);
      bytes[1] = static_cast<char>(y % 100);
      bytes[2] = static_cast<char>(m);
      bytes[3] = static_cast<char>(d);
    }
  } else if (value.rfind("x:", 0) == 0) {
    std::string hex = value.substr(2);
    if (hex.size() % 2 != 0) throw bad("odd number of hex digits");
    for (size_t i = 0; i < hex.size(); i += 2) {
      if (!IsAsciiXDigit(hex[i]) ||
          !IsAsciiXDigit(hex[i + 1])) {
        throw bad("not hex");
      }
      bytes += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    }
    if (bytes.size() > len) throw bad("value longer than the field");
    // x:0d0a in a four-byte field gives 0D 0A and two blanks.
    bytes.resize(len, ' ');
  } else {
    if (value.size() > len) throw bad("value longer than the field");
    bytes = value + std::string(len - value.size(), ' ');
  }
  rec.replace(off, len, bytes);
}

struct Parsed {
  std::vector<Location> locations;
  std::vector<std::string> keys;  // normalized dir/prefix of each location
  // A set, so a file named by @create and by many record lines is created once per location.
  std::set<std::pair<size_t, const FileDef*>> creates;
  std::vector<ParsedRecord> records;
};

Parsed Parse(const std::string& root, const std::string& text) {
  Parsed p;
  std::istringstream in(text);
  std::string line;
  int line_no = 0;
  bool have_loc = false;
  size_t current = 0;
  int32_t next_bm = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words = SplitFields(line, line_no);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string at = "line " + std::to_string(line_no) + ": ";
    if (words[0] == "@loc") {
      if (words.size() != 3) throw ParseError{at + "expected @loc <dir> <prefix>"};
      Location loc{root, words[1] == "-" ? "" : words[1], words[2]};
      std::string rel, pfx, why;
      // The normalized names serve only to recognise a repeated location; the stored Location
      // keeps the spelling of the text.
      if (!NormalizeLocation(loc.dir, loc.prefix, &rel, &pfx, &why)) throw ParseError{at + why};
      auto seen = std::find(p.keys.begin(), p.keys.end(), rel + "/" + pfx);
      // For a new location this is the size of keys, which is the index the push_back below gives
      // it.
      current = static_cast<size_t>(seen - p.keys.begin());
      if (seen == p.keys.end()) {
        p.keys.push_back(rel + "/" + pfx);
        p.locations.push_back(loc);
      }
      have_loc = true;
      continue;
    }
    if (!have_loc) throw ParseError{at + "no @loc before this line"};
    size_t loc = current;
    if (words[0] == "@create") {
      for (size_t i = 1; i < words.size(); ++i) p.creates.emplace(loc, ParseCode(words[i], line_no));
    } else if (words[0] == "@bm") {
      // Ten digits cannot overflow strtoll, so the comparison with INT32_MAX sees the true number.
      if (words.size() != 2 || !AllDigits(words[1]) || words[1].size() > 10 ||
          std::strtoll(words[1].c_str(), nullptr, 10) <= 0 ||
          std::strtoll(words[1].c_str(), nullptr, 10) > INT32_MAX) {
        throw ParseError{at + "expected @bm <positive number>"};
      }
      next_bm = static_cast<int32_t>(std::strtol(words[1].c_str(), nullptr, 10));
    } else if (words[0][0] == '@') {
      throw ParseError{at + "unknown directive " + words[0]};
    } else {
      ParsedRecord r;
      r.line = line_no;
      r.location = loc;
      r.def = ParseCode(words[0], line_no);
      r.bookmark = next_bm;
      // A bookmark serves one record line only, so it is cleared as soon as it is taken.
      next_bm = 0;
      r.rec.assign(static_cast<size_t>(r.def->rec_len), ' ');
      for (size_t i = 1; i < words.size(); ++i) PutField(r.rec, words[i], line_no);
      p.creates.emplace(loc, r.def);
      p.records.push_back(std::move(r));
    }
  }
  return p;
}

std::string LastError() {
  std::string text;
  GetError(text);
  return text;
}

}  // namespace

FixtureResult LoadFixture(const std::string& root, const std::string& text) {
  FixtureResult result;
  Parsed parsed;
  try {
    parsed = Parse(root, text);
  } catch (const ParseError& e) {
    result.ok = false;
    result.error = e.text;
    return result;
  }
  result.locations = parsed.locations;
  // Creation comes before the batches begin, so a later rollback covers the records but not these
  // files.
  for (const auto& [loc, def] : parsed.creates) {
    if (CreateFile(parsed.locations[loc], def->code, def->subfile) != kOk) {
      result.ok = false;
      result.error = "cannot create " + def->code + ": " + LastError();
      return result;
    }
  }
  // One open block per location and file; the first block of a location carries its batch.
  std::map<std::pair<size_t, const FileDef*>, std::unique_ptr<FCB>> blocks;
  std::map<size_t, FCB*> batches;
  auto finish = [&](bool commit) {
    bool ok = true;
    // EndBatch stands before ok in the expression so that it runs for each batch even after one
    // has failed. It needs its block open, hence the closing comes second.
    for (auto& [loc, fcb] : batches) ok = EndBatch(*fcb, commit) == kOk && ok;
    for (auto& [key, fcb] : blocks) io_close(*fcb);
    return ok;
  };
  for (const ParsedRecord& r : parsed.records) {
    auto& fcb = blocks[{r.location, r.def}];
    if (!fcb) {
      fcb = std::make_unique<FCB>();
      std::memset(fcb.get(), 0, sizeof(FCB));
      // Four blanks are appended so that a short code fills Name: PL becomes PL and two blanks.
      std::memcpy(fcb->Name, (r.def->code + "    ").data(), kNameSize);
      fcb->SubFile = r.def->subfile;
      if (OpenAt(parsed.locations[r.location], *fcb) != kOk) {
        result.ok = false;
        // The error text is fetched before finish, whose own store calls could replace it.
        result.error = "line " + std::to_string(r.line) + ": " + LastError();
        finish(false);
        return result;
      }
      // The batch covers the whole location, so blocks opened there later join it without a call
      // of their own.
      if (!batches.count(r.location)) {
        if (BeginBatch(*fcb) != kOk) {
          result.ok = false;
          result.error = "line " + std::to_string(r.line) + ": " + LastError();
          finish(false);
          return result;
        }
        batches[r.location] = fcb.get();
      }
    }
    std::memcpy(fcb->Buffer, r.rec.data(), r.rec.size());
    int16_t st = r.bookmark > 0 ? AddAt(*fcb, r.bookmark) : io_add(*fcb);
    if (st != kOk) {
      result.ok = false;
      result.error = "line " + std::to_string(r.line) + ": " + LastError();
      finish(false);
      return result;
    }
    ++result.records;
  }
  if (!finish(true)) {
    result.ok = false;
    result.error = "cannot commit: " + LastError();
    result.records = 0;
  }
  return result;
}

}  // namespace nw::recfile
