/*
 * Reads a call file into comment blocks and records in their order, and writes such a list back as
 * text. Reading splits the file into lines, gathers a record up to its blank line and cuts its
 * call lines into words. Faults are collected with their line numbers, and reading goes on after
 * them. Writing uses the call lines as they were read, not the words, so a changed engine must
 * also be changed in those lines.
 */
#include "calls/call_file.h"

#include <fstream>
#include <sstream>

namespace nw::test {

// Words are added to those already there, which lets a call run over several lines. Quotes may
// open inside a word: a"b c"d gives ab cd, and "" alone gives an empty word.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) break;
    std::string word;
    while (i < line.size() && line[i] != ' ') {
      if (line[i] != '"') {
        word += line[i++];
        continue;
      }
      ++i;  // a quoted part runs to the next quote that is not doubled
      while (true) {
        if (i == line.size()) return false;
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            word += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return true;
}

CallFile ReadCallFile(const std::filesystem::path& path) {
  CallFile file;
  std::ifstream in(path);
  if (!in) {
    file.errors.push_back("cannot read " + path.string());
    return file;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  auto fail = [&](size_t at, const std::string& what) {
    file.errors.push_back("line " + std::to_string(at + 1) + ": " + what);
  };
  size_t i = 0;
  while (i < lines.size()) {
    if (lines[i].empty() || lines[i][0] == '#') {
      // Neighbouring comment and blank lines share one item, so a comment item has at least one
      // line; the writer relies on that when it looks at the first.
      if (file.items.empty() || file.items.back().is_record) file.items.emplace_back();
      file.items.back().comment.push_back(lines[i++]);
      continue;
    }
    CallRecord r;
    r.line = static_cast<int>(i + 1);
    for (; i < lines.size() && !lines[i].empty() && lines[i] != "----"; ++i) {
      r.call_text.push_back(lines[i]);
      if (!SplitWords(lines[i], r.words)) fail(i, "unclosed quote");
    }
    if (i < lines.size() && lines[i] == "----") {
      for (++i; i < lines.size() && !lines[i].empty(); ++i) r.expected.push_back(lines[i]);
    }
    // Three words are the least: kind, engines and method. A record refused here is left out, but
    // its lines are already passed.
    if (r.words.size() < 3 || (r.words[0] != "call" && r.words[0] != "statements") ||
        (r.words[1] != "S" && r.words[1] != "O" && r.words[1] != "SO")) {
      fail(static_cast<size_t>(r.line - 1), "a record starts with call|statements S|O|SO METHOD");
      continue;
    }
    r.kind = r.words[0];
    r.engines = r.words[1];
    r.words.erase(r.words.begin(), r.words.begin() + 2);
    CallFile::Item item;
    item.is_record = true;
    item.record = std::move(r);
    file.items.push_back(std::move(item));
  }
  return file;
}

void WriteCallFile(const std::filesystem::path& path, const CallFile& file) {
  std::ostringstream out;
  for (size_t k = 0; k < file.items.size(); ++k) {
    const CallFile::Item& item = file.items[k];
    if (!item.is_record) {
      for (const auto& line : item.comment) out << line << '\n';
      continue;
    }
    for (const auto& line : item.record.call_text) out << line << '\n';
    out << "----\n";
    for (const auto& line : item.record.expected) out << line << '\n';
    // A record ends at a blank line; a comment that follows brings its own.
    const bool next_has_blank =
        k + 1 < file.items.size() && !file.items[k + 1].is_record && file.items[k + 1].comment.front().empty();
    // The reader keeps the blank line after a record as a comment, so one is added only where two
    // records touch, as when a caller splits one in two, or where a comment starts without it.
    if (!next_has_blank && k + 1 < file.items.size()) out << '\n';
  }
  std::ofstream(path, std::ios::trunc) << out.str();
}

}  // namespace nw::test
