/*
 * Pins down the exact text of the string helpers, of the SQL literal builders in both dialects,
 * and of the same helpers reached by name through BusLogic::Invoke. The free functions are called
 * directly, mostly from tables of input and expected output. The Invoke tests that depend on an
 * engine first write a setup record for 'S' or 'O' into a ComponentFolder and then create the
 * BusLogic that answers for it. Arguments are handed to Invoke in a named vector, because a call
 * can write a padded text back into it. Failures are compared by error number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "automation/base64.h"
#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/literals.h"
#include "data_access/component_folder.h"
#include "platform/host/trace.h"
#include "support/temp_dir.h"
#include "support/error_number.h"

namespace nw {
namespace {

using test::ErrorNumberOf;

using sql::Dialect;

// SQLQuote doubles quotes but adds no enclosing ones, so two quotes become four and the caller
// still has to supply the outer pair. An empty Variant gives an empty text, while Null raises an
// error.
TEST(TextHelpers, QuotePadAndLikeText) {
  EXPECT_EQ(SQLQuote(Variant("O'Brien")), "O''Brien");
  EXPECT_EQ(SQLQuote(Variant("''")), "''''");
  EXPECT_EQ(SQLQuote(Variant("plain")), "plain");
  EXPECT_EQ(SQLQuote(Variant()), "");
  EXPECT_EQ(SQLQuote(Variant(int32_t{42})), "42");
  EXPECT_EQ(ErrorNumberOf([] { SQLQuote(Variant::Null()); }), kErrInvalidUseOfNull);

  // Padding only lengthens: width 5 adds three blanks to "AB", while widths 1 and -3 leave it
  // whole instead of cutting it or failing.
  EXPECT_EQ(PadRight("AB", 5), "AB   ");
  EXPECT_EQ(PadRight("AB", 2), "AB");
  EXPECT_EQ(PadRight("AB", 1), "AB");
  EXPECT_EQ(PadRight("AB", -3), "AB");

  // Quotes are doubled and each * becomes the LIKE wildcard %, in the one pass a caller needs
  // before putting the text between quotes.
  EXPECT_EQ(PrepareLikeText("O'B*n*"), "O''B%n%");
}

TEST(TextHelpers, ComparisonsAndNulCutting) {
  struct SameCase {
    Variant a, b, expected;
  };
  // Trailing blanks and letter case are ignored, but a leading blank or a trailing tab makes the
  // texts differ. A number is compared by its text, so 5 equals "5 ". Null on either side answers
  // Null, not False, which is why the expected value is a Variant and not a bool.
  const SameCase same[] = {
      {Variant("abc  "), Variant("ABC"), Variant(true)},
      {Variant(" abc"), Variant("abc"), Variant(false)},
      {Variant("abc\t"), Variant("abc"), Variant(false)},
      {Variant("\xE9t\xE9"), Variant("\xC9T\xC9 "), Variant(true)},  // accented letters fold too
      {Variant(int16_t{5}), Variant("5 "), Variant(true)},
      {Variant::Null(), Variant("x"), Variant::Null()},
      {Variant("x"), Variant::Null(), Variant::Null()},
  };
  for (const auto& c : same) EXPECT_EQ(IsSameText(c.a, c.b), c.expected) << c.a.typeName() << "/" << c.b.typeName();

  // Only the blank character counts as blank here: an empty text passes, a tab does not.
  EXPECT_TRUE(IsBlank("   "));
  EXPECT_TRUE(IsBlank(""));
  EXPECT_FALSE(IsBlank("\t"));
  EXPECT_FALSE(IsBlank(" a "));

  EXPECT_EQ(nullToString(Variant::Null()), "");
  EXPECT_EQ(nullToString(Variant()), "");
  EXPECT_EQ(nullToString(Variant(2.5)), "2.5");

  using namespace std::string_literals;
  // The s suffix keeps the NUL and what follows it; a plain literal would already end at "abc" and
  // leave nothing to cut. TrimAtNull also strips blanks at both ends, whereas CutAtNull keeps
  // them, as " abc " shows.
  EXPECT_EQ(TrimAtNull("abc\0xyz"s), "abc");
  EXPECT_EQ(TrimAtNull("  ab  "s), "ab");
  EXPECT_EQ(CutAtNull(Variant(" abc \0"s)), " abc ");
  EXPECT_EQ(CutAtNull(Variant("no nul")), "no nul");
  EXPECT_EQ(ErrorNumberOf([] { CutAtNull(Variant::Null()); }), kErrInvalidUseOfNull);
  // Trailing blanks go first and one NUL is appended, so four characters become three.
  EXPECT_EQ(ToCString("ab  "), "ab\0"s);
}

TEST(TextHelpers, HexAndBytes) {
  using namespace std::string_literals;
  // Every byte but the percent sign becomes two uppercase digits, which leaves a LIKE wildcard
  // usable inside the hex text.
  EXPECT_EQ(HexKeepingPercent("A%\t\xE9"), "41%09E9");
  // The two pieces join to 412509E9: here the percent sign is encoded as well, as 25.
  EXPECT_EQ(HexOfBytes("A%\t\xE9"), "41250" "9E9");
  EXPECT_EQ(HexOfBytes(""s + '\0'), "00");

  struct HexCase {
    const char* hex;
    std::string text;
  };
  // Digits are taken in pairs and either case is accepted. An odd last digit stands alone, so
  // "414" gives 41 and 04. A pair is read up to its first bad character: "4G" gives 4 and "G4"
  // gives 0, and neither raises an error. The split in "\x04" "A" stops the compiler from reading
  // A as part of the escape.
  const HexCase hex[] = {
      {"4142", "AB"}, {"414", "A\x04"}, {"4a6B", "Jk"}, {"4G41", "\x04" "A"}, {"G441", "\0A"s}, {"", ""}, {"E9", "\xE9"}};
  for (const auto& c : hex) EXPECT_EQ(HexToStr(c.hex), c.text) << c.hex;

  // Null gives an empty text here, unlike CutAtNull, which raises an error for it.
  EXPECT_EQ(BinaryToString(Variant::Null()), "");
  EXPECT_EQ(BinaryToString(Variant(Bytes{48, 48, 49})), "001");
  EXPECT_EQ(BinaryToString(Variant(Bytes{0xE9, 0})), "\xE9\0"s);
  // A text gives its UTF-16 units, low byte first; the euro sign is U+20AC.
  EXPECT_EQ(BinaryToString(Variant("A\x80")), "A\0\xAC\x20"s);
}

// The day name is dropped, each punctuation mark becomes a blank and the rest is put in capitals.
// "Wednesday, January 15, 2003" therefore keeps two blanks before the year, where the comma and
// its own blank stood. Text that reads as a date is formatted like one; other text goes through
// the same clean-up as it is.
TEST(TextHelpers, LongDateLosesDayNamesAndPunctuation) {
  struct Case {
    const char* pattern;
    Variant value;
    const char* expected;
  };
  const Case cases[] = {
      {"dddd, MMMM d, yyyy", Variant(MakeDate(2003, 1, 15)), "JANUARY 15  2003"},
      {"dddd, d MMMM yyyy", Variant(MakeDate(2003, 1, 18)), "18 JANUARY 2003"},
      {"ddd d.MM.yyyy", Variant(MakeDate(2003, 1, 19)), "19 01 2003"},
      {"dddd, MMMM d, yyyy", Variant("2003-01-15"), "JANUARY 15  2003"},
      {"dddd, MMMM d, yyyy", Variant("not a date."), "NOT A DATE"},
  };
  for (const auto& c : cases) {
    // Set inside the loop so that each row is formatted under its own pattern.
    test::ScopedEnv env("NW_LONG_DATE_FORMAT", c.pattern);
    EXPECT_EQ(FormatLongDate(c.value), c.expected) << c.pattern;
  }
  EXPECT_EQ(ErrorNumberOf([] { FormatLongDate(Variant::Null()); }), kErrInvalidUseOfNull);
}

TEST(DialectLiterals, FormsOfBothDialects) {
  Date d = MakeDate(2003, 1, 15);
  // Each row holds a builder, then its SQL Server text and its Oracle text, both ending in one
  // blank. For O'Brien, SQL Server doubles the quote, while Oracle gets the hex of the undoubled
  // bytes (27 is the quote). KeyLiteral encodes the percent sign and pads to the width, so "A%" at
  // 4 gives 41252020; at width 3 "ABCDE" is not cut.
  const std::pair<std::function<std::string(Dialect)>, std::pair<const char*, const char*>> cases[] = {
      {[](Dialect x) { return BinaryLiteral(x, "4142"); }, {"0x4142 ", "HEXTORAW('4142') "}},
      {[](Dialect x) { return HexTextLiteral(x, "4142%"); }, {"0x4142% ", "'4142%' "}},
      {[](Dialect x) { return StringLiteral(x, "O'Brien"); }, {"'O''Brien' ", "HEXTORAW('4F27427269656E') "}},
      {[&](Dialect x) { return DateLiteral(x, d); }, {"convert(datetime, '2003-01-15') ", "to_date('15-Jan-2003') "}},
      {[](Dialect x) { return KeyLiteral(x, "A%", 4); }, {"0x41252020 ", "HEXTORAW('41252020') "}},
      {[](Dialect x) { return KeyLiteral(x, "ABCDE", 3); }, {"0x4142434445 ", "HEXTORAW('4142434445') "}},
  };
  for (const auto& [make, expected] : cases) {
    EXPECT_EQ(make(Dialect::kSqlServer), expected.first);
    EXPECT_EQ(make(Dialect::kOracle), expected.second);
  }
  // Zero is SQL Server; 1 is not special among the others, since 5 is taken as Oracle too.
  EXPECT_EQ(DialectOf(0), Dialect::kSqlServer);
  EXPECT_EQ(DialectOf(1), Dialect::kOracle);
  EXPECT_EQ(DialectOf(5), Dialect::kOracle);
}

// The public helpers through the dispatch interface, on a component set up for each engine.
struct PublicCase {
  const char* method;
  std::vector<Variant> args;
  // The helpers that build no SQL, such as HexToStr, have the same text in both columns.
  const char* sql_server;
  const char* oracle;
  std::vector<Variant> args_after;  // empty: unchanged
};

TEST(PublicLiteralHelpers, AnswerTheEngineOfTheSetupRecord) {
  // A length argument pads the text before it is encoded, and the padded text is written back to
  // the caller: "AB" with 4 gives 41422020 and leaves "AB  " in the first argument. A length of 0
  // or a missing one changes nothing. ADOBinary keeps a percent sign as it is, so "A%" gives
  // 0x41%.
  const PublicCase cases[] = {
      {"ADOBinary", {Variant("AB")}, "0x4142 ", "HEXTORAW('4142') ", {}},
      {"ADOBinary", {Variant("AB"), Variant(int16_t{4})}, "0x41422020 ", "HEXTORAW('41422020') ",
       {Variant("AB  "), Variant(int16_t{4})}},
      {"ADOBinary", {Variant("AB"), Variant(int16_t{0})}, "0x4142 ", "HEXTORAW('4142') ", {}},
      {"ADOBinary", {Variant("AB"), Variant::Missing()}, "0x4142 ", "HEXTORAW('4142') ", {}},
      {"ADOBinary", {Variant("A%")}, "0x41% ", "HEXTORAW('41%') ", {}},
      {"ADOBinary", {Variant("\t\xE9")}, "0x09E9 ", "HEXTORAW('09E9') ", {}},
      {"ADOString", {Variant("O'Brien")}, "'O''Brien' ", "HEXTORAW('4F27427269656E') ", {}},
      {"ADOString", {Variant("AB"), Variant(int16_t{3})}, "'AB ' ", "HEXTORAW('414220') ",
       {Variant("AB "), Variant(int16_t{3})}},
      {"StrToHex", {Variant("AB%")}, "0x4142% ", "'4142%' ", {}},
      {"StrToHex", {Variant("A"), Variant(int16_t{2})}, "0x4120 ", "'4120' ", {Variant("A "), Variant(int16_t{2})}},
      {"ADODate", {Variant("2003-01-15")}, "convert(datetime, '2003-01-15') ", "to_date('15-Jan-2003') ", {}},
      {"ADODate", {Variant("15/01/2003")}, "convert(datetime, '2003-01-15') ", "to_date('15-Jan-2003') ", {}},
      {"ADODate2", {Variant(MakeDate(2003, 12, 5, 10, 30))}, "convert(datetime, '2003-12-05') ",
       "to_date('05-Dec-2003') ", {}},
      {"HexToStr", {Variant("4142")}, "AB", "AB", {}},
      {"BinaryToString", {Variant(Bytes{0x41, 0x42})}, "AB", "AB", {}},
      {"nullToString", {Variant::Null()}, "", "", {}},
      {"nullToString", {Variant(int32_t{7})}, "7", "7", {}},
  };
  // The day-first pattern covers the whole table, where 15/01/2003 has to be read as 15 January.
  test::ScopedEnv short_date("NW_SHORT_DATE_FORMAT", "dd/MM/yyyy");
  for (char engine : {'S', 'O'}) {
    test::ComponentFolder folder;
    // Written before the component exists, so the record is there whenever the component reads it.
    folder.WriteSetup(engine, "pw");
    auto bus = std::make_shared<BusLogic>();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.method) + " on " + engine);
      // Invoke may change the vector, so each call gets a fresh copy and c.args remains the value
      // to compare with.
      std::vector<Variant> args = c.args;
      Variant result = bus->Invoke(c.method, args);
      EXPECT_EQ(result, Variant(engine == 'S' ? c.sql_server : c.oracle));
      EXPECT_EQ(args, c.args_after.empty() ? c.args : c.args_after);
    }
    EXPECT_EQ(bus->getDatabaseType(), engine == 'S' ? 0 : 1);
  }
}

TEST(PublicLiteralHelpers, BadInputFailsTheCall) {
  test::ComponentFolder folder;
  folder.WriteSetup('S', "pw");
  auto bus = std::make_shared<BusLogic>();
  std::vector<Variant> not_a_date{Variant("no date")};
  EXPECT_EQ(ErrorNumberOf([&] { bus->Invoke("ADODate", not_a_date); }), kErrTypeMismatch);
  std::vector<Variant> null_text{Variant::Null()};
  EXPECT_EQ(ErrorNumberOf([&] { bus->Invoke("ADOBinary", null_text); }), kErrInvalidUseOfNull);
  // 40000 is above 32767, the largest 16-bit length, so the call fails with an overflow instead of
  // padding.
  std::vector<Variant> too_long{Variant("x"), Variant(int32_t{40000})};
  EXPECT_EQ(ErrorNumberOf([&] { bus->Invoke("ADOBinary", too_long); }), kErrOverflow);
  // A Date that names no day overflows before any member runs, whether the member takes a
  // Date (ADODate2) or a String (ADOString), and nothing is looked up (GetSpaceRecord).
  for (double serial : {std::nan(""), HUGE_VAL, 2958466.0}) {
    // Serial 2958465 is 31 December 9999, so 2958466 is the first value past the range; the other
    // two are not finite numbers.
    SCOPED_TRACE(serial);
    for (const char* method : {"ADODate2", "ADOString"}) {
      std::vector<Variant> bad_date{Variant(Date{serial})};
      EXPECT_EQ(ErrorNumberOf([&] { bus->Invoke(method, bad_date); }), kErrOverflow) << method;
    }
    // The second argument holds no object, so the date's overflow has to be raised before that
    // argument is used.
    std::vector<Variant> space{Variant(Date{serial}), Variant(ObjectPtr())};
    EXPECT_EQ(ErrorNumberOf([&] { bus->Invoke("GetSpaceRecord", space); }), kErrOverflow);
  }
}

// ADODate2 names the value's calendar day, before the zero date as after it; only a time that
// rounds to the next midnight carries to the next day, and past the last day it overflows.
TEST(PublicLiteralHelpers, ADODate2NamesTheCalendarDayCarryingOnlyAMidnight) {
  struct Case {
    double serial;
    const char* day;  // yyyy-MM-dd; nullptr: error 6
    const char* oracle_day;
  };
  // The whole part picks the day and the fraction counts forward from its midnight, even below
  // zero: -1.25 is 06:00 and -1.75 is 18:00, both on 29 December. The fraction .999999 lies within
  // a tenth of a second of midnight and carries, so -1.999999 becomes 30 December. The fraction
  // .99999 is almost a second short and stays on its day, which keeps 2958465.99999 valid.
  const Case cases[] = {
      {-1.999999, "1899-12-30", "30-Dec-1899"},         {-0.999999, "1899-12-31", "31-Dec-1899"},
      {-1.25, "1899-12-29", "29-Dec-1899"},              {0.999999, "1899-12-31", "31-Dec-1899"},
      {0.75, "1899-12-30", "30-Dec-1899"},               {-1.75, "1899-12-29", "29-Dec-1899"},
      {-657434.999999, "100-01-02", "02-Jan-100"},     {-657434.0000001, "100-01-01", "01-Jan-100"},
      {2958465.99999, "9999-12-31", "31-Dec-9999"},      {2958465.999999, nullptr, nullptr},
  };
  for (char engine : {'S', 'O'}) {
    test::ComponentFolder folder;
    folder.WriteSetup(engine, "pw");
    auto bus = std::make_shared<BusLogic>();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.serial) + " on " + engine);
      std::vector<Variant> args{Variant(Date{c.serial})};
      if (!c.day) {
        EXPECT_EQ(ErrorNumberOf([&] { bus->Invoke("ADODate2", args); }), kErrOverflow);
        continue;
      }
      const std::string expected = engine == 'S' ? "convert(datetime, '" + std::string(c.day) + "') "
                                                 : "to_date('" + std::string(c.oracle_day) + "') ";
      EXPECT_EQ(CStr(bus->Invoke("ADODate2", args)), expected);
    }
    // Their errors name the component, as those of the other members without a handler.
    auto source_of = [](const std::function<void()>& f) {
      try {
        f();
      } catch (const ComError& e) {
        return std::to_string(e.number()) + " " + e.source();
      }
      // Empty when nothing was raised, so a call that wrongly succeeds also fails the comparison.
      return std::string();
    };
    std::string text = "s:abc";
    Date past_the_last{2958465.999999};
    // 13 is a type mismatch, for a text that is no date; 6 is an overflow, for a time that rounds
    // past the last day.
    EXPECT_EQ(source_of([&] { bus->ADODate(text); }), "13 QuorvixNWBO");
    EXPECT_EQ(source_of([&] { bus->ADODate2(past_the_last); }), "6 QuorvixNWBO");
  }
}

TEST(Base64, PublicMethodsTraceAndConvertTheirArgument) {
  auto bus = std::make_shared<BusLogic>();
  host::TraceCapture trace;
  std::vector<Variant> args{Variant("Man")};
  // Standard Base64 gives TWFu for "Man". The text expected here differs, so a standard encoder or
  // decoder cannot replace these methods.
  EXPECT_EQ(bus->Invoke("Base64encode", args), Variant("JM5k"));
  // Compared before the next call, which could add lines of its own to the same capture.
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"Base64Encode->Enter", "Base64Encode->Exit"}));
  std::vector<Variant> code{Variant("JM5k")};
  EXPECT_EQ(bus->Invoke("Base64decode", code), Variant("Man"));
  // A number is turned into its text first, so 12 encodes as the two characters "12".
  EXPECT_EQ(bus->Base64encode(Variant(int16_t{12})), Base64Encode("12"));
  EXPECT_EQ(bus->Base64encode(Variant()), "");
  try {
    bus->Base64decode(Variant::Null());
    // Reached only when Null was accepted without an error; without it the test would pass
    // silently.
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.number(), kErrInvalidUseOfNull);
  }
}

}  // namespace
}  // namespace nw
