/*
 * Runs the author, abstract, registration number and page count lookups on a sample registry, once
 * for each of the engine letters S and O. The calls differ when nothing matches: an empty
 * recordset or empty text without an error, an error for GetDocRegistration, and "0" for
 * GetDocIPages. Real failures go into the error variant, except from GetDocIPages, which throws
 * and logs nothing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "calvexinary/error.h"
#include "component/literals.h"
#include "data_access/lookup_fixture.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Column;
using test::Rows;

class DocumentAbstracts : public test::LookupTest {};

TEST_P(DocumentAbstracts, AuthorByEitherFormOfTheInternalNumber) {
  // The short form must find the row stored as 00001234; GetDocAbstract2 below does not accept it.
  for (const char* number : {"1234", "00001234"}) {
    auto rs = bus().GetAuthorsName(str(s::kMainTablePrefix), number, conn());
    ASSERT_TRUE(rs) << number;
    EXPECT_EQ(Trimmed(*rs, "doc_author"), (std::vector<std::string>{"J. Smith"})) << number;
  }
  Variant error;
  auto none = bus().GetAuthorsName(str(s::kMainTablePrefix), "9999", conn(), &error);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Eof());
  EXPECT_TRUE(error.isEmpty());
}

TEST_P(DocumentAbstracts, AbstractJoinsItsTwoParts) {
  // The first part alone when the second is missing, and the reverse.
  Native("UPDATE ABC_doc SET doc_abstract1 = NULL WHERE doc_abstract1 = 'TAX'");
  // The parts are joined without a separator, so "TAX RETURN FOR 2002" and "Filed by accounts" run
  // together. R% gives empty text, as the percent sign is not a wildcard.
  const std::pair<std::string_view, const char*> cases[] = {
      {s::kDocRegistration, "TAX RETURN FOR 2002Filed by accounts"},
      {s::kDocInBox, "RETURN OF TAX"},
      {"R0000011", "RETURN"},
      {s::kDocArchived, ""},
      {s::kDocWithQuote, "QUOTED REGISTRATION"},
      {"R0000099", ""},
      {"R%", ""},
  };
  for (const auto& [reg, abstract] : cases) {
    Variant error;
    EXPECT_EQ(Trim(bus().GetDocAbstract1(str(s::kMainTablePrefix), str(reg), conn(), &error)), abstract) << reg;
    EXPECT_TRUE(error.isEmpty()) << reg;
  }
  // By internal number only the stored eight-character form matches.
  EXPECT_EQ(Trim(bus().GetDocAbstract2(str(s::kMainTablePrefix), str(s::kDocInternalNo), conn())),
            "TAX RETURN FOR 2002Filed by accounts");
  EXPECT_EQ(bus().GetDocAbstract2(str(s::kMainTablePrefix), "1234", conn()), "");
}

TEST_P(DocumentAbstracts, RegistrationNumber) {
  // SQL Server reads it at the server's default char length.
  const std::string expected = oracle() ? str(s::kDocRegistration) : PadRight(s::kDocRegistration, 30);
  EXPECT_EQ(bus().GetDocRegistration(str(s::kMainTablePrefix), "1234", conn()), expected);
  EXPECT_EQ(bus().GetDocRegistration(str(s::kMainTablePrefix), str(s::kDocInternalNo), conn()), expected);

  host::EventLogCapture log;
  Variant error;
  EXPECT_EQ(bus().GetDocRegistration(str(s::kMainTablePrefix), "9999", conn(), &error), "");
  const std::string text = CStr(error);
  // rfind with start 0 tests only the beginning of the text, so this is a prefix check.
  EXPECT_EQ(text.rfind("VestrolaNW error: ", 0), 0u) << text;
  EXPECT_NE(text.find(" GetDocRegistration:"), std::string::npos) << text;
  EXPECT_TRUE(log.contains(text));
}

TEST_P(DocumentAbstracts, FailuresAreReportedWithTheirLabels) {
  auto closed = reg_.ClosedConnection();
  // The closed connection makes three of the calls fail; GetDocAbstract2 gets an open one, so its
  // failure comes from the semicolon in the prefix.
  const std::pair<const char*, std::function<void(Variant*)>> cases[] = {
      {" GetAuthorsName:", [&](Variant* e) { EXPECT_FALSE(bus().GetAuthorsName("ABC_", "1", closed, e)); }},
      {" GetDocAbstract1:", [&](Variant* e) { EXPECT_EQ(bus().GetDocAbstract1("ABC_", "R1", closed, e), ""); }},
      {" GetDocAbstract2:", [&](Variant* e) { EXPECT_EQ(bus().GetDocAbstract2("AB;C_", "1", conn(), e), ""); }},
      {" GetDocRegistration:", [&](Variant* e) { EXPECT_EQ(bus().GetDocRegistration("ABC_", "1", closed, e), ""); }},
  };
  for (const auto& [label, call] : cases) {
    Variant error;
    call(&error);
    EXPECT_NE(CStr(error).find(label), std::string::npos) << CStr(error);
  }
}

TEST_P(DocumentAbstracts, PageCountHasNoFailureHandler) {
  // Takes kMainPrefix where the lookups above take kMainTablePrefix, and returns the count as
  // text.
  EXPECT_EQ(bus().GetDocIPages(str(s::kMainPrefix), "1234", conn()), s::kDocIPages);
  EXPECT_EQ(bus().GetDocIPages(str(s::kMainPrefix), "9999", conn()), "0");
  host::EventLogCapture log;
  // With no error argument to fill, a closed connection and a malformed prefix both reach the
  // caller as ComError, so callers must be ready to catch it.
  EXPECT_THROW(bus().GetDocIPages(str(s::kMainPrefix), "1234", reg_.ClosedConnection()), ComError);
  EXPECT_THROW(bus().GetDocIPages("ABC_doc;--", "1234", conn()), ComError);
  EXPECT_TRUE(log.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, DocumentAbstracts, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
