// The parts of the providers that are not statements: the translation cache, the date
// texts the servers read, and the byte helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/sql/bytes.h"
#include "platform/sql/dates.h"
#include "platform/sql/error.h"
#include "platform/sql/translator.h"

namespace nw::sql {
namespace {

TEST(TranslationCache, ReusesAndBoundsEntries) {
  TranslationCache cache(2);
  EmptySchema schema;
  // The comparisons below are of the returned pointers: equal means the very same entry, not just
  // an equal translation.
  auto a = cache.Get(Dialect::kSqlServer, 1, "SELECT 1", schema);
  EXPECT_EQ(a, cache.Get(Dialect::kSqlServer, 1, "SELECT 1", schema));
  // The dialect and the schema key are part of the key.
  EXPECT_NE(a, cache.Get(Dialect::kOracle, 1, "SELECT 1", schema));
  // This is the third key for a cache of two, so one entry had to go for the size to stay at 2.
  EXPECT_NE(a, cache.Get(Dialect::kSqlServer, 2, "SELECT 1", schema));
  EXPECT_EQ(cache.size(), 2u);
  // Failures are not kept.
  EXPECT_THROW(cache.Get(Dialect::kSqlServer, 1, "SELECT FROM", schema), Error);
  EXPECT_EQ(cache.size(), 2u);
}

TEST(TranslationCache, IsSafeAcrossThreads) {
  TranslationCache cache(64);
  EmptySchema schema;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 400; ++i) {
        // 7 and 100 share no factor, so 400 steps take each thread through all 100 numbers four
        // times. With 100 texts for 64 places, entries are dropped while other threads use the
        // cache.
        std::string sql = "SELECT TOP " + std::to_string((i * 7 + t) % 100) + " a FROM t";
        auto tr = cache.Get(Dialect::kSqlServer, 0, sql, schema);
        // For t = 2 and i = 3 the number is 23: TOP 23 must come back as LIMIT 23, and anything
        // else means the thread was given the wrong entry.
        if (tr->sql != "SELECT a FROM t LIMIT " + std::to_string((i * 7 + t) % 100)) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(cache.size(), 64u);
}

// A text without a time reads as midnight, 12:00AM is hour 0 and 2:05PM is hour 14. The day is
// checked against the calendar: 29 February is taken in 2004, a leap year, and refused in 2003.
TEST(Dates, ReadsTheTextsTheServersAccept) {
  struct Case {
    const char* text;
    const char* iso;  // nullptr: not a date
  } cases[] = {
      {"2003-01-15", "2003-01-15 00:00:00"},
      {"2003/01/15", "2003-01-15 00:00:00"},
      {"20030115", "2003-01-15 00:00:00"},
      {"01/15/2003", "2003-01-15 00:00:00"},
      {"Jan 15 2003", "2003-01-15 00:00:00"},
      {"15-Jan-2003", "2003-01-15 00:00:00"},
      {"JANUARY 15  2003", "2003-01-15 00:00:00"},
      {"15 JANUARY 2003", "2003-01-15 00:00:00"},
      {"2003-01-15 14:05:09", "2003-01-15 14:05:09"},
      {"2003-01-15T14:05", "2003-01-15 14:05:00"},
      {"Jan 15 2003 2:05PM", "2003-01-15 14:05:00"},
      {"Jan 15 2003 12:00AM", "2003-01-15 00:00:00"},
      {"1899-12-30", "1899-12-30 00:00:00"},
      {"2004-02-29", "2004-02-29 00:00:00"},
      {"2003-02-29", nullptr},
      {"2003-13-01", nullptr},
      {"not a date", nullptr},
      {"", nullptr},
      {"15 2003", nullptr},
  };
  for (const auto& c : cases) {
    auto dt = ParseDateText(c.text);
    if (c.iso == nullptr) {
      EXPECT_FALSE(dt) << c.text;
    } else {
      // Stops the test before an empty result is dereferenced on the next line.
      ASSERT_TRUE(dt) << c.text;
      EXPECT_EQ(FormatIso(*dt), c.iso) << c.text;
    }
  }
}

TEST(Dates, ReadsOracleFormats) {
  EXPECT_EQ(FormatIso(*ParseOracleDate("15-Jan-2003", "")), "2003-01-15 00:00:00");
  // With an empty format a two-digit year is placed in a century: 49 gives 2049, while 50 gives
  // 1950.
  EXPECT_EQ(FormatIso(*ParseOracleDate("15-JAN-49", "")), "2049-01-15 00:00:00");
  EXPECT_EQ(FormatIso(*ParseOracleDate("15-JAN-50", "")), "1950-01-15 00:00:00");
  EXPECT_EQ(FormatIso(*ParseOracleDate("2003-01-15", "YYYY-MM-DD")), "2003-01-15 00:00:00");
  // The separators need not match: slashes in the text are read by a format with dashes. Text left
  // over once the format is used up is refused, as the next check shows.
  EXPECT_EQ(FormatIso(*ParseOracleDate("2003/01/15 14:05:09", "YYYY-MM-DD HH24:MI:SS")), "2003-01-15 14:05:09");
  EXPECT_FALSE(ParseOracleDate("2003-01-15 junk", "YYYY-MM-DD"));
  EXPECT_FALSE(ParseOracleDate("15-Foo-2003", ""));
}

TEST(Dates, WritesConversionStyles) {
  // A one-digit day and an evening hour show the padding: style 0 fills both day and 12-hour clock
  // to two places with blanks, so 21:07 becomes " 9:07PM". Styles 111, 103 and 120 use zeros
  // instead.
  DateTime dt{2003, 1, 5, 21, 7, 0};
  EXPECT_EQ(*FormatSqlServerStyle(dt, 0), "Jan  5 2003  9:07PM");
  EXPECT_EQ(*FormatSqlServerStyle(dt, 111), "2003/01/05");
  EXPECT_EQ(*FormatSqlServerStyle(dt, 103), "05/01/2003");
  EXPECT_EQ(*FormatSqlServerStyle(dt, 120), "2003-01-05 21:07:00");
  // An unknown style gives an empty result, not a default form.
  EXPECT_FALSE(FormatSqlServerStyle(dt, 999));
}

TEST(Bytes, Hex) {
  // The length 3 is needed to keep the NUL and the byte after it in the string.
  EXPECT_EQ(HexEncode(std::string("A\0\xFF", 3)), "4100FF");
  EXPECT_EQ(*HexDecode("4100ff"), std::string("A\0\xFF", 3));
  // An odd number of digits is read as if a zero stood in front: "414" becomes 04 14, not 41 04.
  EXPECT_EQ(*HexDecode("414"), std::string("\x04\x14", 2));
  EXPECT_FALSE(HexDecode("4G"));
}

}  // namespace
}  // namespace nw::sql
