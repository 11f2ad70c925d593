#pragma once
// A small text form of record files for tests and the registry builder, and its loader.
//
//   # comment                      blank lines and comments are ignored
//   @loc data std                  location of the lines that follow ("-" as dir: the root)
//   @create STOP THES PL/1         create (empty) files; record lines create theirs too
//   @bm 17                         the next record gets bookmark 17
//   FACT 0/20=F-2001 20/4=n:3 28/4=d:2007-03-09 33/70="Call the owner" 167/8=n:12
//
// A record line is a file code (with "/sub-file" where several share it) and fields
// offset/length=value. Unset bytes are blanks. Values: plain or "quoted" text (left-justified,
// blank-padded; "" inside quotes is one quote), n:digits (zero-padded), d:yyyy-mm-dd (the four
// date bytes; "d:" alone is four NULs) and x:hex (raw bytes). A value longer than its field,
// a field beyond the record, or an unknown code is an error naming the line.
#include <string>
#include <vector>

#include "platform/recfile/location.h"

namespace nw::recfile {

struct FixtureResult {
  bool ok = true;
  std::string error;
  int records = 0;
  std::vector<Location> locations;  // every location the text named, in order
};

// Loads the text below `root` (an absolute path). All records go in or none: the whole text is
// checked first and each location's records are added in one transaction.
FixtureResult LoadFixture(const std::string& root, const std::string& text);

}  // namespace nw::recfile
