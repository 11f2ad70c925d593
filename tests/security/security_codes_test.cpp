/*
 * Checks the lookups behind the guards: the security id of a file part, document or box, a user's
 * level and nominated security, and the translation between ids and codes. A missing item or code
 * gives a plain answer such as "0", "-" or empty text, while a missing user row, a bad prefix or a
 * failed connection raises ComError. Several methods run on the connection handed to them and
 * others take none, so failures are provoked both with a closed connection and with an unreachable
 * registry. Results are mostly trimmed before comparison because columns can come back padded with
 * blanks.
 */
#include "automation/convert.h"
#include "platform/host/event_log.h"
#include "security/security_fixture.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Rows;

class SecurityCodes : public test::SecurityTest {
 protected:
  std::string Text(const Variant& v) { return CStr(v); }
};

TEST_P(SecurityCodes, ItemSecurityIds) {
  // The case holds the result, not the arguments: all calls run while the array is built, so one
  // that throws ends the test before the first comparison.
  struct Case {
    const char* what;
    Variant got;
    std::string_view want;
  };
  // "0" stands for no such item. Quotes and percent signs are plain data, so F% does not find the
  // F files, and 12'34 finds nothing instead of failing.
  const Case cases[] = {
      {"file part", bus().GetFileSec(str(s::kMainPrefix), str(s::kFileNumber), str(s::kFilePart)), s::kSecInternal},
      {"second part", bus().GetFileSec(str(s::kMainPrefix), str(s::kFileNumber), str(s::kFilePart2)),
       s::kSecRestricted},
      {"no such part", bus().GetFileSec(str(s::kMainPrefix), str(s::kFileNumber), "03"), "0"},
      {"file of another database", bus().GetFileSec(str(s::kSecondPrefix), str(s::kFileNumber), "01"),
       s::kSecRestricted},
      {"quoted file", bus().GetFileSec(str(s::kMainPrefix), str(s::kFileWithQuote), "01"), s::kSecPublic},
      {"percent is data", bus().GetFileSec(str(s::kMainPrefix), "F%", "01"), "0"},
      {"document", bus().GetDocSec(str(s::kMainPrefix), str(s::kDocInternalNo)), s::kSecInternal},
      {"document as a number", bus().GetDocSec(str(s::kMainPrefix), "1235"), s::kSecRestricted},
      {"no such document", bus().GetDocSec(str(s::kMainPrefix), "99999999"), "0"},
      {"document key with a quote", bus().GetDocSec(str(s::kMainPrefix), "12'34"), "0"},
      {"box", bus().GetBoxSec(str(s::kBoxInternalNo)), s::kSecInternal},
      {"box as a number", bus().GetBoxSec("2"), s::kSecRestricted},
      {"no such box", bus().GetBoxSec("77777777"), "0"},
  };
  for (const Case& c : cases) {
    // The id is text even when it is "0"; callers must not expect a number.
    EXPECT_TRUE(c.got.isString()) << c.what;
    EXPECT_EQ(Text(c.got), c.want) << c.what;
  }
}

TEST_P(SecurityCodes, ComponentSecurityWithAndWithoutAFilePart) {
  auto on_file = bus().getFileDocAttsSec(str(s::kMainPrefix), str(s::kDocInternalNo), str(s::kAttachNo2), "0001",
                                         "0002", conn());
  // Fatal, because the recordset is dereferenced on the next line.
  ASSERT_TRUE(on_file);
  // The number of columns depends on the data: file, document and attachment while the document
  // has a file part, only the last two without one. Callers must look at the field count before
  // reading by position.
  ASSERT_EQ(on_file->FieldCount(), 3);
  EXPECT_EQ(on_file->FieldName(0), "file_sec");
  auto rows = Rows(*on_file);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Trim(rows[0][0]), s::kSecInternal);    // F100/01
  EXPECT_EQ(Trim(rows[0][1]), s::kSecInternal);    // the document
  EXPECT_EQ(Trim(rows[0][2]), s::kSecRestricted);  // its second attachment

  // An attachment that does not exist gives an empty recordset, not an error.
  EXPECT_TRUE(Rows(*bus().getFileDocAttsSec(str(s::kMainPrefix), str(s::kDocInternalNo), "0009", "0001", "0001",
                                            conn()))
                  .empty());

  // Without its file part the document still answers its own and its attachment's ids.
  std::string f200 = "F200";
  // Removes the file part that document 00001237 refers to. ADOBinary writes the key as a literal
  // that fits the column on either engine.
  conn()->Execute("delete from ABC_file where file_no = " + bus().ADOBinary(f200, 20));
  auto loose = bus().getFileDocAttsSec(str(s::kMainPrefix), "00001237", "0001", "0001", "0001", conn());
  ASSERT_EQ(loose->FieldCount(), 2);
  // Column 0 is now the document's id. Code that kept the three-column positions would take it for
  // the file's.
  EXPECT_EQ(loose->FieldName(0), "doc_sec");
  rows = Rows(*loose);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Trim(rows[0][0]), s::kSecTopSecret);
  EXPECT_EQ(Trim(rows[0][1]), s::kSecTopSecret);
}

TEST_P(SecurityCodes, LevelAndNominatedSecurityOfAUser) {
  EXPECT_EQ(Trim(Text(bus().GetDBLevel(str(s::kMainPrefix), str(s::kUserWithIds)))), s::kLevelUser);
  EXPECT_EQ(Trim(Text(bus().GetDBLevel(str(s::kMainPrefix), str(s::kUserLevel9NoIds)))), s::kLevelFull);
  // Having no access is a stored level that is returned normally. A user without any row raises an
  // error instead, as FailuresReachTheCaller shows.
  EXPECT_EQ(Trim(Text(bus().GetDBLevel(str(s::kEmptyPrefix), str(s::kUserWithIds)))), s::kLevelNone);
  EXPECT_EQ(Trim(Text(bus().GetDBLevel(str(s::kMainPrefix), str(s::kUserWithQuote)))), s::kLevelUser);

  // The nominated id is kept per database: the same user has the internal one in the main database
  // and the restricted one in the second.
  EXPECT_EQ(Trim(Text(bus().getUserNomSec(str(s::kMainPrefix), str(s::kUserWithIds)))), s::kSecInternal);
  EXPECT_EQ(Trim(Text(bus().getUserNomSec(str(s::kMainPrefix), str(s::kUserLevel9WithIds)))), s::kSecTopSecret);
  EXPECT_EQ(Trim(Text(bus().getUserNomSec(str(s::kSecondPrefix), str(s::kUserWithIds)))), s::kSecRestricted);
  EXPECT_EQ(Trim(Text(bus().getUserNomSec(str(s::kMainPrefix), str(s::kUserWithQuote)))), s::kSecPublic);
}

TEST_P(SecurityCodes, CodesOfAUserInRankOrder) {
  // Column 0 is the id and column 1 its code. The order of the rows matters here, so they are
  // compared by position and not sorted first.
  auto smith = bus().getAllSecCodeBookmark(str(s::kMainPrefix), str(s::kUserWithIds), conn());
  auto rows = Rows(*smith);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Trim(rows[0][0]), "12");
  EXPECT_EQ(Trim(rows[0][1]), s::kSecCodeInternal);
  EXPECT_EQ(Trim(rows[1][0]), "34");
  EXPECT_EQ(Trim(rows[1][1]), "RESTRICTED");

  rows = Rows(*bus().getAllSecCodeBookmark(str(s::kMainPrefix), str(s::kUserLevel9WithIds), conn()));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Trim(rows[0][1]), s::kSecCodeTopSecret);
  rows = Rows(*bus().getAllSecCodeBookmark(str(s::kMainPrefix), str(s::kUserWithQuote), conn()));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Trim(rows[0][1]), "PUBLIC");
  // A user without grants gets no rows and no error, unlike getUsersLowestSecCode, which fails for
  // the same user.
  EXPECT_TRUE(Rows(*bus().getAllSecCodeBookmark(str(s::kMainPrefix), str(s::kUserNoAccess), conn())).empty());
  EXPECT_TRUE(Rows(*bus().getAllSecCodeBookmark(str(s::kEmptyPrefix), str(s::kUserWithIds), conn())).empty());

  // The answer is the last code in the order checked above: of INTERNAL and RESTRICTED it is
  // RESTRICTED.
  EXPECT_EQ(Trim(Text(bus().getUsersLowestSecCode(str(s::kMainPrefix), str(s::kUserWithIds), conn()))),
            "RESTRICTED");
  EXPECT_EQ(Trim(Text(bus().getUsersLowestSecCode(str(s::kSecondPrefix), str(s::kUserWithIds), conn()))),
            "RESTRICTED");
}

TEST_P(SecurityCodes, IdsAndCodesBothWays) {
  EXPECT_EQ(Trim(bus().asecIdToSecCode(str(s::kSecInternal))), s::kSecCodeInternal);
  EXPECT_EQ(Trim(bus().asecIdToSecCode("78")), s::kSecCodeTopSecret);
  // SQL Server's conversion pads the code to 30 characters; Oracle's reading trims it.
  EXPECT_EQ(bus().asecIdToSecCode("12").size(), oracle() ? s::kSecCodeInternal.size() : 30u);
  // An unknown id gives "-", while an unknown code gives empty text below, so callers need a
  // different test for each direction.
  EXPECT_EQ(bus().asecIdToSecCode("999999"), "-");
  // The id is compared with a number: a text that is none fails, as data, never as SQL.
  EXPECT_THROW(bus().asecIdToSecCode("1' or '1'='1"), ComError);

  EXPECT_EQ(bus().SecCodeToasecId(str(s::kSecCodeInternal)), "12");
  EXPECT_EQ(bus().SecCodeToasecId(str(s::kSecCodeTopSecret)), "78");
  EXPECT_EQ(bus().SecCodeToasecId("NOSUCHCODE"), "");
  // Codes are compared as text, so this input simply matches no code. The similar input above
  // fails only because an id has to become a number.
  EXPECT_EQ(bus().SecCodeToasecId("X' or 'a'='a"), "");
  // A code in any letter case: Oracle's statement upper-cases both sides, SQL Server
  // compares texts without regard to case.
  EXPECT_EQ(bus().SecCodeToasecId("internal"), "12");
}

TEST_P(SecurityCodes, FailuresReachTheCaller) {
  // Spans the whole test: the methods called here raise their errors and leave the event log
  // empty.
  host::EventLogCapture log;
  const std::string main(s::kMainPrefix);
  // Reads of a first row that is not there.
  EXPECT_THROW(bus().GetDBLevel(main, "NOSUCHUSER"), ComError);
  EXPECT_THROW(bus().getUserNomSec(main, str(s::kUserNoAccess)), ComError);  // blank officer: no ao row
  EXPECT_THROW(bus().getUsersLowestSecCode(main, str(s::kUserNoAccess), conn()), ComError);
  // Prefixes that fail the check.
  EXPECT_THROW(bus().GetFileSec("AB;C", str(s::kFileNumber), "01"), ComError);
  EXPECT_THROW(bus().GetDocSec("A B", str(s::kDocInternalNo)), ComError);
  EXPECT_THROW(bus().getFileDocAttsSec("A'B", str(s::kDocInternalNo), "0001", "0001", "0001", conn()), ComError);
  EXPECT_THROW(bus().getUserNomSec("", str(s::kUserWithIds)), ComError);
  EXPECT_THROW(bus().getAllSecCodeBookmark("AB;C", str(s::kUserWithIds), conn()), ComError);
  // A closed connection of the caller's.
  EXPECT_THROW(bus().getAllSecCodeBookmark(main, str(s::kUserWithIds), reg_.ClosedConnection()), ComError);
  // No database at all.
  {
    // The block limits the unreachable registry to these three calls. None of them is given a
    // connection, so each depends on the registry to get one.
    test::UnreachableRegistry away;
    EXPECT_THROW(bus().GetBoxSec(str(s::kBoxInternalNo)), ComError);
    EXPECT_THROW(bus().asecIdToSecCode(str(s::kSecInternal)), ComError);
    EXPECT_THROW(bus().SecCodeToasecId(str(s::kSecCodeInternal)), ComError);
  }
  EXPECT_TRUE(log.entries().empty());
}

// A prefix compared with std_db.db_prefix as a value: SQL Server ignores its trailing blanks,
// Oracle compares every byte, so it names the database on one and none on the other. Only a
// prefix longer than any database's, or a text longer than any value, is refused.
TEST_P(SecurityCodes, APrefixComparedAsAValueKeepsTheServersBlankRule) {
  const std::string main(s::kMainPrefix), user(s::kUserWithIds);
  // Turns the outcome into text: empty for success, otherwise the number, a blank and the
  // description, as in "5 Invalid database prefix". Other exception types pass through and fail
  // the test.
  auto error_of = [](auto&& call) {
    try {
      call();
      return std::string();
    } catch (const ComError& e) {
      return std::to_string(e.number()) + " " + e.description();
    }
  };
  // ABC has three characters, so the padded lengths are 30, 31 and 503. 31 characters are refused
  // below when they are letters, but blanks at the end do not count towards the limit.
  for (std::size_t blanks : {27u, 28u, 500u}) {
    SCOPED_TRACE(blanks);
    const std::string padded = main + std::string(blanks, ' ');
    if (oracle()) {
      // No row: the member fails as for a user of no database, not as for a bad prefix.
      for (const std::string& error : {error_of([&] { bus().GetDBLevel(padded, user); }),
                                       error_of([&] { bus().GetUserAO(padded, user); })}) {
        // Both checks are needed: the call must fail, and it must fail for want of a row, not
        // because of the prefix.
        EXPECT_NE(error, "");
        EXPECT_EQ(error.find("Invalid database prefix"), std::string::npos) << error;
      }
    } else {
      EXPECT_EQ(Trim(Text(bus().GetDBLevel(padded, user))), s::kLevelUser);
      // Only the prefix is padded. The officer comes back with the blanks of its own column, which
      // is why it is not trimmed here.
      EXPECT_EQ(bus().GetUserAO(padded, user), "AO1       ");
    }
  }
  // 8003 characters exceed the limit for any text, and that is reported ahead of the rule that
  // overlooks trailing blanks.
  EXPECT_EQ(error_of([&] { bus().GetDBLevel(main + std::string(8000, ' '), user); }),
            "5 Text too long: give at most 8000 characters");
  EXPECT_EQ(error_of([&] { bus().GetDBLevel(main + std::string(28, 'A'), user); }), "5 Invalid database prefix");
  // Dropping the blank still leaves 31 characters, so the prefix is refused.
  EXPECT_EQ(error_of([&] { bus().GetUserAO(main + std::string(28, 'A') + " ", user); }),
            "5 Invalid database prefix");
}

TEST_P(SecurityCodes, AFailureThroughTheInterfaceCarriesItsNumber) {
  std::vector<Variant> args{Variant(str(s::kMainPrefix)), Variant("NOSUCHUSER")};
  Variant result;
  ExcepInfo info;
  // Through DispInvoke the error arrives as a nonzero status with a filled ExcepInfo, not as a C++
  // exception.
  EXPECT_NE(bus().DispInvoke("GetDBLevel", 1, args, result, info), 0);
  EXPECT_FALSE(info.description.empty());
  args = {Variant(str(s::kMainPrefix)), Variant(str(s::kUserWithIds))};
  // The same result and info variables serve again, so a failed call does not spoil the next one.
  EXPECT_EQ(bus().DispInvoke("GetDBLevel", 1, args, result, info), 0);
  EXPECT_EQ(Trim(CStr(result)), s::kLevelUser);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, SecurityCodes, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
