#pragma once
// The keys of documents, attachments and versions are zero-filled digits ("00000000",
// "0000"). A caller's number becomes one only when it is a whole number that fits: a text
// such as "12a" or "123456789" would otherwise make a junk key, or one cut to another
// document's, and read or write the wrong rows.
#include <string>
#include <string_view>

#include "calvexinary/variant.h"

namespace nw {

// value filled with zeros to digits characters. A String must be a whole number of at most
// digits digits (0-9 only, no sign, point or exponent), blanks around allowed; an Integer,
// Long or Double must be one by its digits. Anything else (Empty and Null too) raises error 5
// with a description naming what (such as "vers_docintno") and the width.
std::string DigitKey(const Variant& value, int digits, std::string_view what);

// The key Format(value, "0…0") makes of a caller's text: a text that reads as a number (blanks
// around, sign, decimals, exponent, as a conversion reads it) becomes that number zero-filled
// to digits characters, any other text stays as given. A number with a fraction would be
// rounded to another item's key, so it raises DigitKey's error instead.
std::string FormattedKey(std::string_view value, int digits, std::string_view what);

// FormattedKey of the last digits characters of zeros & value, as an Oracle statement that
// cuts the key compares it: a cut that leaves a number other than value's would name another
// item, so it raises DigitKey's error instead.
std::string CutFormattedKey(std::string_view value, int digits, std::string_view what);

}  // namespace nw
