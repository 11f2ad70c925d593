/*
 * Converts a coded line in a single pass, appending to one string. Flags remember which tags have
 * been opened, and code 2 consults them to choose the closing tags. Printable characters reach the
 * default branch, where they are escaped.
 */
#include "listings/isys_line.h"

namespace nw {

std::string FormatISYSLine(std::string_view line, int32_t line_no) {
  std::string html;
  html.reserve(line.size());
  bool bold = false, italic = false, underline = false, hit = false, first = true;
  for (char ch : line) {
    // Unsigned, so bytes from 128 up count as text; as negative values they would be dropped with
    // the control codes.
    const auto code = static_cast<unsigned char>(ch);
    switch (code) {
      case 1: html += ' '; break;
      case 2:
        if (bold) html += "</B>";
        if (italic) html += "</I>";
        if (hit) html += "</FONT>";
        if (underline) html += "</U>";
        if (bold) html += "</B>";
        break;
      case 3: html += "<B>"; bold = true; break;
      case 4: html += "<I>"; italic = true; break;
      case 5: html += "<U>"; underline = true; break;
      case 6:
        html += "<B><I><U><FONT COLOR = '#AA0000'>";
        bold = italic = underline = hit = true;
        break;
      default:
        if (code < 32) break;
        if (line_no == 1 && first) {
          first = false;
          if (ch == '\\') break;
        }
        if (ch == '&') html += "&amp;";
        else if (ch == '<') html += "&lt;";
        else if (ch == '>') html += "&gt;";
        else html += ch;
    }
  }
  return html;
}

}  // namespace nw
