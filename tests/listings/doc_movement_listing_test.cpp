/*
 * Checks how the movements of one sample document are listed a page at a time, with each test run
 * for the parameter values 'S' and 'O'. Page sends the request with the fixture's prefix and
 * connection, Moments turns the recordset into date and time pairs, and Walk repeats the two,
 * using the last row of a page as the boundary of the next. The results are compared with
 * kMovesOfDoc, which has to match the seeded rows and stay in ascending order.
 */
#include <algorithm>

#include "automation/convert.h"
#include "automation/dates.h"
#include "listings/listing_fixture.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Rows;

// A movement as a page shows it: its date and its time.
struct Moment {
  std::string date;  // yyyy-mm-dd
  std::string time;
  bool operator==(const Moment&) const = default;
  bool operator<(const Moment& o) const { return std::tie(date, time) < std::tie(o.date, o.time); }
};

class DocMovementListing : public test::ListingTest {
 protected:
  const std::string prefix_ = str(s::kMainTablePrefix);

  RecordsetPtr Page(const Variant& date, const std::string& time, const std::string& size,
                    const std::string& direction, Variant* error = nullptr,
                    const std::string& internal = std::string(s::kDocInternalNo)) {
    return bus().GetDocMovementProfileRecord(prefix_, internal, date, time, size, direction, conn(), error);
  }
  static std::vector<Moment> Moments(const RecordsetPtr& rs) {
    std::vector<Moment> out;
    // A recordset that is at both ends at once has no rows, and MoveFirst is not to be called on
    // it. A null recordset also gives an empty list, so a test that must tell the two apart checks
    // the pointer itself.
    if (!rs || (rs->Eof() && rs->Bof())) return out;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
      out.push_back({FormatWindowsPattern(CDate(rs->Collect(Variant("dm_date"))), "yyyy-MM-dd"),
                     Trim(FieldText(rs->Collect(Variant("dm_time"))))});
    }
    return out;
  }
  // Every movement of the document, page by page from no boundary; each page passes its
  // last movement's date (as the recordset gives it) and time as the next boundary.
  std::vector<Moment> Walk(const std::string& direction, int size) {
    std::vector<Moment> all;
    Variant date;
    std::string time;
    // The limit ends a walk whose boundary fails to advance. Six movements at size 1 need seven
    // passes, the last of them empty, so a working listing stays far below it.
    for (int pages = 0; pages < 100; ++pages) {
      auto rs = Page(date, time, std::to_string(size), direction);
      std::vector<Moment> page = Moments(rs);
      EXPECT_LE(page.size(), static_cast<size_t>(size));
      if (page.empty()) break;
      all.insert(all.end(), page.begin(), page.end());
      // Moments has left the cursor at the end, hence the rewind. After the loop date holds the
      // last row's value in its own type, while page holds it only as text.
      for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) date = rs->Collect(Variant("dm_date"));
      time = page.back().time;
    }
    return all;
  }
};

const std::vector<Moment> kMovesOfDoc = {{"2002-09-01", "1000"}, {"2002-10-01", "1000"}, {"2002-11-01", "1000"},
                                         {"2002-12-01", "1000"}, {"2003-01-15", "0930"}, {"2003-01-15", "1405"}};

TEST_P(DocMovementListing, PagingBothWaysReturnsEveryMovementOnce) {
  // Size 2 splits the six movements evenly, 4 leaves a last page of two, and 1 makes every
  // movement a boundary, including 0930 and 1405 on the same day, which only the time can
  // separate.
  for (int size : {2, 4, 1}) {
    SCOPED_TRACE(size);
    // "NEXT" runs back in time, latest first.
    std::vector<Moment> back = Walk("NEXT", size);
    EXPECT_EQ(back, std::vector<Moment>(kMovesOfDoc.rbegin(), kMovesOfDoc.rend()));
    EXPECT_EQ(Walk("PREVIOUS", size), kMovesOfDoc);
  }
}

TEST_P(DocMovementListing, PagesAroundOneMovement) {
  // The boundary movement itself is on neither side; its same-day neighbour is.
  const Variant day(CDate(Variant(std::string("2003-01-15"))));
  EXPECT_EQ(Moments(Page(day, "0930", "10", "NEXT")),
            (std::vector<Moment>{{"2002-12-01", "1000"}, {"2002-11-01", "1000"}, {"2002-10-01", "1000"},
                                 {"2002-09-01", "1000"}}));
  EXPECT_EQ(Moments(Page(day, "0930", "10", "PREVIOUS")), (std::vector<Moment>{{"2003-01-15", "1405"}}));
  EXPECT_EQ(Moments(Page(day, "1405", "10", "PREVIOUS")), std::vector<Moment>{});
  // A date given as text, and the movements of no other document.
  auto rs = Page(Variant(std::string("2002-11-01")), "1000", "50", "PREVIOUS");
  EXPECT_EQ(Moments(rs), (std::vector<Moment>{{"2002-12-01", "1000"}, {"2003-01-15", "0930"}, {"2003-01-15", "1405"}}));
  for (const std::string& internal : Keys(rs, "dm_internal_no")) EXPECT_EQ(internal, s::kDocInternalNo);
}

TEST_P(DocMovementListing, ColumnsAndTheMissingOfficer) {
  auto rs = Page(Variant(), "", "10", "NEXT");
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->FieldCount(), 11);
  std::vector<std::string> officers = test::Column(*rs, "ao_name");
  std::vector<std::string> moved_to = Keys(rs, "dm_move_to");
  // The fixed indexes below need these rows; index 2 is the movement of 2002-12-01.
  ASSERT_EQ(officers.size(), kMovesOfDoc.size());
  // Latest first: AO1, AO2, then AO8 which has no officer row.
  EXPECT_EQ(moved_to[0], s::kAoSmith);
  EXPECT_EQ(Trim(officers[0]), "John Smith");
  EXPECT_EQ(moved_to[2], s::kAoMissing);
  // A movement whose officer has no row stays in the list with a null name.
  EXPECT_EQ(officers[2], "<null>");
  // The latest NumberOfRecord movements with no boundary.
  EXPECT_EQ(Moments(Page(Variant(), "", "2", "NEXT")),
            (std::vector<Moment>{{"2003-01-15", "1405"}, {"2003-01-15", "0930"}}));
  // Rows needs a recordset to read, so a document without movements has to give an empty one.
  EXPECT_TRUE(Rows(*Page(Variant(), "", "10", "NEXT", nullptr, "99999999")).empty());
}

TEST_P(DocMovementListing, Failures) {
  // text is a part of the error to look for. The Null row stops at the colon and so fixes the
  // method's label but leaves the message open.
  struct Case {
    Variant date;
    const char* size;
    const char* prefix;
    const char* text;
  };
  const Case cases[] = {
      {Variant(std::string("")), "10", "ABC_", " GetDocMovementProfileRecord:Type mismatch"},
      {Variant(std::string("not a date")), "10", "ABC_", " GetDocMovementProfileRecord:Type mismatch"},
      {Variant::Null(), "10", "ABC_", " GetDocMovementProfileRecord:"},
      {Variant(), "ten", "ABC_", " GetDocMovementProfileRecord:Type mismatch"},
      {Variant(), "10", "AB C_", " GetDocMovementProfileRecord:Invalid database prefix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " " + c.prefix);
    host::EventLogCapture log;
    Variant error;
    EXPECT_FALSE(bus().GetDocMovementProfileRecord(c.prefix, str(s::kDocInternalNo), c.date, "1000", c.size, "NEXT",
                                                   conn(), &error));
    EXPECT_NE(error.str().find(c.text), std::string::npos) << error.str();
    EXPECT_EQ(log.entries().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, DocMovementListing, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
