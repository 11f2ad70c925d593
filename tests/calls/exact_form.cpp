/*
 * Turns a JSON value into readable lines and compares such lines with expected ones. ExactLines
 * picks the layout and Scalar writes single values; the two call each other, so an array or
 * recordset can stand inside another value. Further lines of a value start with two blanks, and
 * Summary relies on that indent to fold them into the first line. Merged uses LineMatches to
 * decide which expected lines survive a rewrite.
 */
#include "calls/exact_form.h"

#include <cstdio>

#include "automation/encoding.h"

namespace nw::test {

namespace {

using json = nlohmann::ordered_json;

// Windows-1252 text in UTF-8, a backslash doubled and control characters as \xHH.
std::string Escaped(std::string_view text) {
  std::string out;
  // The unsigned type keeps bytes from 0x80 up from turning negative and passing for control
  // characters.
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      AppendCp1252AsUtf8(c, out);
    }
  }
  return out;
}

// Windows-1252 text escaped and quoted, a quote doubled.
std::string Quote(std::string_view text, std::string_view prefix = "") {
  // Doubling comes after escaping, so it's becomes 'it''s'.
  std::string out = std::string(prefix) + '\'';
  for (char c : Escaped(text)) {
    out += c;
    if (c == '\'') out += c;
  }
  return out + '\'';
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Two digits make one byte, so "4142" gives AB; an odd last digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string Scalar(const json& v) {
  const std::string type = v["type"];
  if (type == "Integer") return std::to_string(v["value"].get<int64_t>()) + "%";
  if (type == "Long") return std::to_string(v["value"].get<int64_t>()) + "&";
  if (type == "Double") return v["value"].dump() + "#";
  if (type == "Boolean") return v["value"].get<bool>() ? "True" : "False";
  // JSON text is UTF-8, while Escaped works on one Windows-1252 byte per character.
  if (type == "String") return Quote(Utf8ToCp1252(v["value"].get<std::string>()));
  if (type == "Bytes") return Quote(FromHex(v["hex"]), "b");
  if (type == "Date") {
    std::string iso = v["value"];
    // A midnight time is dropped: 2003-01-15T00:00:00 becomes #2003-01-15#.
    if (iso.size() == 19 && iso.compare(10, 9, "T00:00:00") == 0) return "#" + iso.substr(0, 10) + "#";
    iso[10] = ' ';
    return "#" + iso + "#";
  }
  if (type == "Object") return v["class"] == "Nothing" ? "Nothing" : "<" + v["class"].get<std::string>() + ">";
  // Only the first line fits inside another value, so a nested recordset shows its fields but not
  // its rows.
  if (type == "Array" || type == "Recordset") return ExactLines(v).front();
  return type;  // Empty, Null, Missing
}

std::string Joined(const json& items) {
  std::string out;
  for (const json& item : items) {
    if (!out.empty()) out += '|';
    out += Scalar(item);
  }
  return out;
}

std::string Bounds(const json& v) {
  std::string out = "Array(";
  for (size_t d = 0; d < v["lbound"].size(); ++d) {
    if (d) out += ", ";
    out += std::to_string(v["lbound"][d].get<int>()) + " To " + std::to_string(v["ubound"][d].get<int>());
  }
  return out + ")";
}

}  // namespace

std::vector<std::string> ExactLines(const json& v) {
  const std::string type = v["type"];
  if (type == "Recordset") {
    if (v["fields"].empty()) return {"Recordset (closed)"};
    std::string head = "Recordset ";
    for (size_t i = 0; i < v["fields"].size(); ++i) head += (i ? "|" : "") + v["fields"][i].get<std::string>();
    std::vector<std::string> lines{head};
    for (const json& row : v["rows"]) lines.push_back("  " + Joined(row));
    return lines;
  }
  if (type == "Array") {
    const json& items = v["items"];
    switch (v["lbound"].size()) {
      case 1:
        return {Bounds(v) + (items.empty() ? "" : " " + Joined(items))};
      case 2: {
        std::vector<std::string> lines{Bounds(v)};
        const int lb = v["lbound"][1], ub = v["ubound"][1];
        for (int r = lb; r <= ub; ++r) {
          // Items are grouped by the first dimension, so each printed line gathers one element
          // from every group. With a second dimension of 1 To 2, line [1] reads element 0 of each.
          json across = json::array();
          for (const json& column : items) across.push_back(column[static_cast<size_t>(r - lb)]);
          lines.push_back("  [" + std::to_string(r) + "] " + Joined(across));
        }
        return lines;
      }
      default:
        return {Bounds(v) + " " + items.dump()};
    }
  }
  return {Scalar(v)};
}

std::string StatementLine(std::string_view statement) {
  std::string out = Escaped(statement);
  // Only the last blank is replaced, which is enough to keep the ones before it from being
  // trailing.
  if (!out.empty() && out.back() == ' ') out.replace(out.size() - 1, 1, "\\x20");
  return out;
}

std::vector<std::string> Summary(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t n = 0;
    uint32_t hash = 2166136261u;  // FNV-1a over the value's further lines
    for (; i + n + 1 < lines.size() && lines[i + n + 1].rfind("  ", 0) == 0; ++n) {
      // The added newline makes the hash depend on where lines break, not just on their text.
      for (unsigned char c : lines[i + n + 1] + "\n") hash = (hash ^ c) * 16777619u;
    }
    if (n == 0) {
      out.push_back(lines[i]);
      continue;
    }
    char tail[48];
    std::snprintf(tail, sizeof tail, " (%zu line%s #%08x)", n, n == 1 ? "" : "s", hash);
    out.push_back(lines[i] + tail);
    // Skips the folded lines; the loop's own step then moves to the next head.
    i += n;
  }
  return out;
}

bool LineMatches(const std::string& expected, const std::string& actual) {
  if (expected == actual) return true;
  const size_t n = expected.size() - 1;  // up to the "*"
  // "result *" needs an actual line starting with "result " and at least one character more.
  if (expected.size() >= 2 && expected.compare(n - 1, 2, " *") == 0)
    return actual.size() > n && actual.compare(0, n, expected, 0, n) == 0;
  if (expected.rfind("error ", 0) != 0 || actual.rfind("error ", 0) != 0) return false;
  // The search starts at 6, just past "error ", and so finds the blank after the number.
  const size_t e_end = expected.find(' ', 6), a_end = actual.find(' ', 6);
  // Whole numbers are compared, so "error 5" does not match "error 53".
  if (expected.substr(0, e_end) != actual.substr(0, a_end)) return false;
  // An expected error without a description accepts any description.
  if (e_end == std::string::npos) return true;
  return a_end != std::string::npos && actual.find(expected.substr(e_end + 1), a_end + 1) != std::string::npos;
}

std::vector<std::string> Merged(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  std::vector<std::string> out = actual;
  // Lines pair up by position: surplus actual lines stay as they are, surplus expected ones are
  // dropped.
  for (size_t i = 0; i < out.size() && i < expected.size(); ++i) {
    if (LineMatches(expected[i], out[i])) out[i] = expected[i];
  }
  return out;
}

}  // namespace nw::test
