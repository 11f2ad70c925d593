/*
 * Checks the rows, field names and row order that the movement, officer, action, resubmission and
 * workflow lookups return from the sample registry, once per engine. The tests call the BusLogic
 * members directly and read the recordsets column by column. Trimmed hides padding and turns Null
 * into an empty text; Column keeps both, with Null shown as "<null>", and is used where the
 * difference matters. Where the engines place Null rows differently, the expected order comes from
 * NullsFirstOnSqlServer or from an index chosen by oracle().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "data_access/lookup_fixture.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Column;
using test::Rows;
using Strings = std::vector<std::string>;

class MovementLookups : public test::LookupTest {
 protected:
  // Oracle sorts Nulls after every value in an ascending order, SQL Server before.
  Strings NullsFirstOnSqlServer(Strings values, const std::string& null_row) {
    // An empty null_row means that no such row is expected. With values 1, 2 and null_row 4, SQL
    // Server gives 4, 1, 2 and Oracle gives 1, 2, 4.
    if (!null_row.empty()) {
      if (oracle())
        values.push_back(null_row);
      else
        values.insert(values.begin(), null_row);
    }
    return values;
  }
};

TEST_P(MovementLookups, FileMovementsNewestFirstKeepingAMissingOfficer) {
  auto rs = bus().GetFileMovementRecord(str(s::kMainTablePrefix), str(s::kFileNumber), str(s::kFilePart), conn());
  ASSERT_TRUE(rs);
  EXPECT_EQ(Names(*rs), (Strings{"move_file_no", "move_file_part_no", "move_date", "move_time", "move_ao_no",
                                 "move_source", "ao_name"}));
  // Same day: the time text decides, 1405 before 0930.
  EXPECT_EQ(Column(*rs, "move_time"), (Strings{"1405", "0930", "1000"}));
  // The third movement names an officer who has no row of his own. It must still be listed, with a
  // Null name, so an inner join to the officers would break this test.
  EXPECT_EQ(Trimmed(*rs, "move_ao_no"), (Strings{str(s::kAoSmith), str(s::kAoBoss), str(s::kAoMissing)}));
  EXPECT_EQ(Column(*rs, "ao_name")[2], "<null>");
  EXPECT_EQ(Trim(Column(*rs, "ao_name")[0]), "John Smith");
  // The file number comes back at its full width of 20 on both engines: four characters and
  // sixteen blanks.
  EXPECT_EQ(Column(*rs, "move_file_no")[0], "F100" + std::string(16, ' '));

  // No movements means an empty recordset, not a null pointer; the result is dereferenced at once.
  EXPECT_TRUE(Rows(*bus().GetFileMovementRecord(str(s::kMainTablePrefix), str(s::kFileArchives), "01", conn())).empty());
  // Another database has its own movements.
  EXPECT_TRUE(Rows(*bus().GetFileMovementRecord(str(s::kSecondTablePrefix), str(s::kFileNumber), "01", conn())).empty());
}

TEST_P(MovementLookups, DocumentMovementsNewestFirstKeepingAMissingOfficer) {
  auto rs = bus().GetDocMovementRecord(str(s::kMainTablePrefix), str(s::kDocInternalNo), conn());
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->FieldCount(), 11);
  // Four rows share the time 1000, so the officer columns below are what shows their order.
  EXPECT_EQ(Column(*rs, "dm_time"), (Strings{"1405", "0930", "1000", "1000", "1000", "1000"}));
  EXPECT_EQ(Trimmed(*rs, "dm_move_to"), (Strings{"AO1", "AO2", "AO8", "AO3", "AO1", "AO2"}));
  EXPECT_EQ(Trimmed(*rs, "ao_name"),
            (Strings{"John Smith", "Mary Boss", "", "Pat O'Brien", "John Smith", "Mary Boss"}));
  // Trimmed shows a Null and an empty name alike, so this line settles that the name is Null.
  EXPECT_EQ(Column(*rs, "ao_name")[2], "<null>");
  EXPECT_EQ(Names(*rs)[6], "ao_name");

  // Windows-1252 names come back byte for byte.
  auto accented = bus().GetDocMovementRecord(str(s::kMainTablePrefix), "00001237", conn());
  // The literal is split so that the final a is not read as another digit of the \xED escape.
  EXPECT_EQ(Trimmed(*accented, "ao_name"), (Strings{"Jos\xE9 Garc\xED" "a"}));
  // A quote inside the key has to match nothing, rather than end the SQL text early and make the
  // call fail.
  EXPECT_TRUE(Rows(*bus().GetDocMovementRecord(str(s::kMainTablePrefix), "0000'234", conn())).empty());
}

TEST_P(MovementLookups, BoxMovementsNewestFirstKeepingRowsWithoutAnOfficer) {
  auto rs = bus().GetBoxMovementRecord(str(s::kBoxNumber), conn());
  ASSERT_TRUE(rs);
  EXPECT_EQ(Names(*rs), (Strings{"bm_box_no", "bm_date", "bm_time", "bm_ao_no", "bm_source", "bm_space_no",
                                 "ao_name"}));
  // Newest first with 0800 ahead of 0900: the first row belongs to a later day.
  EXPECT_EQ(Column(*rs, "bm_time"), (Strings{"0800", "0900"}));
  EXPECT_EQ(Column(*rs, "ao_name")[0], "<null>");  // moved with no officer
  EXPECT_EQ(Trimmed(*rs, "ao_name")[1], "Box Keeper");
  EXPECT_EQ(Trimmed(*rs, "bm_space_no")[0], s::kSpaceNumber);
  EXPECT_TRUE(Rows(*bus().GetBoxMovementRecord(str(s::kBoxNoMovement), conn())).empty());
}

TEST_P(MovementLookups, ActionOfficersByNumberOrAll) {
  auto all = bus().GetAORecord(str(s::kMainTablePrefix), "*", conn());
  ASSERT_TRUE(all);
  // ao_loc is listed twice, so a column cannot be identified by its name alone.
  EXPECT_EQ(Names(*all), (Strings{"ao_no", "ao_name", "ao_orgn", "ao_loc", "ao_secure", "ao_tele", "ao_loc"}));
  EXPECT_EQ(Trimmed(*all, "ao_no"), (Strings{"AO1", "AO2", "AO3", "AO4", "AO9"}));

  // Only a single "*" lists all officers; "**" and the empty text are ordinary keys that match
  // nothing. Trailing blanks in a key do not matter, letter case does.
  const std::pair<std::string, Strings> cases[] = {
      {str(s::kAoQuote), {"Pat O'Brien"}},
      {"AO1", {"John Smith"}},
      {"AO1       ", {"John Smith"}},
      {"ao1", {}},   // keys match exactly, letter case included
      {"**", {}},
      {"", {}},
      {"AO%", {}},   // no pattern, no failure
      {"A'O", {}},
  };
  for (const auto& [key, names] : cases) {
    Variant err;
    auto rs = bus().GetAORecord(str(s::kMainTablePrefix), key, conn(), &err);
    // A key that finds nothing still gives a recordset, so a null result here means a failure and
    // the error text is printed.
    ASSERT_TRUE(rs) << key << " " << CStr(err);
    EXPECT_EQ(Trimmed(*rs, "ao_name"), names) << key;
  }
}

TEST_P(MovementLookups, ActionsBySelector) {
  // Bookmarks: 1, 5 dated on R0000001, 2 undated on R0000001, 3 on R0000002, 4 on no document.
  struct Case {
    const char* by;
    const char* what;
    // True leaves out completed actions; in the sample these are bookmarks 1 and 5.
    bool incomplete;
    // Expected bookmarks in document order, and then the one without a document, whose place
    // depends on the engine. An empty text means that it is not expected.
    Strings with_document;
    std::string without_document;
  };
  // The selector is trimmed and its case ignored, and an unknown one such as "anything" selects
  // like "*". A bookmark number is trimmed too. AO1 has actions 1, 2 and 4; asking for incomplete
  // ones drops 1 and leaves 2 and 4.
  const Case cases[] = {
      {"*", "", false, {"5", "1", "2", "3"}, "4"},
      {"anything", "", false, {"5", "1", "2", "3"}, "4"},
      {"BOOKMARK", "3", false, {"3"}, ""},
      {"bookmark", " 4 ", false, {}, "4"},
      {" aonumber ", "AO1", false, {"1", "2"}, "4"},
      {"AONUMBER", "AO1", true, {"2"}, "4"},
      {"AONUMBER", "AO'1", false, {}, ""},
      {"x", "", true, {"2", "3"}, "4"},
      {"BOOKMARK", "1", true, {}, ""},  // complete
  };
  for (const Case& c : cases) {
    Variant err;
    auto rs = bus().GetActionRecord(str(s::kMainTablePrefix), c.by, c.what, conn(), c.incomplete, &err);
    ASSERT_TRUE(rs) << c.by << " " << CStr(err);
    EXPECT_EQ(Column(*rs, "bookmark"), NullsFirstOnSqlServer(c.with_document, c.without_document))
        << c.by << " " << c.what << " " << c.incomplete;
  }

  auto all = bus().GetActionRecord(str(s::kMainTablePrefix), "*", "", conn(), false);
  ASSERT_EQ(all->FieldCount(), 18);
  EXPECT_EQ(Names(*all).back(), "sort");
  // Of the five rows, the one without a document comes last on Oracle (index 4) and first on SQL
  // Server (index 0).
  size_t orphan = oracle() ? 4 : 0;
  EXPECT_EQ(Column(*all, "doc_registration")[orphan], "<null>");
  EXPECT_EQ(Column(*all, "doc_internal_no")[orphan], "<null>");
  EXPECT_EQ(Trimmed(*all, "act_action")[orphan], "Action without a document");
  // Undated actions sort after the dated ones of their document.
  Strings sort = Column(*all, "sort");
  // This is bookmark 2: Oracle returns 5, 1, 2, 3, 4 and SQL Server 4, 5, 1, 2, 3, which puts it
  // at index 2 or 3. The count below makes sure that no other row carries the mark.
  EXPECT_EQ(sort[oracle() ? 2 : 3], "1");
  EXPECT_EQ(std::count(sort.begin(), sort.end(), "1"), 1);
  EXPECT_EQ(Trimmed(*all, "doc_registration")[oracle() ? 0 : 1], s::kDocRegistration);
  EXPECT_EQ(Trimmed(*all, "doc_sec")[oracle() ? 0 : 1], s::kSecInternal);
}

TEST_P(MovementLookups, ActionsByABookmarkThatIsNoWholeNumberFail) {
  host::EventLogCapture log;
  // A word, a fraction, an empty text and a number too large for 32 bits: each must be refused,
  // not rounded or taken as "all".
  for (const char* what : {"abc", "2.5", "", "99999999999"}) {
    Variant err;
    EXPECT_EQ(bus().GetActionRecord(str(s::kMainTablePrefix), "BOOKMARK", what, conn(), false, &err), nullptr);
    EXPECT_NE(CStr(err).find(" GetActionRecord "), std::string::npos) << what << " " << CStr(err);
  }
  // One entry for each of the four inputs.
  EXPECT_EQ(log.entries().size(), 4u);
}

TEST_P(MovementLookups, ResubmissionsKeepAFilePartThatIsGone) {
  auto rs = bus().GetResubmitRecord(str(s::kMainTablePrefix), str(s::kAoSmith), conn());
  ASSERT_TRUE(rs);
  EXPECT_EQ(Names(*rs), (Strings{"bup_file_no", "file_internal_no", "bup_date", "bup_ao_no", "bup_date_copy",
                                 "bup_end_date", "bup_file_part_no", "bup_desc", "File_Sec"}));
  // No order is asked for: compare as a set.
  std::map<std::string, std::pair<std::string, std::string>> by_file;
  auto files = Trimmed(*rs, "bup_file_no");
  auto internal = Column(*rs, "file_internal_no");
  auto sec = Column(*rs, "File_Sec");
  // Stops the test before the loop indexes the three columns side by side and before their values
  // are looked up by file.
  ASSERT_EQ(files.size(), 2u);
  for (size_t i = 0; i < files.size(); ++i) by_file[files[i]] = {internal[i], sec[i]};
  EXPECT_EQ(by_file[str(s::kFileNumber)], std::make_pair(str(s::kFileInternalNo), str(s::kSecInternal)));
  // The reminder outlives its file part: the row stays, with Null for both columns that come from
  // the file.
  EXPECT_EQ(by_file[str(s::kFileMissing)], std::make_pair(std::string("<null>"), std::string("<null>")));
  // Oracle trims the key columns; SQL Server reads them at their widths.
  EXPECT_EQ(Column(*rs, "bup_ao_no")[0], oracle() ? "AO1" : "AO1       ");

  EXPECT_EQ(Trimmed(*bus().GetResubmitRecord(str(s::kMainTablePrefix), str(s::kAoBoss), conn()), "bup_desc"),
            (Strings{"Budget review"}));
  EXPECT_TRUE(Rows(*bus().GetResubmitRecord(str(s::kMainTablePrefix), str(s::kAoQuote), conn())).empty());
}

TEST_P(MovementLookups, WorkflowOfADocumentWithBothOfficerNames) {
  auto rs = bus().GetDocWorkflow(str(s::kMainTablePrefix), str(s::kFileNumber), str(s::kFilePart), "0001", conn());
  ASSERT_TRUE(rs);
  // The two officer names are the last of the fifteen fields, at positions 13 and 14.
  EXPECT_EQ(rs->FieldCount(), 15);
  EXPECT_EQ(Names(*rs)[13], "AOName");
  EXPECT_EQ(Names(*rs)[14], "DelName");
  // Oldest first; the undated action is a Null date.
  EXPECT_EQ(Trimmed(*rs, "act_action"),
            NullsFirstOnSqlServer({"Check the sender", "Reply to the letter"}, "Follow up"));
  auto ao = Trimmed(*rs, "AOName");
  auto del = Column(*rs, "DelName");
  // Index of the first dated action: the undated one comes first on SQL Server and pushes the
  // others down by one, while on Oracle it comes last.
  size_t first = oracle() ? 0 : 1;
  EXPECT_EQ(ao[first], "Pat O'Brien");
  EXPECT_EQ(del[first], "<null>");  // the delegating officer AO8 has no row
  EXPECT_EQ(ao[first + 1], "John Smith");
  EXPECT_EQ(Trim(del[first + 1]), "Mary Boss");
  // The undated action, at the end on Oracle and at the start on SQL Server.
  EXPECT_EQ(Trim(del[oracle() ? 2 : 0]), "John Smith");

  auto other = bus().GetDocWorkflow(str(s::kMainTablePrefix), "F100", "01", "0002", conn());
  EXPECT_EQ(Trimmed(*other, "DelName"), (Strings{"John Smith"}));
  // A document without actions.
  EXPECT_TRUE(Rows(*bus().GetDocWorkflow(str(s::kMainTablePrefix), "F100", "01", "0003", conn())).empty());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, MovementLookups, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
