// CalDayStatus: one day's status in CAL, inside a sign-on where it points the thread's module
// copy, on its own where the thread's last sign-on pointed it.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "attachments/action_fixture.h"
#include "attachments/module_sign_on.h"
#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/error.h"
#include "record_files/layer.h"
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
@loc data std
CAL 0/2=n:07 {calendar:2007 03-08}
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
  // Called on its own, it signs on where the thread's last sign-on pointed the module copy, and
  // leaves the copy off its handle again.
  Variant day(MakeDate(2007, 3, 9));
  for (int call = 0; call < 2; ++call) EXPECT_EQ(r.bus().CalDayStatus(day), kHoliday);
  EXPECT_EQ(recordfiles::ModuleCopy().block(recordfiles::kCAL).Handle, 0);
  // A thread that never signed on reads the standard location's CAL, where 2007-03-08 is a
  // holiday; one whose last sign-on went to a database without CAL answers -1.
  int16_t fresh = 0, fresh_working = 0, no_calendar = 0;
  std::thread([&] {
    BusLogic bus;
    Variant thursday(MakeDate(2007, 3, 8)), friday = day;
    fresh = bus.CalDayStatus(thursday);
    fresh_working = bus.CalDayStatus(friday);
    {
      auto conn = std::make_shared<ado::Connection>();
      conn->Open(bus.GetConnectionString());
      ObjectPtr member;
      ModuleSignOn sign_on(member, sql::Dialect::kSqlServer, conn, s::kEmptyPrefix);
    }
    no_calendar = bus.CalDayStatus(friday);
  }).join();
  EXPECT_EQ(fresh, kHoliday);
  EXPECT_EQ(fresh_working, 0);
  EXPECT_EQ(no_calendar, -1);
}

// Its errors name the component as every other method's do, inside a sign-on and on its own.
TEST(CalDayStatusTest, ErrorsNameTheComponent) {
  for (char engine : {'S', 'O'}) {
    SCOPED_TRACE(engine);
    ActionRegistry r(engine);
    r.Load(R"(
@loc data\second XYZ
CAL 0/2=n:07 {calendar:2007 03-09}
@loc data std
CAL 0/2=n:07 {calendar:2007 03-08}
)");
    const sql::Dialect dialect = engine == 'O' ? sql::Dialect::kOracle : sql::Dialect::kSqlServer;
    for (const bool signed_on : {true, false}) {
      ObjectPtr member;
      std::optional<ModuleSignOn> sign_on;
      if (signed_on) sign_on.emplace(member, dialect, r.conn(), s::kSecondPrefix);
      for (const auto& [day, number] : {std::pair{Variant("abc"), kErrTypeMismatch},
                                        std::pair{Variant("071309"), kErrSubscriptRange}}) {
        Variant d = day;
        try {
          r.bus().CalDayStatus(d);
          ADD_FAILURE() << CStr(day);
        } catch (const ComError& e) {
          EXPECT_EQ(e.number(), number);
          EXPECT_EQ(e.source(), "QuorvixNWBO");
        }
      }
    }
  }
}

}  // namespace
}  // namespace nw::test
