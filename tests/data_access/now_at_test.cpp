#include <gtest/gtest.h>

#include "automation/dates.h"
#include "component/literals.h"
#include "data_access/lookup_fixture.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

namespace s = tools::sample;

class NowAt : public test::LookupTest {
 protected:
  // " since " and the date as the answer writes it.
  static std::string Since(int y, int m, int d) { return " since " + DateToText(MakeDate(y, m, d)); }
  // Texts as the movement lookups read them, filled with blanks to their widths.
  static std::string Name(std::string_view name) { return PadRight(name, 30); }
  static std::string Officer(std::string_view officer) { return PadRight(officer, 10); }
  static std::string Space(std::string_view space) { return PadRight(space, 20); }
  std::string File(std::string_view file, std::string_view part = "01", Variant* error = nullptr) {
    return bus().FileNowAt(str(s::kMainTablePrefix), str(file), str(part), conn(), error);
  }
};

TEST_P(NowAt, WhereAFilePartIs) {
  const std::pair<std::string, std::string> cases[] = {
      {"Not Found 1", File(s::kFileMissing)},
      // The latest movement, to an officer.
      {"AO1 - " + Name("John Smith") + Since(2003, 1, 15), File(s::kFileNumber, s::kFilePart)},
      // The latest movement names its own box, which stands at a space; the later of the two
      // dates, compared as dates (as texts "15/01/2003" would win).
      {"Box:B0001 at RC01 - S-0001" + Since(2003, 2, 3), File(s::kFileNumber, s::kFilePart2)},
      {"Box:B0003 at RC01 - S-0002" + Since(2003, 1, 20), File(s::kFileInBoxS)},
      {"Box:B0004 at " + Space("RC01-SHELF9") + Since(2003, 1, 21), File(s::kFileInBoxR)},
      {"", File(s::kFileInBoxOther)},
      {"Box:B0006 with " + Officer("BAO2") + " - " + Name("Store Clerk") + Since(2003, 1, 23), File(s::kFileInBoxNoSpace)},
      // Not in a box: its disposition words, with or without a creation date.
      {"Archives" + Since(2002, 5, 5), File(s::kFileArchives)},
      {"Destroyed", File(s::kFileDestroyed)},
  };
  for (const auto& [expected, answer] : cases) EXPECT_EQ(answer, expected);
}

TEST_P(NowAt, AFilePartInABoxThatNeverMoved) {
  Native("INSERT INTO std_bxct (bxct_box_no, bxct_file_no, bxct_part_no, bxct_doc_regno, bxct_db_name) VALUES "
         "('B0012               ', 'F200                ', '01  ', '          ', 'MAINREG   '),"
         "('B0009               ', 'O''F1                ', '01  ', '          ', 'MAINREG   ')");
  EXPECT_EQ(File(s::kFileArchives), "Box: B0012 at RC02 - S-0003" + Since(2002, 5, 5));
  EXPECT_EQ(File(s::kFileWithQuote), "Box: B0009" + Since(2001, 1, 1));
}

TEST_P(NowAt, ABoxLookupThatFailsLeavesTheDispositionWords) {
  Native("DROP TABLE std_bxct");
  host::EventLogCapture log;
  Variant error;
  EXPECT_EQ(File(s::kFileArchives, "01", &error), "Archives" + Since(2002, 5, 5));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(log.contains(" GetFileBoxNumber:"));
}

TEST_P(NowAt, WhereABoxIs) {
  struct Case {
    std::string_view box;
    std::string where;
  };
  const Case cases[] = {
      {"B9999", "Not Found"},
      {s::kBoxNumber, "Record Center RC01 (S-0001)" + Since(2003, 1, 15)},
      {s::kBoxOtherDb, Officer("BAO1") + " - " + Name("Box Keeper") + Since(2003, 3, 1)},
      {"B0004", "Record Center " + Space("RC01-SHELF9") + Since(2003, 1, 21)},
      {"B0005", "RecordCenter to be nominated" + Since(2003, 1, 22)},
      // Destroyed without a destruction date: no since part, though the movement has a date.
      {s::kBoxDestroyed, "Destroyed"},
      // "archived " in lower case with a blank.
      {s::kBoxArchived, "Archived" + Since(2005, 6, 30)},
      {s::kBoxNoMovement, "RecordCenter to be nominated" + Since(2001, 1, 1)},
      {"B0012", "Record Center RC02 (S-0003)" + Since(2002, 2, 2)},
      // Its only movement is older than 1900.
      {s::kBoxOldMovement, "Record Center RC01 (S-0001)"},
  };
  for (const Case& c : cases) {
    Variant error;
    EXPECT_EQ(bus().BoxNowAt(str(c.box), conn(), &error), c.where) << c.box;
    EXPECT_TRUE(error.isEmpty()) << CStr(error);
  }
}

TEST_P(NowAt, WhereADocumentIs) {
  struct Case {
    std::string_view reg;
    std::string where;
  };
  const Case cases[] = {
      {"R9999999", "Not Found"},
      {s::kDocRegistration, "AO1 - John Smith" + Since(2003, 1, 15)},
      {s::kDocSecondFile, "AO4 - Jos\xE9 Garc\xED" "a" + Since(2003, 3, 3)},
      {s::kDocInBox, "Box:B0001 at RC01 - S-0001" + Since(2003, 1, 15)},
      // No date known: no since part.
      {s::kDocArchived, "Archived"},
      {s::kDocWithQuote, "Registry" + Since(2003, 1, 15)},
  };
  for (const Case& c : cases) {
    Variant error;
    EXPECT_EQ(bus().DocNowAt(str(s::kMainTablePrefix), str(c.reg), conn(), &error), c.where) << c.reg;
    EXPECT_TRUE(error.isEmpty()) << CStr(error);
  }
}

TEST_P(NowAt, ByNameAndOnAFailedConnection) {
  std::vector<Variant> args{Variant(s::kMainTablePrefix), Variant(s::kFileArchives), Variant("01"),
                            Variant(ObjectPtr(conn())), Variant()};
  EXPECT_EQ(bus().Invoke("FileNowAt", args), Variant("Archives" + Since(2002, 5, 5)));
  // Every lookup fails on a closed connection and logs under its own label.
  auto closed = reg_.ClosedConnection();
  host::EventLogCapture log;
  Variant error;
  EXPECT_EQ(bus().BoxNowAt(str(s::kBoxNumber), closed, &error), "Not Found");
  EXPECT_EQ(bus().DocNowAt(str(s::kMainTablePrefix), str(s::kDocRegistration), closed, &error), "Not Found");
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(log.contains(" GetBoxSummary:"));
  EXPECT_TRUE(log.contains(" GetDocSummaryFromReg:"));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, NowAt, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
