#pragma once
// Cuts a document's Windows-1252 text into the lines a reader is shown: each at most
// kMaxLineLength bytes with its line codes, the words that the hit pattern matches framed
// by kHitStart and kRunEnd. Control bytes become blanks, so no text can fake a line code.
#include <string>
#include <string_view>
#include <vector>

#include "platform/fulltext/query.h"

namespace nw::fulltext {

// A text line that does not fit is wrapped after the last blank that fits; a word longer
// than a whole line is cut. Without the codes, the wrapped pieces of a line joined again
// give the line back.
std::vector<std::string> MarkedLines(std::string_view text, const HitPattern& hits);

}  // namespace nw::fulltext
