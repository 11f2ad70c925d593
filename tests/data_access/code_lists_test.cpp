/*
 * Checks the lookups that supply code lists, e-mail attachment formats and organisation units, on
 * both engines. Seven list methods share one signature and report through three out-parameters, so
 * they run through a member pointer and Call gathers what they wrote into an Answer. The other
 * lookups return their result and put a failure text in an optional error argument. Tests of
 * logging create an EventLogCapture before the call and count its entries, so that a failure
 * logged twice is noticed too.
 */
#include <gtest/gtest.h>

#include "data_access/lookup_fixture.h"
#include "platform/host/event_log.h"

namespace nw {
namespace {

namespace s = tools::sample;
using test::Rows;
using Strings = std::vector<std::string>;
using CodeListMethod = void (BusLogic::*)(Variant&, Variant&, Variant&, Variant&, Variant&);

class CodeLists : public test::LookupTest {
 protected:
  struct Answer {
    RecordsetPtr rs;
    Variant out, ok, desc;
  };
  // Prefix and connection are taken by value because the methods need variables they can refer to.
  // The description starts with a marker, which lets a test show that success leaves it alone. The
  // recordset stays null unless the out value really holds one.
  Answer Call(CodeListMethod method, Variant prefix, Variant connection) {
    Answer a;
    a.desc = Variant("untouched");
    (bus().*method)(prefix, connection, a.out, a.ok, a.desc);
    if (a.out.isObject()) a.rs = std::dynamic_pointer_cast<ado::Recordset>(a.out.object());
    return a;
  }
  Answer Call(CodeListMethod method) { return Call(method, Variant(s::kMainTablePrefix), Variant(ObjectPtr(conn()))); }
};

TEST_P(CodeLists, EachListAnswersItsRows) {
  struct Case {
    const char* name;
    CodeListMethod method;
    const char* field;
    Strings values;
    int columns;
  };
  // The officer's name is split before its last a because that letter is a hex digit: in one
  // literal it would be read as part of the \xED escape.
  const Case cases[] = {
      // A lower-case code still lies within class D; class C and E rows never do.
      {"GetDisposition", &BusLogic::GetDisposition, "rs_code_key", {"D001", "D003", "D004", "D005", "D006", "Dlow"}, 2},
      {"GetAuthor", &BusLogic::GetAuthor, "rs_code_key", {"AORG", "APER"}, 2},
      {"GetDocType", &BusLogic::GetDocType, "rs_code_key", {"GLET", "GMEM"}, 2},
      {"GetBoxStatus", &BusLogic::GetBoxStatus, "rs_code_key", {"TACTIVE", "TCLOSED"}, 1},
      {"GetDepartment", &BusLogic::GetDepartment, "rs_dept_name", {"Records", "Finance"}, 2},
      {"GetBoxType", &BusLogic::GetBoxType, "rs_boxt_type", {"A4"}, 2},
      // In name order (these names sort alike with and without regard to letter case).
      {"GetActionOfficer", &BusLogic::GetActionOfficer, "rs_ao_name",
       {"Admin Nine", "John Smith", "Jos\xE9 Garc\xED" "a", "Mary Boss", "Pat O'Brien"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = Call(c.method);
    EXPECT_EQ(a.ok, Variant(true));
    EXPECT_EQ(a.desc, Variant("untouched"));
    ASSERT_TRUE(a.rs);
    EXPECT_EQ(a.rs->FieldCount(), c.columns);
    Strings values = Trimmed(*a.rs, c.field);
    // GetActionOfficer is left unsorted here and below, since its order is part of what is tested.
    if (c.method != &BusLogic::GetActionOfficer) std::sort(values.begin(), values.end());
    Strings expected = c.values;
    if (c.method != &BusLogic::GetActionOfficer) std::sort(expected.begin(), expected.end());
    EXPECT_EQ(values, expected);
  }
  Answer d = Call(&BusLogic::GetDisposition);
  EXPECT_EQ(Trim(Rows(*d.rs)[0][1]), "Registry");
}

const std::pair<const char*, CodeListMethod> kCodeListMethods[] = {
    {"GetDisposition", &BusLogic::GetDisposition}, {"GetDepartment", &BusLogic::GetDepartment},
    {"GetActionOfficer", &BusLogic::GetActionOfficer}, {"GetAuthor", &BusLogic::GetAuthor},
    {"GetDocType", &BusLogic::GetDocType}, {"GetBoxStatus", &BusLogic::GetBoxStatus},
    {"GetBoxType", &BusLogic::GetBoxType},
};

TEST_P(CodeLists, AFailedQueryGivesTheDescriptionAndLogsTheFullText) {
  for (const auto& [name, method] : kCodeListMethods) {
    SCOPED_TRACE(name);
    host::EventLogCapture log;
    // A database whose tables do not exist.
    Answer a = Call(method, Variant("QQQ_"), Variant(ObjectPtr(conn())));
    EXPECT_EQ(a.ok, Variant(false));
    const std::string text = CStr(a.desc);
    EXPECT_NE(text.find("no such table"), std::string::npos) << text;
    EXPECT_EQ(text.find("VestrolaNW error"), std::string::npos) << text;
    EXPECT_TRUE(a.out.isObject());
    EXPECT_FALSE(a.rs);
    // One entry, in GetRecords' full form.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(log.contains("VestrolaNW error: "));
    EXPECT_TRUE(log.contains(" GetRecords:" + text));
  }
}

TEST_P(CodeLists, AFailureOfItsOwnStepsGivesTheDescription) {
  // Both cases fail before a query is run: the first has a text where a connection belongs, the
  // second a prefix with characters that are refused. The out value therefore stays empty, whereas
  // after a failed query it holds an object.
  const std::pair<Variant, Variant> cases[] = {
      {Variant(s::kMainTablePrefix), Variant("not a connection")},
      {Variant("ABC_code;--"), Variant(ObjectPtr(conn()))},
  };
  for (const auto& [name, method] : kCodeListMethods) {
    for (const auto& [prefix, connection] : cases) {
      SCOPED_TRACE(name);
      host::EventLogCapture log;
      Answer a = Call(method, prefix, connection);
      EXPECT_EQ(a.ok, Variant(false));
      const std::string text = CStr(a.desc);
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(text.find("VestrolaNW error"), std::string::npos) << text;
      ASSERT_EQ(log.entries().size(), 1u);
      EXPECT_TRUE(log.contains(text));
      EXPECT_TRUE(a.out.isEmpty());
    }
  }
  // Call starts with an empty out value and could not tell untouched from cleared. A preset text
  // shows that the method leaves it alone when it fails this early.
  Variant prefix(s::kMainTablePrefix), connection("x"), out("unassigned"), ok, desc;
  bus().GetBoxType(prefix, connection, out, ok, desc);
  EXPECT_EQ(out, Variant("unassigned"));
  EXPECT_EQ(CStr(desc), "Type mismatch");
}

TEST_P(CodeLists, ByNameTheOutParametersAreWrittenBack) {
  std::vector<Variant> args{Variant(s::kMainTablePrefix), Variant(ObjectPtr(conn())), Variant(), Variant(), Variant()};
  bus().Invoke("GetBoxStatus", args);
  EXPECT_EQ(args[3], Variant(true));
  ASSERT_TRUE(args[2].isObject());
  auto rs = std::dynamic_pointer_cast<ado::Recordset>(args[2].object());
  ASSERT_TRUE(rs);
  EXPECT_EQ(Rows(*rs).size(), 2u);
}

TEST_P(CodeLists, DispositionCodesStopAtTheLetterZ) {
  Variant error;
  auto rs = bus().GetCodeDispositionRecord(str(s::kMainTablePrefix), conn(), &error);
  ASSERT_TRUE(rs) << CStr(error);
  EXPECT_EQ(Names(*rs), (Strings{"code", "description"}));
  // Dlow is missing although GetDisposition returns it: its second letter is lower case and sorts
  // after Z, where this lookup's range ends.
  EXPECT_EQ(Trimmed(*rs, "code"), (Strings{"D001", "D003", "D004", "D005", "D006"}));
  EXPECT_EQ(Trimmed(*rs, "description")[1], "Archives");
  EXPECT_FALSE(bus().GetCodeDispositionRecord(str(s::kMainTablePrefix), reg_.ClosedConnection(), &error));
  EXPECT_NE(CStr(error).find(" GetCodeDispositionRecord:"), std::string::npos);
}

TEST_P(CodeLists, EmailAttachmentFormatsAsAnArray) {
  const std::string conn_string = bus().GetConnectionString();
  Variant formats = bus().GetEmailAttachmentFormats(str(s::kMainPrefix), conn_string);
  ASSERT_TRUE(formats.isArray());
  const SafeArray& a = formats.array();
  ASSERT_EQ(a.dims(), 2);
  // The first dimension is the column and the second the row. Upper bounds are inclusive, so 1 and
  // 2 mean two columns and three rows.
  EXPECT_EQ(a.ubound(1), 1);
  ASSERT_EQ(a.ubound(2), 2);
  Strings codes;
  for (int32_t row = 0; row <= 2; ++row) {
    codes.push_back(Trim(FieldText(a.at({1, row}))));
    EXPECT_FALSE(a.at({0, row}).isNull());
  }
  EXPECT_EQ(codes, (Strings{"DOC", "PDF", "TXT"}));
  // No class E rows.
  EXPECT_TRUE(bus().GetEmailAttachmentFormats(str(s::kSecondPrefix), conn_string).isEmpty());

  host::EventLogCapture log;
  Variant error;
  EXPECT_TRUE(bus().GetEmailAttachmentFormats("AB;C", conn_string, &error).isEmpty());
  // The caller gets the bare message and the log adds the method name; GetOrgRecord, below, puts
  // the name in the caller's text as well.
  EXPECT_EQ(CStr(error), "Invalid database prefix");
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_TRUE(log.contains(" GetEmailAttachmentFormats:Invalid database prefix"));
}

TEST_P(CodeLists, OrganisationUnitsBySelector) {
  struct Case {
    const char* by;
    const char* value;
    Strings units;
  };
  // Selectors match without regard to case or outer blanks, and one that is not known acts like *,
  // returning all units and ignoring the value. WITHIN goes down one level: ORG3 lies in ORG1,
  // which lies in ORG0, yet ORG0 answers with ORG1 and ORG2 alone. The quote in O'RG stays part of
  // the value, so it matches nothing and raises no error.
  const Case cases[] = {
      {" within ", "ORG0", {"ORG1", "ORG2"}},
      {"WITHIN", "ORG1", {"ORG3"}},
      {"Manager", "AO1", {"ORG1", "ORG3"}},
      {"ORGNUMBER", "ORG2", {"ORG2"}},
      {"ORGNUMBER", "O'RG", {}},
      {"*", "ORG0", {"ORG0", "ORG1", "ORG2", "ORG3"}},
      {"anything", "", {"ORG0", "ORG1", "ORG2", "ORG3"}},
  };
  for (const Case& c : cases) {
    Variant error;
    auto rs = bus().GetOrgRecord(str(s::kMainTablePrefix), c.by, c.value, conn(), &error);
    ASSERT_TRUE(rs) << CStr(error);
    Strings units = Trimmed(*rs, "org_no");
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, c.units) << c.by << " " << c.value;
  }
  auto one = bus().GetOrgRecord(str(s::kMainTablePrefix), "ORGNUMBER", "ORG3", conn());
  EXPECT_EQ(Names(*one), (Strings{"org_within", "org_no", "org_name", "org_loc", "org_tele", "org_manager"}));
  EXPECT_EQ(Trimmed(*one, "org_name"), (Strings{"Mail room"}));
  Variant error;
  EXPECT_FALSE(bus().GetOrgRecord("AB;C_", "*", "", conn(), &error));
  EXPECT_NE(CStr(error).find(" GetOrgRecord:Invalid database prefix"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, CodeLists, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
