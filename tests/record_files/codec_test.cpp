// The field codec on record buffers: each type, repeats, dates, refusals, and the differences
// between the module codec and the class codec. No store is needed.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "automation/dates.h"
#include "calvexinary/error.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "record_files/binary_date.h"
#include "record_files/layer.h"

namespace nw::recordfiles {
namespace {

// Checks the conversion between four-byte dates and Variant dates, then runs the field calls on a
// module layer and a class layer to compare their results. For reads, raw bytes are poked into a
// slot's buffer and fetched through the layer; for writes, the layer stores a value and the buffer
// is peeked, so neither direction has to vouch for the other. The fixture builds the file table
// and descriptors and clears the records before each fixture test, and offsets and lengths are
// then taken from the descriptors or given as numbers. Failures differ by copy: the module layer
// throws ComError, while the class layer keeps an error code and text.
std::string Bytes4(int a, int b, int c, int d) {
  // The braced list makes a string of exactly four characters, so zero bytes stay in it; a C
  // string would end at the first one.
  return std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

Variant D(int y, int m, int d) { return Variant(MakeDate(y, m, d)); }

// Puts raw bytes into a slot's buffer at an offset.
void Poke(Layer& layer, int16_t slot, int offset, std::string_view bytes) {
  // Copies just the given bytes, with no terminator, padding or bounds check. The caller keeps
  // offset plus size within the buffer, and whatever lay beyond the bytes remains.
  std::memcpy(layer.block(slot).Buffer + offset, bytes.data(), bytes.size());
}

std::string Peek(Layer& layer, int16_t slot, int offset, int length) {
  // The explicit length keeps NULs and trailing blanks. The result is a copy, so a snapshot taken
  // before a call can be compared with the buffer after it.
  return std::string(layer.block(slot).Buffer + offset, static_cast<size_t>(length));
}

// Both copies live side by side so one case can run on each. GoogleTest builds a new fixture per
// test, so records and errors do not carry over between tests, though they do between the cases of
// one loop.
class CodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Layer* l : {&mod_, &cls_}) {
      l->vb_io_initFileTable();
      l->vb_io_initFieldInfo();
      // Clearing turns the NULs of a new layer's buffers into blanks, which the padding and
      // neighbour checks count on.
      for (int16_t s = 0; s < l->slots(); ++s) l->vb_io_clearRecord(s);
    }
  }
  Layer& Of(Copy c) { return c == Copy::kModule ? mod_ : cls_; }

  Layer mod_{Copy::kModule};
  Layer cls_{Copy::kClass};
};

TEST(BinaryDateTest, Decode) {
  struct Case {
    std::string bytes;
    Variant expected;
  };
  // The year is the digits of the first two bytes joined as text: 20 and 7 give 2007. Out-of-range
  // months and days carry over: for four blanks, month 32 of 3232 is August 3234, and day 32 of
  // that is 1 September. A result outside the date range gives a single blank instead.
  const std::vector<Case> cases = {
      {Bytes4(20, 7, 3, 9), D(2007, 3, 9)},
      {Bytes4(20, 7, 2, 30), D(2007, 3, 2)},     // day carried into March
      {Bytes4(20, 7, 13, 1), D(2008, 1, 1)},     // month 13
      {Bytes4(20, 7, 3, 0), D(2007, 2, 28)},     // day 0
      {Bytes4(20, 8, 0, 1), D(2007, 12, 1)},     // month 0
      {"    ", D(3234, 9, 1)},                   // a cleared record: year 3232, month 32, day 32
      {std::string(4, '\0'), Variant(" ")},      // no date
      {std::string(4, '\0') + "xy", Variant(" ")},
      {Bytes4(0, 100, 1, 1), D(100, 1, 1)},      // digits 00100
      {Bytes4(0, 99, 12, 31), D(1999, 12, 31)},  // two-digit year window
      {Bytes4(0, 5, 6, 7), D(2005, 6, 7)},
      {Bytes4(99, 99, 12, 31), D(9999, 12, 31)},
      {Bytes4(99, 99, 12, 32), Variant(" ")},    // past 9999
      {Bytes4(200, 5, 1, 1), Variant(" ")},      // year 20005
      {std::string("\x14\x07\x03"), Variant(" ")},  // too short
  };
  // The bytes are printed in escaped form, since most cases hold unprintable characters.
  for (const Case& c : cases) {
    EXPECT_EQ(BinaryToDate(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
  }
  // Year digits beyond 32767 overflow and reach the caller.
  try {
    // Joined as text, the year digits are 255255, which is beyond 32767. Adding 255 * 100 + 255
    // would give 25755 and no overflow, so this case also pins how the year is formed.
    BinaryToDate(Bytes4(255, 255, 1, 1));
    FAIL() << "no overflow";
  } catch (const ComError& e) {
    EXPECT_EQ(e.number(), kErrOverflow);
  }
}

TEST(BinaryDateTest, Encode) {
  struct Case {
    Variant value;
    std::string bytes;
  };
  Date with_time = MakeDate(2007, 3, 9, 13, 45, 0);
  // The time of day is dropped, and text is taken when it reads as a date. Everything else becomes
  // four zero bytes, even the int32_t 39150, which is the day number of 2007-03-09 counted from
  // 1899-12-30: a plain number is not taken for a date.
  const std::vector<Case> cases = {
      {D(2007, 3, 9), Bytes4(20, 7, 3, 9)},
      {Variant(with_time), Bytes4(20, 7, 3, 9)},
      {D(100, 1, 1), Bytes4(1, 0, 1, 1)},
      {D(9999, 12, 31), Bytes4(99, 99, 12, 31)},
      {Variant("2007-03-09"), Bytes4(20, 7, 3, 9)},
      {Variant(""), std::string(4, '\0')},
      {Variant("not a date"), std::string(4, '\0')},
      {Variant(), std::string(4, '\0')},
      {Variant::Null(), std::string(4, '\0')},
      {Variant(int32_t{39150}), std::string(4, '\0')},
      {Variant(true), std::string(4, '\0')},
  };
  for (const Case& c : cases) EXPECT_EQ(DateToBinary(c.value), c.bytes) << c.value.typeName();
  // Round trip over a spread of dates.
  for (int y : {100, 1755, 1899, 1900, 1999, 2000, 2029, 2030, 9999}) {
    for (int m : {1, 2, 12}) {
      // Day 31 exists in months 1 and 12, and 28 February in every year, so no day carries over
      // and the decoded date must equal the one encoded.
      Variant d = D(y, m, m == 2 ? 28 : 31);
      EXPECT_EQ(BinaryToDate(DateToBinary(d)), d) << y << "-" << m;
    }
  }
}

TEST_F(CodecTest, GetField) {
  struct Case {
    const char* name;
    Field field;
    std::string bytes;  // placed at the field's offset
    Variant module;
    Variant cls;
  };
  const std::string nul4(4, '\0');
  // The module trims trailing blanks first and strips control characters second. "AB\x01  " is
  // trimmed to "AB\x01" and stripped to "AB", while "AB  \x01" has no trailing blank to trim and
  // keeps both blanks as "AB  ". The class copy trims only. Digits that are blank or not numeric
  // read as zero, expected as int16_t, where real numbers are expected as int32_t.
  const std::vector<Case> cases = {
      {"text trimmed", Field::FACT_0_20, "AB   ", Variant("AB"), Variant("AB")},
      {"leading blanks kept", Field::FACT_0_20, "  AB", Variant("  AB"), Variant("  AB")},
      {"control char at end", Field::FACT_0_20, "AB\x01  ", Variant("AB"), Variant("AB\x01")},
      {"control char after blanks", Field::FACT_0_20, "AB  \x01", Variant("AB  "), Variant("AB  \x01")},
      {"NULs removed by the module", Field::DB_0_10, std::string("A\0B", 3), Variant("AB"),
       Variant(std::string("A\0B", 3))},
      {"8-bit text kept", Field::FACT_0_20, "Caf\xE9", Variant("Caf\xE9"), Variant("Caf\xE9")},
      {"digits", Field::CONF_378_6, "000042", Variant(int32_t{42}), Variant(int32_t{42})},
      {"digits with blanks", Field::CONF_378_6, "  42  ", Variant(int32_t{42}), Variant(int32_t{42})},
      {"negative digits", Field::CONF_378_6, "-00005", Variant(int32_t{-5}), Variant(int32_t{-5})},
      {"blank digits", Field::CONF_378_6, "      ", Variant(int16_t{0}), Variant(int16_t{0})},
      {"not numeric", Field::FACT_20_4, "12a4", Variant(int16_t{0}), Variant(int16_t{0})},
      {"never written", Field::FACT_20_4, nul4, Variant(int16_t{0}), Variant(int16_t{0})},
      {"date", Field::FACT_24_4, Bytes4(20, 7, 3, 9), D(2007, 3, 9), D(2007, 3, 9)},
      {"no date", Field::FACT_24_4, nul4, Variant(" "), Variant(" ")},
      {"long date field", Field::AUD_26_6, Bytes4(20, 7, 3, 9) + "  ", D(2007, 3, 9), D(2007, 3, 9)},
  };
  for (const Case& c : cases) {
    for (Copy copy : {Copy::kModule, Copy::kClass}) {
      Layer& l = Of(copy);
      const FieldInfo& fi = l.fieldInfo(c.field);
      // Clear before poking: a case may be shorter than its field, and the rest must be blanks and
      // not bytes of the case before.
      l.vb_io_clearRecord(fi.File);
      Poke(l, fi.File, fi.Offset, c.bytes);
      // A marker no case expects, so a call that leaves its output alone fails the comparison.
      Variant got("unchanged");
      l.vb_io_getfield(c.field, got);
      EXPECT_EQ(got, copy == Copy::kModule ? c.module : c.cls)
          << c.name << (copy == Copy::kModule ? " (module)" : " (class)") << " got " << got.typeName();
    }
  }
  // Non-numeric digits and missing dates are ordinary results in the class copy, not recorded
  // errors.
  EXPECT_EQ(cls_.ErrorCode(), 0);
}

TEST_F(CodecTest, SetField) {
  struct Case {
    const char* name;
    Field field;
    Variant value;
    std::string stored;  // the field's bytes afterwards
  };
  // Text is left-aligned, then cut or padded with blanks; digits are right-aligned and padded with
  // zeros. 12.5 is stored as 0013, so halves do not go to the even neighbour, which would be 0012.
  // A date takes four bytes, and a longer date field is filled up with blanks.
  const std::vector<Case> cases = {
      {"text padded", Field::DEPT_0_4, Variant("ab"), "ab  "},
      {"text cut", Field::DEPT_0_4, Variant("abcdef"), "abcd"},
      {"number as text", Field::DEPT_0_4, Variant(int16_t{12}), "12  "},
      {"empty text", Field::DEPT_0_4, Variant(), "    "},
      {"digits padded", Field::FACT_20_4, Variant(int16_t{7}), "0007"},
      {"digits zero", Field::FACT_20_4, Variant(int16_t{0}), "0000"},
      {"Long digits padded", Field::DOCS_24_8, Variant(int32_t{1234}), "00001234"},
      {"digits from text", Field::FACT_20_4, Variant(" 42 "), "0042"},
      {"digits exactly full", Field::FACT_20_4, Variant(int32_t{9999}), "9999"},
      {"digits rounded", Field::FACT_20_4, Variant(12.5), "0013"},
      {"date", Field::FACT_24_4, D(2007, 3, 9), Bytes4(20, 7, 3, 9)},
      {"date from text", Field::FACT_24_4, Variant("2007-03-09"), Bytes4(20, 7, 3, 9)},
      {"empty date", Field::FACT_24_4, Variant(""), std::string(4, '\0')},
      {"Empty date", Field::FACT_24_4, Variant(), std::string(4, '\0')},
      {"long date field", Field::AUD_26_6, D(2007, 3, 9), Bytes4(20, 7, 3, 9) + "  "},
  };
  for (const Case& c : cases) {
    for (Copy copy : {Copy::kModule, Copy::kClass}) {
      Layer& l = Of(copy);
      const FieldInfo& fi = l.fieldInfo(c.field);
      // The record starts as blanks, so a value that spills over either end of its field shows up
      // in the neighbour checks.
      l.vb_io_clearRecord(fi.File);
      l.vb_io_setfield(c.field, c.value);
      EXPECT_EQ(Peek(l, fi.File, fi.Offset, fi.Length), c.stored) << c.name;
      // Neighbours untouched.
      EXPECT_EQ(Peek(l, fi.File, fi.Offset + fi.Length, 1), " ") << c.name;
      // A field at offset 0, such as DEPT_0_4, has no byte before it to look at.
      if (fi.Offset > 0) {
        EXPECT_EQ(Peek(l, fi.File, fi.Offset - 1, 1), " ") << c.name;
      }
    }
  }
  EXPECT_EQ(cls_.ErrorCode(), 0);
}

// A value the field cannot take: the module codec raises, the class codec records the failure;
// either way the record keeps what it held.
TEST_F(CodecTest, RefusedValues) {
  struct Case {
    const char* name;
    Field field;
    Variant value;
    int32_t error;
    const char* description;
    // Written at the end of each case to lift the refusal, so the next case starts without one
    // pending.
    Variant accepted;  // a value the field takes
  };
  // FACT_20_4 holds four characters: 12345 needs five, and -5 padded to 0005 plus its sign needs
  // five as well. Null is refused for text and digits alike, whereas an Empty Variant is stored as
  // blanks in a text field.
  const std::vector<Case> cases = {
      {"number too long", Field::FACT_20_4, Variant(int32_t{12345}), kErrOverflow, "Overflow", Variant(int16_t{2})},
      // The sign comes on top of the zero-padded digits, so no negative number fits.
      {"negative number", Field::FACT_20_4, Variant(int16_t{-5}), kErrOverflow, "Overflow", Variant(int16_t{5})},
      {"numeric text too long", Field::FACT_20_4, Variant("123456"), kErrOverflow, "Overflow", Variant("1234")},
      {"huge number", Field::DOCS_24_8, Variant(1e20), kErrOverflow, "Overflow", Variant(1e7)},
      {"Null text", Field::FACT_0_20, Variant::Null(), kErrInvalidUseOfNull, "Invalid use of Null", Variant("")},
      {"Null digits", Field::FACT_20_4, Variant::Null(), kErrInvalidUseOfNull, "Invalid use of Null",
       Variant(int16_t{0})},
  };
  for (const Case& c : cases) {
    const FieldInfo& fi = mod_.fieldInfo(c.field);
    // Twenty characters, enough for the longest field used here; each case takes as many as its
    // field holds. None of the values would leave this content behind if it were written.
    const std::string before = "98765432109876543210";
    // Module: raised, nothing written, and a too-long number traced without its digits.
    {
      // A new capture for each case, so the count of one line below covers this single call.
      host::TraceCapture trace;
      Poke(mod_, fi.File, fi.Offset, before.substr(0, static_cast<size_t>(fi.Length)));
      try {
        mod_.vb_io_setfield(c.field, c.value);
        ADD_FAILURE() << c.name << ": not raised";
      } catch (const ComError& e) {
        EXPECT_EQ(e.number(), c.error) << c.name;
      }
      EXPECT_EQ(Peek(mod_, fi.File, fi.Offset, fi.Length), before.substr(0, static_cast<size_t>(fi.Length)));
      if (c.error == kErrOverflow) {
        ASSERT_EQ(trace.lines().size(), 1u) << c.name;
        // The trace line must name the field by its table row, so the refused write can be found
        // without showing the value.
        EXPECT_NE(trace.lines()[0].find(Row(c.field).name), std::string::npos);
        // "12345" is also the start of "123456", so this one search covers both the number and the
        // numeric text that are too long.
        EXPECT_EQ(trace.lines()[0].find("12345"), std::string::npos);
      }
    }
    // Class: ErrorCode and ErrorText, nothing written, no exception.
    Poke(cls_, fi.File, fi.Offset, before.substr(0, static_cast<size_t>(fi.Length)));
    EXPECT_NO_THROW(cls_.vb_io_setfield(c.field, c.value));
    EXPECT_EQ(cls_.ErrorCode(), kSetFieldFailed) << c.name;
    // The text is a fixed prefix naming the call, followed by the description the failure carries,
    // for example "Internal error in vb_io_setfield - Overflow".
    EXPECT_EQ(cls_.ErrorText(), std::string("Internal error in vb_io_setfield - ") + c.description);
    EXPECT_EQ(cls_.vb_io_getErrorText(), Variant(std::string("Internal error in vb_io_setfield - ") + c.description));
    EXPECT_EQ(Peek(cls_, fi.File, fi.Offset, fi.Length), before.substr(0, static_cast<size_t>(fi.Length)));
    // The refusal stands until that field takes a value: a keyed call in between is refused,
    // one after an accepted write goes on (here to a file that is not open).
    cls_.vb_io_setfield(c.field, c.value);
    cls_.vb_io_read(fi.File, 0, 0);
    EXPECT_EQ(cls_.vb_io_erc(), kFieldNotSet) << c.name;
    // The refusal is renewed so that the accepted write on the next line, and not the keyed call
    // just made, is what lifts it.
    cls_.vb_io_setfield(c.field, c.value);
    cls_.vb_io_setfield(c.field, c.accepted);
    cls_.vb_io_read(fi.File, 0, 0);
    EXPECT_NE(cls_.vb_io_erc(), kFieldNotSet) << c.name;
  }
}

TEST_F(CodecTest, OverflowOnRead) {
  // The largest value eight digits can hold still fits an int32_t, so this field cannot overflow
  // when read.
  Poke(mod_, kDOCS, 24, "99999999");
  Variant v;
  mod_.vb_io_getfield(Field::DOCS_24_8, v);
  EXPECT_EQ(v, Variant(int32_t{99999999}));
  // A date field with year digits beyond 32767.
  Poke(mod_, kFACT, 24, Bytes4(255, 255, 1, 1));
  Poke(cls_, kFACT, 24, Bytes4(255, 255, 1, 1));
  EXPECT_THROW(mod_.vb_io_getfield(Field::FACT_24_4, v), ComError);
  // The reads above used v, so it gets a known value again to show that the failed class read
  // leaves the caller's variable alone.
  v = Variant("kept");
  cls_.vb_io_getfield(Field::FACT_24_4, v);
  EXPECT_EQ(v, Variant("kept"));
  EXPECT_EQ(cls_.ErrorCode(), kGetFieldFailed);
  EXPECT_EQ(cls_.ErrorText(), "Internal error in vb_io_getfield - Overflow");
}

TEST_F(CodecTest, Arrays) {
  // CAL: twelve months of 40 day-status characters.
  for (int m = 0; m < 12; ++m) {
    std::string month(40, ' ');
    // Month m starts with m + 1 letters: month 2, at offset 2 + 40 * 2 = 82, is WWW and 37 blanks.
    // Each length is different, so a wrong offset or order shows in the result.
    month.replace(0, static_cast<size_t>(m + 1), std::string(static_cast<size_t>(m + 1), 'W'));
    Poke(mod_, kCAL, 2 + 40 * m, month);
    Poke(cls_, kCAL, 2 + 40 * m, month);
  }
  for (Layer* l : {&mod_, &cls_}) {
    SafeArray months;
    // The array goes in without bounds; the call itself sizes it to 0 through 11, one element per
    // occurrence.
    l->vb_io_getarray(Field::CAL_2_40x12, months);
    ASSERT_EQ(months.lbound(), 0);
    ASSERT_EQ(months.ubound(), 11);
    for (int m = 0; m < 12; ++m) EXPECT_EQ(months.at({m}), Variant(std::string(static_cast<size_t>(m + 1), 'W')));
  }
  // Digits occurrences are numbers; a date occurrence is raw text (no decoding), control
  // characters kept even in the module copy.
  Poke(mod_, kKWTH, 63, "000001000002      00000x");
  SafeArray numbers;
  mod_.vb_io_getarray(Field::KWTH_63_6x15, numbers);
  ASSERT_EQ(numbers.ubound(), 14);
  EXPECT_EQ(numbers.at({0}), Variant(int32_t{1}));
  EXPECT_EQ(numbers.at({1}), Variant(int32_t{2}));
  EXPECT_EQ(numbers.at({2}), Variant(int16_t{0}));
  EXPECT_EQ(numbers.at({3}), Variant(int16_t{0}));
  // Trailing blanks are still trimmed from the 12-character occurrence. Only the stripping of
  // control characters, which the module does for a single text field, is absent here.
  Poke(mod_, kCONF, 443, "one\x01");
  SafeArray words;
  mod_.vb_io_getarray(Field::CONF_443_12x30, words);
  EXPECT_EQ(words.at({0}), Variant("one\x01"));

  // setarray (class only) writes every occurrence; a refused value writes none.
  SafeArray in = SafeArray::Vector(0, 29);
  for (int i = 0; i < 30; ++i) in.at({i}) = Variant("w" + std::to_string(i));
  cls_.vb_io_setarray(Field::CONF_443_12x30, in);
  EXPECT_EQ(Peek(cls_, kCONF, 443, 24), "w0          w1          ");
  // Occurrence i starts at 443 + 12 * i, so the last of the thirty starts at 791.
  EXPECT_EQ(Peek(cls_, kCONF, 443 + 12 * 29, 12), "w29         ");
  SafeArray out;
  cls_.vb_io_getarray(Field::CONF_443_12x30, out);
  EXPECT_EQ(out, in);
  EXPECT_EQ(cls_.ErrorCode(), 0);

  SafeArray nums = SafeArray::Vector(0, 14);
  for (int i = 0; i < 15; ++i) nums.at({i}) = Variant(int32_t{i});
  // Seven digits for a six-character occurrence, placed in the middle: elements 0 to 6 are valid,
  // so unchanged bytes show that nothing is stored until every element has been converted.
  nums.at({7}) = Variant(int32_t{1234567});
  // 90 bytes are the whole field, 15 occurrences of 6.
  const std::string before = Peek(cls_, kKWTH, 63, 90);
  cls_.vb_io_setarray(Field::KWTH_63_6x15, nums);
  EXPECT_EQ(cls_.ErrorCode(), kSetArrayFailed);
  EXPECT_EQ(cls_.ErrorText(), "Internal error in vb_io_setarray - Overflow");
  EXPECT_EQ(Peek(cls_, kKWTH, 63, 90), before);
  // Too few values: subscript error, nothing written.
  cls_.vb_io_setarray(Field::KWTH_63_6x15, SafeArray::Vector(0, 3));
  EXPECT_EQ(cls_.ErrorText(), "Internal error in vb_io_setarray - Subscript out of range");
  EXPECT_EQ(Peek(cls_, kKWTH, 63, 90), before);

  // The module copy raises for this call even though the same array was accepted by the class
  // copy.
  EXPECT_THROW(mod_.vb_io_setarray(Field::CONF_443_12x30, in), ComError);
}

// A descriptor that is not set up: reported on every use, reads and writes nothing.
TEST_F(CodecTest, DescriptorNotSetUp) {
  // These layers skip the fixture's setup, so their descriptors are still zero and their buffers
  // still hold NULs.
  Layer fresh_mod(Copy::kModule);
  Layer fresh_cls(Copy::kClass);
  {
    host::EventLogCapture log;
    Variant v("kept");
    fresh_mod.vb_io_getfield(Field::UID_0_30, v);
    fresh_mod.vb_io_getfield(Field::UID_0_30, v);
    EXPECT_EQ(v, Variant("kept"));
    fresh_mod.vb_io_setfield(Field::UID_0_30, Variant("x"));
    std::vector<host::EventEntry> entries = log.entries();
    // Two reads and one write make three entries: a repeated use of the same field is logged
    // again.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Field infomation structure not initialised");
    // Slot 0 keeps its NULs: the write wrote nothing.
    EXPECT_EQ(Peek(fresh_mod, 0, 0, 4), std::string(4, '\0'));
    SafeArray a = SafeArray::Vector(0, 1);
    try {
      // Arrays differ from single fields in the module copy: the call raises a subscript error
      // instead of logging and returning.
      fresh_mod.vb_io_getarray(Field::CAL_2_40x12, a);
      ADD_FAILURE() << "no error";
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), kErrSubscriptRange);
    }
  }
  Variant v("kept");
  EXPECT_EQ(fresh_cls.FieldErrorText(), "");
  fresh_cls.vb_io_getfield(Field::UID_0_30, v);
  EXPECT_EQ(v, Variant("kept"));
  EXPECT_EQ(fresh_cls.FieldErrorText(), "Field information structure not initialised");
  // The class copy reports a missing descriptor through FieldErrorText alone; ErrorCode stays 0,
  // so a caller that checks only the code does not notice it.
  EXPECT_EQ(fresh_cls.ErrorCode(), 0);
  SafeArray a = SafeArray::Vector(0, 1);
  a.at({0}) = Variant("x");
  fresh_cls.vb_io_getarray(Field::CAL_2_40x12, a);
  // The caller's array keeps its element, so it was neither resized nor emptied.
  EXPECT_EQ(a.at({0}), Variant("x"));
  EXPECT_EQ(fresh_cls.ErrorCode(), 0);

  // A module-only descriptor is not set up in the class copy, and the other way round.
  EXPECT_EQ(cls_.fieldInfo(Field::FILT_0_30).File, 0);
  EXPECT_EQ(mod_.fieldInfo(Field::UID_165_10).Length, 0);
  EXPECT_EQ(cls_.fieldInfo(Field::UID_165_10).Length, 10);
}

TEST_F(CodecTest, TextToDate) {
  // The FILE date descriptors used below are not part of vb_io_initFieldInfo, so this call has to
  // come first.
  cls_.vb_io_initFileDateFields();
  struct Case {
    Field field;
    const char* file_kind;  // FILE 20/3
    const char* text;
    Variant expected;
  };
  // The text is yymmdd, and the field decides the century. For FILE_374_6_ext the kind matters
  // too: year 55 is 2055 for kind 001 but 1955 for 003, while 65 with 001 is 1965. In 071332,
  // month 13 of 2007 is January 2008 and day 32 of that is 1 February.
  const std::vector<Case> cases = {
      {Field::FACT_24_4, "", "070309", D(2007, 3, 9)},       // DateFlag: yy < 80 is 20yy
      {Field::FACT_24_4, "", "850309", D(1985, 3, 9)},
      {Field::FACT_28_4, "", "450309", D(1945, 3, 9)},       // window
      {Field::FACT_28_4, "", "250309", D(2025, 3, 9)},
      {Field::FILE_374_6_ext, "001", "550101", D(2055, 1, 1)},
      {Field::FILE_374_6_ext, "003", "550101", D(1955, 1, 1)},
      {Field::FILE_374_6_ext, "001", "650101", D(1965, 1, 1)},
      {Field::FACT_24_4, "", "07a309", Variant(" ")},
      {Field::FACT_24_4, "", "", Variant(" ")},
      {Field::FACT_28_4, "", "071332", D(2008, 2, 1)},       // carried over
  };
  for (const Case& c : cases) {
    // Set before converting, because the conversion reads the kind from the current FILE record.
    cls_.vb_io_setfield(Field::FILE_20_3, Variant(c.file_kind));
    EXPECT_EQ(cls_.vb_io_txt2date(c.field, c.text), c.expected) << c.text;
  }
  EXPECT_THROW(mod_.vb_io_txt2date(Field::FACT_24_4, "070309"), ComError);
}

TEST(StripControlCharsTest, Replaces) {
  struct Case {
    std::string in, replacement, out;
  };
  // Characters below 0x20 are replaced; the blank, 0x7f and the 8-bit characters stay. The second
  // literal is split because the escape \x1f would otherwise take the following c as another hex
  // digit. In the fourth case the replacement is itself a control character and is not replaced
  // again.
  const std::vector<Case> cases = {
      {"plain", "", "plain"},
      {std::string("a\0b\x1f" "c\x20" "d", 7), "", "abc d"},
      {"a\tb\nc", "_", "a_b_c"},
      {"\x01\x02", "\x02", "\x02\x02"},
      {"\x7f\x80\xff", "", "\x7f\x80\xff"},
  };
  for (const Case& c : cases) {
    // The call changes its argument in place, so it works on a copy of the constant case.
    std::string t = c.in;
    Layer::vb_io_stripControlChars(t, c.replacement);
    EXPECT_EQ(t, c.out);
  }
}

}  // namespace
}  // namespace nw::recordfiles
