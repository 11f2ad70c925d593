/*
 * Converts values into the texts the SQL builders need: quote doubling, padding, date words, and
 * hex or byte forms in both directions. The functions keep no state and work on single-byte
 * characters; Null either raises, passes through or reads as "", depending on the function. The
 * hex writers share AppendHex, HexToStr reverses HexOfBytes, and BinaryToString goes through
 * UTF-16 for values that are not byte arrays.
 */
#include "component/literals.h"

#include "automation/convert.h"
#include "automation/dates.h"
#include "automation/encoding.h"
#include "calvexinary/error.h"

namespace nw {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& out, unsigned char c) {
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 15];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The UTF-16 code of one Windows-1252 character.
uint16_t Utf16Code(char c) {
  // Decodes the UTF-8 form by its length. The euro sign, byte 80, becomes E2 82 AC, and 2000 + 80
  // + 2C gives 20AC.
  std::string u = Cp1252ToUtf8(std::string_view(&c, 1));
  const auto* b = reinterpret_cast<const unsigned char*>(u.data());
  if (u.size() == 1) return b[0];
  if (u.size() == 2) return static_cast<uint16_t>(((b[0] & 0x1F) << 6) | (b[1] & 0x3F));
  if (u.size() == 3) return static_cast<uint16_t>(((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
  return static_cast<unsigned char>(c);
}

}  // namespace

sql::Dialect DialectOf(int16_t db_type) { return db_type == 0 ? sql::Dialect::kSqlServer : sql::Dialect::kOracle; }

std::string SQLQuote(const Variant& value) { return Replace(CStr(value), "'", "''"); }

std::string PadRight(std::string_view s, int width) {
  std::string out(s);
  if (width > static_cast<int>(s.size())) out.append(static_cast<size_t>(width) - s.size(), ' ');
  return out;
}

// The quotes come back already doubled, so passing the result through QuotedText would double them
// again.
std::string PrepareLikeText(std::string_view s) { return Replace(Replace(s, "'", "''"), "*", "%"); }

std::string FormatLongDate(const Variant& value) {
  if (value.isNull()) RaiseError(kErrInvalidUseOfNull);
  std::string text;
  if (value.isString()) {
    std::optional<Date> d = ParseDate(value.str());
    text = d ? FormatWindowsPattern(*d, LongDateFormat()) : value.str();
  } else {
    text = FormatWindowsPattern(CDate(value), LongDateFormat());
  }
  text = UCase(text);
  // Full names have to go before the abbreviations: removing "MON" first would leave "DAY" of
  // "MONDAY" behind. A text that did not parse as a date goes through these steps too.
  for (const char* name : kDayName) text = Replace(text, UCase(name), "");
  for (const char* name : kDayAbbrev) text = Replace(text, UCase(name), "");
  for (char& c : text)
    if (c == ',' || c == '.') c = ' ';
  // Only the ends are trimmed, so "MONDAY, MARCH 04, 2024" ends as "MARCH 04  2024" with two
  // blanks inside.
  return Trim(text);
}

Variant IsSameText(const Variant& a, const Variant& b) {
  if (a.isNull() || b.isNull()) return Variant::Null();
  return Variant(UCase(RTrim(CStr(a))) == UCase(RTrim(CStr(b))));
}

bool IsBlank(std::string_view s) { return Trim(s).empty(); }

std::string nullToString(const Variant& value) { return value.isNull() ? std::string() : CStr(value); }

std::string TrimAtNull(std::string_view s) { return Trim(s.substr(0, s.find('\0'))); }

std::string ToCString(std::string_view s) {
  // The NUL is a counted character of the string, so size() is one more than the text's length.
  std::string out = RTrim(s);
  out += '\0';
  return out;
}

std::string CutAtNull(const Variant& value) {
  std::string text = CStr(value);
  return text.substr(0, text.find('\0'));
}

std::string HexKeepingPercent(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char c : s) {
    if (c == '%') out += c;
    else AppendHex(out, static_cast<unsigned char>(c));
  }
  return out;
}

std::string HexOfBytes(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char c : s) AppendHex(out, static_cast<unsigned char>(c));
  return out;
}

std::string HexToStr(std::string_view hex) {
  std::string out;
  // "414" gives the bytes 41 and 04; "4G" gives 04, and "G4" gives 00 because the pair stops at
  // its first character.
  for (size_t i = 0; i < hex.size(); i += 2) {
    int code = 0;
    for (size_t k = i; k < i + 2 && k < hex.size(); ++k) {
      int v = HexValue(hex[k]);
      if (v < 0) break;
      code = code * 16 + v;
    }
    out += static_cast<char>(code);
  }
  return out;
}

std::string BinaryToString(const Variant& binary) {
  if (binary.isNull()) return "";
  if (binary.isBytes()) {
    const Bytes& b = binary.bytes();
    return std::string(b.begin(), b.end());
  }
  std::string out;
  for (char c : CStr(binary)) {
    // Low byte first: "A" gives 41 00 and the euro sign gives AC 20.
    uint16_t code = Utf16Code(c);
    out += static_cast<char>(code & 0xFF);
    out += static_cast<char>(code >> 8);
  }
  return out;
}

}  // namespace nw
