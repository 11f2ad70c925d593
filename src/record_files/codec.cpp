// The field codec: text is blank-padded, digits zero-padded, dates four bytes; a repeating
// field's occurrences lie back to back. The module codec lets errors reach its caller; the
// class codec catches them into ErrorCode and ErrorText.
#include <algorithm>
#include <cstring>

#include "automation/convert.h"
#include "calvexinary/error.h"
#include "platform/host/trace.h"
#include "record_files/binary_date.h"
#include "record_files/layer.h"

namespace nw::recordfiles {
namespace {

using recfile::kBufferSize;

// The most bytes one vb_io_setfield call can write. If a field were longer, Write would stop at
// 1024 and the bytes beyond would keep what they held before.
constexpr size_t kFieldWorkArea = 1024;  // vb_io_setfield
// The same limit for one occurrence in vb_io_setarray: of a 300-byte occurrence only the first 250
// bytes are written, and the last 50 stay as they were.
constexpr size_t kArrayWorkArea = 250;   // vb_io_setarray
constexpr int kLastControlChar = 31;

// The number in a digits field: a Long when the text is numeric, else the Integer 0.
Variant NumberOf(std::string_view text) {
  // Plain digits that fit a Long need no conversion through a text Variant.
  if (!text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Nine digits reach at most 999999999, below the Long limit of 2147483647, so this running
    // total cannot overflow. "00042" gives the Long 42.
    int32_t n = 0;
    for (char c : text) n = n * 10 + (c - '0');
    return Variant(n);
  }
  Variant v{std::string(text)};
  // A field that is not numeric reads as zero instead of raising, so a caller can tell it from a
  // stored 0 only by the Integer type.
  if (!IsNumeric(v)) return Variant(int16_t{0});
  return Variant(CLng(v));
}

// An Integer or a Long zero-padded to width, as Format with a pattern of width zeros writes it.
std::string PaddedWhole(int64_t n, size_t width) {
  // The parameter is 64 bits wide so that negating the lowest Long, -2147483648, does not
  // overflow. The sign is added after the padding: -5 at width 3 becomes "-005", one character
  // more than the width, which is why Digits refuses negative whole numbers.
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return n < 0 ? "-" + digits : digits;
}

}  // namespace

// Returns a view into the slot's buffer, not a copy, so the result must be converted before the
// buffer changes. The slot is used as an index without a test; callers run CheckSlot first.
std::string_view Layer::Slice(const FieldInfo& fi, int offset) const {
  const recfile::FCB& fcb = table_[fi.File];
  if (offset < 0 || offset >= kBufferSize || fi.Length <= 0) return {};
  // A field that runs past the end of the buffer is cut there: offset 1530 with length 10 yields
  // the last 6 bytes of 1536.
  size_t n = std::min<size_t>(static_cast<size_t>(fi.Length), static_cast<size_t>(kBufferSize - offset));
  return std::string_view(fcb.Buffer + offset, n);
}

// Where Slice answers an offset outside the buffer with an empty view, this raises, because a
// write that went nowhere would look like a success. The slot must have passed CheckSlot already.
void Layer::Write(const FieldInfo& fi, int offset, std::string_view text, size_t work_area) {
  if (offset < 0 || offset >= kBufferSize) RaiseError(kErrInvalidProcCall);
  // The text cut to the work area and padded with blanks, of which the field takes its length.
  size_t n = std::min({static_cast<size_t>(std::max<int16_t>(fi.Length, 0)), work_area,
                       static_cast<size_t>(kBufferSize - offset)});
  // Longer text is cut without an error and shorter text is filled up: "AB" in a field of 5 is
  // stored as "AB" and three blanks. Digits therefore has to refuse long numbers before they get
  // here.
  const size_t given = std::min(text.size(), n);
  char* field = table_[fi.File].Buffer + offset;
  if (given > 0) std::memcpy(field, text.data(), given);
  std::memset(field + given, ' ', n - given);
}

std::string Layer::Digits(Field field, const FieldInfo& fi, const Variant& value) {
  // Null is refused before any formatting, so it reaches the codec's error path and not the
  // buffer.
  if (value.isNull()) RaiseError(kErrInvalidUseOfNull);
  const size_t width = static_cast<size_t>(std::max<int16_t>(fi.Length, 0));
  std::string digits;
  // Long and Integer values are padded directly, so 42 in a field of 5 gives "00042". Other types,
  // and fields without a length, go through Format below.
  if (width > 0 && value.type() == VarType::kLong) {
    digits = PaddedWhole(value.lng(), width);
  } else if (width > 0 && value.type() == VarType::kInteger) {
    digits = PaddedWhole(value.integer(), width);
  } else {
    digits = Format(value, std::string(width, '0'));
  }
  // With a length of 4, 12345 raises overflow here. Text that is not numeric passes this test, and
  // Write then cuts it to the field.
  if (IsNumeric(value) && (digits.size() > static_cast<size_t>(fi.Length) || digits.find('E') != std::string::npos)) {
    // Cutting would store another number, and a number past 15 digits comes in CStr's form.
    host::Trace(std::string("record files: ") + Row(field).name + " refused a number longer than its " +
                std::to_string(fi.Length) + " digits");
    RaiseError(kErrOverflow);
  }
  return digits;
}

// CheckFieldInfo only reports and does not stop the call. A descriptor that was not set up has
// Type 0, so it falls through to the default case and value keeps what it had.
void Layer::GetField(const FieldInfo& fi, Variant& value) {
  CheckFieldInfo(fi);
  CheckSlot(fi.File);
  std::string_view s = Slice(fi, fi.Offset);
  switch (fi.Type) {
    case kDate:
      value = BinaryToDate(s);
      break;
    case kDigits:
      value = NumberOf(s);
      break;
    case kText: {
      std::string text = RTrim(s);
      // The empty replacement deletes the characters, so "AB", a tab and "C" come back as "ABC".
      // The class copy returns them as stored.
      if (copy_ == Copy::kModule) vb_io_stripControlChars(text, "");
      value = Variant(std::move(text));
      break;
    }
    default:
      break;
  }
}

void Layer::SetField(Field field, const FieldInfo& fi, const Variant& value) {
  CheckFieldInfo(fi);
  std::string s;
  switch (fi.Type) {
    case kDate: s = DateToBinary(value); break;
    case kDigits: s = Digits(field, fi, value); break;
    case kText: s = CStr(value); break;
    default: break;
  }
  // The conversion above comes before the slot check and the write, so a value that cannot be
  // converted leaves the buffer unchanged.
  CheckSlot(fi.File);
  Write(fi, fi.Offset, s, kFieldWorkArea);
}

void Layer::GetArray(const FieldInfo& fi, SafeArray& values) {
  if (fi.Count <= 0) RaiseError(kErrSubscriptRange);
  // The result always starts at index 0, whatever bounds the caller's array had; the old array is
  // replaced, not filled.
  values = SafeArray::Vector(0, fi.Count - 1);
  CheckSlot(fi.File);
  for (int i = 0; i < fi.Count; ++i) {
    // Occurrences have no separator: with Offset 100 and Length 8, occurrence 2 starts at 116.
    std::string_view s = Slice(fi, fi.Offset + i * fi.Length);
    // Only digits are told apart here. Occurrences of any other type, dates included, come back as
    // right-trimmed text.
    values.at({i}) = fi.Type == kDigits ? NumberOf(s) : Variant(RTrim(s));
  }
}

void Layer::SetArray(Field field, const FieldInfo& fi, const SafeArray& values) {
  // Every occurrence is converted before any is written, so a refused value changes nothing.
  std::vector<std::string> texts;
  for (int i = 0; i < fi.Count; ++i) {
    // The array is read at indexes 0 to Count - 1; elements beyond that are ignored.
    const Variant& v = values.at({i});
    texts.push_back(fi.Type == kDigits ? Digits(field, fi, v) : CStr(v));
  }
  if (fi.Count > 0) CheckSlot(fi.File);
  for (int i = 0; i < fi.Count; ++i) Write(fi, fi.Offset + i * fi.Length, texts[i], kArrayWorkArea);
}

void Layer::vb_io_getfield(Field field, Variant& value) {
  if (copy_ == Copy::kModule) return GetField(fieldInfo(field), value);
  try {
    GetField(fieldInfo(field), value);
  } catch (const ComError& e) {
    // value is assigned only after a successful conversion, so on this path it is unchanged. A
    // later success does not reset the code or text, so a caller that tests ErrorCode has to clear
    // it beforehand.
    ErrorCode_ = kGetFieldFailed;
    ErrorText_ = "Internal error in vb_io_getfield - " + e.description();
  }
}

void Layer::vb_io_setfield(Field field, const Variant& value) {
  const FieldInfo& fi = fieldInfo(field);
  try {
    SetField(field, fi, value);
    // Only this field's mark is taken off. If two fields of the slot were refused and one is then
    // set properly, Run still refuses the next call that uses the buffer.
    failed_fields_[fi.File].erase(field);
  } catch (const ComError& e) {
    // The error may be CheckSlot's own, in which case there is no set for this slot to index. The
    // mark is made before the module copy rethrows, so both copies block the stale field.
    if (fi.File >= 0 && fi.File < slots()) failed_fields_[fi.File].insert(field);
    if (copy_ == Copy::kModule) throw;
    ErrorCode_ = kSetFieldFailed;
    ErrorText_ = "Internal error in vb_io_setfield - " + e.description();
  }
}

void Layer::vb_io_getarray(Field field, SafeArray& values) {
  const FieldInfo& fi = fieldInfo(field);
  if (copy_ == Copy::kModule) return GetArray(fi, values);
  if (fi.Count <= 0) return;  // the class copy passes over a descriptor with no occurrences
  try {
    GetArray(fi, values);
  } catch (const ComError& e) {
    ErrorCode_ = kGetArrayFailed;
    ErrorText_ = "Internal error in vb_io_getarray - " + e.description();
  }
}

void Layer::vb_io_setarray(Field field, const SafeArray& values) {
  // Stands outside the try block, so a call on the wrong copy raises to the caller and is not
  // turned into ErrorCode_.
  Require(Copy::kClass);
  const FieldInfo& fi = fieldInfo(field);
  try {
    SetArray(field, fi, values);
    // With no occurrences SetArray returns without checking the slot, so the slot must not be used
    // as an index here.
    if (fi.Count > 0) failed_fields_[fi.File].erase(field);
  } catch (const ComError& e) {
    if (fi.File >= 0 && fi.File < slots()) failed_fields_[fi.File].insert(field);
    ErrorCode_ = kSetArrayFailed;
    ErrorText_ = "Internal error in vb_io_setarray - " + e.description();
  }
}

Variant Layer::vb_io_bin2date(std::string_view text) const { return BinaryToDate(text); }

std::string Layer::vb_io_date2bin(const Variant& value) const { return DateToBinary(value); }

Variant Layer::vb_io_txt2date(Field field, std::string_view text) {
  Require(Copy::kClass);
  const FieldInfo& fi = fieldInfo(field);
  // Text that is not a number, and below a date that cannot be formed, both come back as a single
  // blank, so callers must be ready for a text Variant.
  if (!IsNumeric(Variant(std::string(text)))) return Variant(" ");
  // Mid counts from 1: "991231" splits into 99, 12 and 31.
  auto part = [&](int start) { return static_cast<int64_t>(Val(Mid(text, start, 2))); };
  int64_t yy = part(1), mm = part(3), dd = part(5);
  int64_t year = yy;
  const FieldInfo& file_date = fieldInfo(Field::FILE_374_6_ext);
  // With DateFlag set, "250314" becomes the year 2025. A year of 80 or more stays two digits and
  // goes to DateFromParts that way; it cannot meet the limit of 60 in the branch below either.
  if (yy < 80 && fi.DateFlag) {
    year = yy + 2000;
  } else if (fi.File == file_date.File && fi.Offset == file_date.Offset) {
    Variant kind;
    // The answer depends on the record now in the buffer, so that record must be loaded first.
    // With "003" there, "450101" keeps year 45; with "001" it becomes 2045. A failed read leaves k
    // empty, which counts as neither code.
    vb_io_getfield(Field::FILE_20_3, kind);
    std::string k = kind.isString() ? kind.str() : "";
    if (k != "003" && k != "005" && yy <= 60) year = yy + 2000;
  }
  std::optional<Date> d = DateFromParts(year, mm, dd);
  return d ? Variant(*d) : Variant(" ");
}

void Layer::vb_io_stripControlChars(std::string& text, std::string_view replacement) {
  // Without the cast, a platform with signed char would see bytes from 128 up as negative and
  // treat accented letters as control characters.
  auto is_control = [](char c) { return static_cast<unsigned char>(c) <= kLastControlChar; };
  // Text with nothing to replace is left alone, which saves the 32 passes below, each of which
  // builds a new string.
  if (std::none_of(text.begin(), text.end(), is_control)) return;
  for (int k = 0; k <= kLastControlChar; ++k) {
    text = Replace(text, std::string(1, static_cast<char>(k)), replacement);
  }
}

Variant Layer::vb_io_getErrorText() const {
  Require(Copy::kClass);
  return Variant(Trim(ErrorText_));
}

}  // namespace nw::recordfiles
