/*
 * Sorts Windows-1252 bytes into letters and digits by fixed ranges, and hands upper-casing to the
 * automation helpers.
 */
#include "platform/recfile/cp1252.h"

#include "automation/convert.h"
#include "automation/encoding.h"

namespace nw::recfile {

unsigned char FoldUpper(unsigned char c) { return UpperCp1252(c); }

bool IsLetterOrDigit(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // 0xD7 and 0xF7 are the multiplication and division signs, the two non-letters from 0xC0 up.
  if (c >= 0xC0 && c != 0xD7 && c != 0xF7) return true;
  switch (c) {
    case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
      return true;
    default:
      return false;
  }
}

std::string FoldUpper(std::string_view text) { return UCase(text); }

}  // namespace nw::recfile
