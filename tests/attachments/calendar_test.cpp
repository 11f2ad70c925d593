// CalDayStatus: one day's status in CAL of the thread's module copy, which only an activation
// (or the same sign-on, as here) points at a database.
#include <gtest/gtest.h>

#include <thread>

#include "attachments/action_fixture.h"
#include "attachments/module_sign_on.h"
#include "automation/dates.h"
#include "calvexinary/error.h"
#include "tools/sample_registry.h"

namespace nw::test {
namespace {

namespace s = tools::sample;

TEST(CalDayStatusTest, ReadsYearMonthAndDayFromEachForm) {
  ActionRegistry r;
  // In the second database, 2003-01-15 and 2007-03-09 are holidays ("H").
  r.Load(R"(
@loc data\second XYZ
CAL 0/2=n:03 {calendar:2003 01-15}
CAL 0/2=n:07 {calendar:2007 03-09}
)");
  constexpr int16_t kHoliday = 'H';
  struct Row {
    const char* name;
    Variant day;
    int16_t status;  // when error is 0
    int32_t error;
  };
  const Row rows[] = {
      {"a Date", Variant(MakeDate(2007, 3, 9)), kHoliday, 0},
      {"an Integer", Variant(int16_t{30115}), kHoliday, 0},
      {"a Long", Variant(int32_t{70309}), kHoliday, 0},
      {"six characters", Variant("070309"), kHoliday, 0},
      {"a date text", Variant("2007-03-09"), kHoliday, 0},
      {"not a date", Variant("abc"), 0, kErrTypeMismatch},
      {"month 13", Variant("071309"), 0, kErrSubscriptRange},
      {"a Double", Variant(70309.0), 0, kErrTypeMismatch},
  };
  {
    ObjectPtr member;
    ModuleSignOn sign_on(member, sql::Dialect::kSqlServer, r.conn(), s::kSecondPrefix);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      Variant day = row.day;
      try {
        EXPECT_EQ(r.bus().CalDayStatus(day), row.status);
        EXPECT_EQ(row.error, 0);
      } catch (const ComError& e) {
        EXPECT_EQ(e.number(), row.error);
      }
    }
  }
  // Signed off, and on a thread that never set its module copy up: -1.
  Variant day(MakeDate(2007, 3, 9));
  EXPECT_EQ(r.bus().CalDayStatus(day), -1);
  int16_t fresh = 0;
  std::thread([&fresh, day]() mutable { fresh = BusLogic().CalDayStatus(day); }).join();
  EXPECT_EQ(fresh, -1);
}

}  // namespace
}  // namespace nw::test
