#pragma once
// Method call files: calls by name with the answers they must give, as data. A record:
//
//   call S|O|SO METHOD [ARG ...] [--then METHOD [ARG ...]]...
//   ----
//   the expected output, one line per line
//
// ended by a blank line. "statements" in place of "call" expects the statements the calls
// send on each engine instead (see exact_form.h). The call may run on over several lines
// before "----"; METHOD is a BusLogic member, or Class.Member for another class of the
// component (clsZELOLE.CheckSignOn). Arguments take nwcall's forms (tools/call_args.h);
// a word may hold "double-quoted" parts with blanks, "" being one quote inside them.
// Lines starting with "#" and blank lines between records are comments.
#include <filesystem>
#include <string>
#include <vector>

namespace nw::test {

struct CallRecord {
  int line = 0;                        // of the record's first line
  std::string kind;                    // "call" or "statements"
  std::string engines;                 // "S", "O" or "SO"
  std::vector<std::string> call_text;  // the lines before "----", as written
  std::vector<std::string> words;      // METHOD ARG ... [--then METHOD ARG ...]
  std::vector<std::string> expected;
};

// A file as comment lines and records in their order, so that it can be written back.
struct CallFile {
  struct Item {
    std::vector<std::string> comment;  // when not a record
    bool is_record = false;
    CallRecord record;
  };
  std::vector<Item> items;
  std::vector<std::string> errors;  // "line N: what is wrong"
};

CallFile ReadCallFile(const std::filesystem::path& path);
void WriteCallFile(const std::filesystem::path& path, const CallFile& file);

// The words of a call line, quotes resolved; false on an unclosed quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words);

}  // namespace nw::test
