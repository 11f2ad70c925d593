// Completing an action: the act update on both engines, and the activation of the actions that
// wait for it in the record files, with due dates on working days of CAL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attachments/action_fixture.h"
#include "automation/convert.h"
#include "component/sql_frame.h"
#include "platform/host/event_log.h"
#include "platform/recfile/admin.h"
#include "platform/transfer/servers.h"
#include "record_files/layer.h"
#include "tools/sample_registry.h"

namespace nw::test {
namespace {

namespace s = tools::sample;
const std::string kMainDir(s::kMainDbDir);
const std::string kMain(s::kMainPrefix);

// The act row's completion date (yyyy-mm-dd) and hours, read with GetActionRecord.
std::vector<std::string> ActRow(ActionRegistry& r, int bookmark) {
  Variant error;
  RecordsetPtr rs = r.bus().GetActionRecord(std::string(s::kMainTablePrefix), "BOOKMARK", std::to_string(bookmark),
                                            r.conn(), false, &error);
  EXPECT_TRUE(rs) << CStr(error);
  if (!rs || rs->Eof()) return {"(no row)"};
  return {Format(rs->Collect(Variant("act_complete")), "yyyy-mm-dd"),
          Trim(FieldText(rs->Collect(Variant("act_hours_spent"))))};
}

class UpdateActionRecordTest : public ::testing::TestWithParam<char> {};

// The rows run in order on one registry: each leaves what the next expects.
TEST_P(UpdateActionRecordTest, UpdatesTheRowThenActivatesItsFollowers) {
  ActionRegistry r(GetParam());
  r.SetRelayPort(UnusedLoopbackPort());
  // Action 2 has no completion date in FACT; 8 waits for it.
  r.Load("@loc data\\main ABC\n@bm 8\n"
         "FACT 0/20=F100 147/4=01 20/4=n:1 33/70=\"Wait for 2\" 133/10=AO1 143/4=d: 24/4=d: 167/8=n:2 175/3=n:1\n");
  const ActionDates waiting{"", ""};
  const ActionDates after_weekend{"2003-01-20", std::string(s::kActionDueAfterWeekendOn)};
  const ActionDates same_day{"2003-01-20", "2003-01-20"};

  struct Row {
    const char* name;
    const char* bookmark;
    const char* date;
    const char* hours;
    bool result;
    const char* error;  // fragment of strError
    int act;            // the act row to read back, and what it then holds
    std::vector<std::string> act_row;
    std::vector<std::pair<int, ActionDates>> facts;
  };
  const Row rows[] = {
      {"letters in the bookmark: nothing updated or activated", "1x", "2003-01-22", "2.5", false,
       "VestrolaNW error: 13 QuorvixNWBO UpdateActionRecord:Type mismatch", 1, {"2003-01-20", "1.5"},
       {{s::kActionDueAfterWeekend, waiting}}},
      {"bookmark 0: nothing activated", "0", "2003-01-22", "2.5", true, "", 1, {"2003-01-20", "1.5"},
       {{s::kActionDueAfterWeekend, waiting}}},
      {"a bookmark without a FACT record", "99", "2003-01-22", "2.5", true, "", 1, {"2003-01-20", "1.5"},
       {{s::kActionDueAfterWeekend, waiting}}},
      {"no completion date in FACT and a follower waits: the update stays", "2", "2003-01-23", "4", false,
       "VestrolaNW error: 13 QuorvixNWBO UpdateActionRecord:Type mismatch", 2, {"2003-01-23", "4"}, {{8, waiting}}},
      {"a completed action: its followers become active", "1", "2003-01-22", "2.5", true, "", 1, {"2003-01-22", "2.5"},
       {{s::kActionDueAfterWeekend, after_weekend},
        {s::kActionDueSameDay, same_day},
        {s::kActionOfficerWithoutAo, {"2003-01-20", "2003-01-22"}},
        {s::kActionActive, {"2003-03-01", "2003-03-04"}},
        {s::kActionOtherChain, waiting}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Variant error;
    EXPECT_EQ(r.bus().UpdateActionRecord(std::string(s::kMainTablePrefix), row.bookmark, row.date, row.hours,
                                         r.conn(), &error),
              row.result);
    EXPECT_EQ(error.isString() ? error.str() : "", row.error);
    EXPECT_EQ(ActRow(r, row.act), row.act_row);
    for (const auto& [bookmark, dates] : row.facts) EXPECT_EQ(r.Dates(kMainDir, kMain, bookmark), dates) << bookmark;
    // Whatever the way out, the module copy is off its files and its sign-on.
    const recfile::FCB& fact = recordfiles::ModuleCopy().block(recordfiles::kFACT);
    EXPECT_FALSE(recfile::IsOpen(fact));
    EXPECT_EQ(fact.Handle, 0);
  }
}

// SQL Server reads an empty date text as its day zero; Oracle's reading of the text fails.
TEST_P(UpdateActionRecordTest, AnEmptyDateIsDayZeroOnSqlServer) {
  ActionRegistry r(GetParam());
  r.SetRelayPort(UnusedLoopbackPort());
  const bool sql_server = GetParam() == 'S';
  Variant error;
  EXPECT_EQ(r.bus().UpdateActionRecord(std::string(s::kMainTablePrefix), "3", "", "2.5", r.conn(), &error),
            sql_server);
  EXPECT_EQ(error.isString() ? error.str() : "",
            sql_server ? "" : "VestrolaNW error: 13 QuorvixNWBO UpdateActionRecord:Type mismatch");
  if (sql_server) {
    EXPECT_EQ(ActRow(r, 3), (std::vector<std::string>{"1900-01-01", "2.5"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, UpdateActionRecordTest, ::testing::Values('S', 'O'), EngineName);

// Each row completes an action of its own chain (bookmarks 1n0 on, n the row) in the main
// database, where CAL holds 2007: weekends, 19 March a holiday, and Saturday 31 March, which
// ends its month, blank. The officers have no AO record, so no notice goes out.
TEST(ActivationTest, WaitingFollowersGetTheBaseDateAndAWorkingDueDate) {
  ActionRegistry r;
  r.Load(R"(
@loc data\main ABC
CAL 0/2=n:07 {calendar:2007 03-19}
@bm 100
FACT 0/20=F900 28/4=d:2007-03-09 143/4=d:2007-03-01 167/8=n:0
@bm 101
FACT 0/20=F901 28/4=d:2007-03-09 143/4=d:2007-03-01 24/4=d:2007-03-02 167/8=n:0
@bm 102
FACT 0/20=F901 133/10=T1 143/4=d: 24/4=d: 167/8=n:101 175/3=n:1
@bm 103
FACT 0/20=F901 133/10=T1 143/4=d: 24/4=d: 167/8=n:101 175/3=n:4
@bm 104
FACT 0/20=F901 133/10=T1 143/4=d:2007-03-05 24/4=d:2007-03-06 167/8=n:101 175/3=n:1
@bm 105
FACT 0/20=F901 133/10=T1 143/4=d: 24/4=d: 167/8=n:100 175/3=n:1
@bm 111
FACT 0/20=F911 28/4=d:2007-03-16 143/4=d:2007-03-01 167/8=n:0
@bm 112
FACT 0/20=F911 133/10=T1 143/4=d: 24/4=d: 167/8=n:111 175/3=n:1
@bm 121
FACT 0/20=F921 28/4=d:2007-03-09 143/4=d:2007-03-01 167/8=n:0
@bm 122
FACT 0/20=F921 133/10=T1 143/4=d: 24/4=d: 167/8=n:121 175/3=n:0
@bm 131
FACT 0/20=F931 28/4=d:2007-03-10 143/4=d:2007-03-01 167/8=n:0
@bm 132
FACT 0/20=F931 133/10=T1 143/4=d: 24/4=d: 167/8=n:131 175/3=n:0
@bm 141
FACT 0/20=F941 28/4=d:2007-03-30 143/4=d:2007-03-01 167/8=n:0
@bm 142
FACT 0/20=F941 133/10=T1 143/4=d: 24/4=d: 167/8=n:141 175/3=n:1
@bm 151
FACT 0/20=F951 28/4=d:2008-03-07 143/4=d:2008-03-01 167/8=n:0
@bm 152
FACT 0/20=F951 133/10=T1 143/4=d: 24/4=d: 167/8=n:151 175/3=n:1
@loc data\archive ARC
@bm 161
FACT 0/20=F961 28/4=d:2007-03-09 143/4=d:2007-03-01 167/8=n:0
@bm 162
FACT 0/20=F961 133/10=T1 143/4=d: 24/4=d: 167/8=n:161 175/3=n:1
)");
  const std::string archive(s::kEmptyDbDir), arc(s::kEmptyPrefix);
  struct Row {
    const char* name;
    const char* prefix;
    const char* completed;
    std::vector<std::pair<int, ActionDates>> facts;  // in the row's database
    const char* warning;                              // fragment of an event-log warning
  };
  const Row rows[] = {
      {"two waiting followers; the active one and another action's follower stay", "ABC_", "101",
       {{102, {"2007-03-09", "2007-03-12"}},  // Friday + 1 day: Monday
        {103, {"2007-03-09", "2007-03-13"}},
        {104, {"2007-03-05", "2007-03-06"}},
        {105, {"", ""}}},
       ""},
      {"over a weekend and a holiday", "ABC_", "111", {{112, {"2007-03-16", "2007-03-20"}}}, ""},
      {"0 days on a working day", "ABC_", "121", {{122, {"2007-03-09", "2007-03-09"}}}, ""},
      {"0 days on a Saturday", "ABC_", "131", {{132, {"2007-03-10", "2007-03-12"}}}, ""},
      {"a blank day at the end of a month", "ABC_", "141", {{142, {"2007-03-30", "2007-04-02"}}}, ""},
      {"a year without a CAL record", "ABC_", "151", {{152, {"2008-03-07", "2008-03-08"}}}, ""},
      {"no CAL file", "ARC_", "161", {{162, {"2007-03-09", "2007-03-10"}}}, "bookmark 162"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host::EventLogCapture log;
    std::string error;
    EXPECT_TRUE(r.Complete(row.prefix, row.completed, "2007-03-09", &error)) << error;
    const bool in_archive = std::string(row.prefix) == "ARC_";
    for (const auto& [bookmark, dates] : row.facts)
      EXPECT_EQ(r.Dates(in_archive ? archive : kMainDir, in_archive ? arc : kMain, bookmark), dates) << bookmark;
    if (*row.warning) {
      ASSERT_EQ(log.entries().size(), 1u);
      EXPECT_EQ(log.entries()[0].type, host::EventType::kWarning);
      EXPECT_NE(log.entries()[0].text.find(row.warning), std::string::npos) << log.entries()[0].text;
    } else {
      EXPECT_TRUE(log.entries().empty()) << log.entries()[0].text;
    }
  }
}

}  // namespace
}  // namespace nw::test
