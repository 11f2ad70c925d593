#pragma once
// The text helpers under the SQL literals: quoting, padding, hex and byte forms. The
// literals of a dialect are the statement builder's (statement.h); the BusLogic methods of
// the same names run the engine switch first and then call these. Texts are one byte per
// character; hex text is two upper-case digits per byte.
#include <cstdint>
#include <string>
#include <string_view>

#include "calvexinary/variant.h"
#include "component/statement.h"
#include "platform/sql/dialect.h"

namespace nw {

// Engine flag to dialect: 0 is SQL Server, any other value Oracle.
sql::Dialect DialectOf(int16_t db_type);

// ---- text helpers -----------------------------------------------------------------

// The value as text with every "'" doubled, for the inside of a quoted literal. Null is
// error 94.
std::string SQLQuote(const Variant& value);
// s followed by blanks up to width; never shortened.
std::string PadRight(std::string_view s, int width);
// Quotes doubled and "*" turned into "%", for a caller's word inside a LIKE pattern.
std::string PrepareLikeText(std::string_view s);
// The date in the host's long date form, upper-cased, day names removed, "," and "."
// turned into blanks, trimmed. Null is error 94; a text that is not a date stays as it is.
std::string FormatLongDate(const Variant& value);
// Trailing blanks ignored, letter case ignored; Null when either value is Null.
Variant IsSameText(const Variant& a, const Variant& b);
// True when s holds nothing but blanks (a tab is not a blank).
bool IsBlank(std::string_view s);
// Null gives "", anything else its text.
std::string nullToString(const Variant& value);
// The text before the first NUL, trimmed of blanks.
std::string TrimAtNull(std::string_view s);
// Trailing blanks removed and one NUL appended, for outside libraries.
std::string ToCString(std::string_view s);
// The value's text before the first NUL, untrimmed. Null is error 94.
std::string CutAtNull(const Variant& value);

// ---- hexadecimal and byte forms ---------------------------------------------------

// Hex text of s with "%" copied as it is (the public helpers' form, where "%" may act as a
// LIKE wildcard).
std::string HexKeepingPercent(std::string_view s);
// Hex text of every byte of s, "%" included.
std::string HexOfBytes(std::string_view s);
// Pairs of hex digits back to characters; a digit alone at the end is read alone, and a
// character that is not a hex digit ends its pair's number.
std::string HexToStr(std::string_view hex);
// A byte array byte for byte; Null gives ""; any other value's text gives two bytes per
// character (the character's UTF-16 code, low byte first).
std::string BinaryToString(const Variant& binary);

}  // namespace nw
