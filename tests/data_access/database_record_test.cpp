/*
 * Checks how GetDatabaseRecord picks rows of std_db and how two options are read from single
 * characters in the configuration tables. The parameterized tests run once for S and once for O on
 * a shared fixture, which supplies the bus, an open connection and direct SQL for changing rows.
 * Failures are provoked with a closed connection or a bad prefix, then looked for in the error
 * variant and the event log. The layout test builds its own registries instead.
 */
#include <gtest/gtest.h>

#include "component/literals.h"
#include "data_access/lookup_fixture.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "tools/registry_builder.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Rows;
using Strings = std::vector<std::string>;

class DatabaseRecord : public test::LookupTest {};

TEST_P(DatabaseRecord, RowsByNameOrAll) {
  struct Case {
    const char* name;
    Strings names;
  };
  // The star is recognised after trimming and selects all three rows. The other values are literal
  // names: letter case counts, a quote is data and a percent sign is no wildcard.
  const Case cases[] = {
      {"*", {"ARCHIVE", "MAINREG", "SECONDREG"}},
      {" * ", {"ARCHIVE", "MAINREG", "SECONDREG"}},
      {"MAINREG", {"MAINREG"}},
      {"mainreg", {}},
      {"O'REG", {}},
      {"MAIN%", {}},
  };
  for (const Case& c : cases) {
    Variant error;
    auto rs = bus().GetDatabaseRecord(c.name, conn(), &error);
    // A name without a match still gives a recordset, only an empty one; null means failure.
    ASSERT_TRUE(rs) << c.name << CStr(error);
    Strings names = Trimmed(*rs, "db_name");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.name;
  }
  auto main = bus().GetDatabaseRecord(str(s::kMainDbName), conn());
  EXPECT_EQ(test::Column(*main, "db_name")[0], PadRight(s::kMainDbName, 10));
  EXPECT_EQ(Trimmed(*main, "db_prefix")[0], s::kMainPrefix);
}

TEST_P(DatabaseRecord, ANameLongerThanTheColumn) {
  // A stored name of exactly ten letters has no padding, so TENLETTERSXY cut to ten equals it.
  Native("UPDATE std_db SET db_name = 'TENLETTERS' WHERE db_prefix = 'ARC'");
  // SQL Server cuts the name to ten bytes; Oracle does not and finds nothing.
  auto rs = bus().GetDatabaseRecord("TENLETTERSXY", conn());
  ASSERT_TRUE(rs);
  EXPECT_EQ(Rows(*rs).size(), oracle() ? 0u : 1u);
}

TEST_P(DatabaseRecord, ConfigurationOptions) {
  EXPECT_TRUE(bus().CheckOutLatestVersionOnly(str(s::kMainTablePrefix), conn()));
  EXPECT_EQ(bus().FileSearchOptionType(conn()), std::string(1, s::kFileSearchOptionType));
  // A Null piece on SQL Server, "N" on Oracle; no row at all.
  EXPECT_FALSE(bus().CheckOutLatestVersionOnly(str(s::kSecondTablePrefix), conn()));
  EXPECT_FALSE(bus().CheckOutLatestVersionOnly(str(s::kEmptyPrefix) + "_", conn()));

  // Only an upper-case "Y" counts; the search option comes unchanged.
  Native("UPDATE ABC_conf SET conf_part5 = substr(conf_part5, 1, 192) || 'y' || substr(conf_part5, 194, 4) || 'y' ||"
         " substr(conf_part5, 199) WHERE conf_key = 'C00'");
  // Each splice replaces single characters and keeps the length: here 33 characters precede the y
  // at 34, and 35 to 189 follow before the y at 190.
  Native("UPDATE std_conf SET conf_part2 = substr(conf_part2, 1, 33) || 'y' || substr(conf_part2, 35, 155) || 'y' ||"
         " substr(conf_part2, 191) WHERE conf_key = 'C00'");
  EXPECT_FALSE(bus().CheckOutLatestVersionOnly(str(s::kMainTablePrefix), conn()));
  EXPECT_EQ(bus().FileSearchOptionType(conn()), "y");
  Native("DELETE FROM std_conf WHERE conf_key = 'C00'");
  // Without the row the answer falls back to N, the same value a failure gives below, so only the
  // error text tells them apart.
  EXPECT_EQ(bus().FileSearchOptionType(conn()), "N");

  // Opened here so that the two entries counted at the end come from the failing calls alone.
  host::EventLogCapture log;
  Variant error;
  EXPECT_FALSE(bus().CheckOutLatestVersionOnly("ABC_conf;--", conn(), &error));
  EXPECT_NE(CStr(error).find(" CheckOutLatestVersionOnly:Invalid database prefix"), std::string::npos);
  error = Variant();
  EXPECT_EQ(bus().FileSearchOptionType(reg_.ClosedConnection(), &error), "N");
  EXPECT_NE(CStr(error).find(" FileSearchOptionType:"), std::string::npos);
  EXPECT_EQ(log.entries().size(), 2u);
}

TEST_P(DatabaseRecord, FailureIsReported) {
  host::EventLogCapture log;
  Variant error;
  EXPECT_FALSE(bus().GetDatabaseRecord("*", reg_.ClosedConnection(), &error));
  EXPECT_NE(CStr(error).find(" GetDatabaseRecord:"), std::string::npos);
  EXPECT_TRUE(log.contains(CStr(error)));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, DatabaseRecord, ::testing::Values('S', 'O'), test::EngineName);

// The two layouts of std_db on each engine: the FTP columns come only from the older one.
TEST(DatabaseRecordLayouts, FtpColumnsOnlyFromTheFtpLayout) {
  using tools::DbTableLayout;
  // Six columns are indexes 0 to 5, ending with db_valid; the older layout adds five more, up to
  // index 10.
  const std::tuple<char, DbTableLayout, int> cases[] = {
      {'S', DbTableLayout::kFtp, 11},
      {'S', DbTableLayout::kSecurePath, 6},
      {'O', DbTableLayout::kFtp, 11},
      {'O', DbTableLayout::kSecurePath, 6},
  };
  for (const auto& [engine, layout, columns] : cases) {
    SCOPED_TRACE(std::string(1, engine) + " " + std::to_string(columns));
    test::TempDir dir;
    // Must be set before the bus is asked for its connection string, which depends on the setup
    // record in this folder.
    test::ScopedEnv app_path("NW_APP_PATH", dir.str());
    tools::RegistryOptions options;
    options.dir = dir.str();
    options.engine = engine;
    options.db_layout = layout;
    tools::CreateRegistry(options);
    BusLogic bus;
    auto conn = std::make_shared<ado::Connection>();
    conn->Open(bus.GetConnectionString());
    host::TraceCapture trace;
    Variant error;
    auto rs = bus.GetDatabaseRecord(std::string(s::kSecondDbName), conn, &error);
    ASSERT_TRUE(rs) << CStr(error);
    ASSERT_EQ(rs->FieldCount(), columns);
    EXPECT_EQ(rs->FieldName(5), "db_valid");
    if (columns == 11) {
      EXPECT_EQ(rs->FieldName(10), "db_ftp_userpasswd");
      EXPECT_EQ(Trim(FieldText(rs->Collect(Variant("db_ftp_username")))), "nwftp");
    }
    // The statement names the columns and holds none of their values.
    for (const auto& line : trace.lines()) EXPECT_EQ(line.find("nwftp"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace nw
