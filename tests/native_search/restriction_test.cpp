// Record restriction and the record security tests: one candidate of a search against its
// criteria array (codes, a place, inclusive date ranges), the reading of a candidate by its
// internal number, and the user's level and codes against the record's.
#include <functional>

#include "automation/convert.h"
#include "automation/dates.h"
#include "native_search/zelole_fixture.h"
#include "native_search/zelole_private.h"
#include "record_files/file_table.h"

namespace nw::test {
namespace {

using P = ZelolePrivate;
using recordfiles::Field;

// Per kind an undated record and a dated one whose date fields each hold another day and whose
// level only a "Z" user sees; the box and file parts: the undated one never moved, the dated one
// moved ELSEWHERE.
constexpr char kRecords[] = R"(
@loc data\rst RST
CONF 0/3=C00 843/4=n:0500
DOCS 0/20=R1 615/4=01 20/4=n:1 24/8=n:21 82/3=LET 495/10=7Y 578/10=CODEB 85/4=d: 89/4=d: 93/4=d: 515/4=d: 519/4=d: 523/4=d: 527/4=d:
DOCS 0/20=R1 615/4=01 20/4=n:2 24/8=n:22 82/3=LET 495/10=7Y 578/10=CODEB 85/4=d:2001-01-05 89/4=d:2002-02-06 93/4=d:2003-03-07 515/4=d:2004-04-08 519/4=d:2005-05-09 523/4=d:2006-06-10 527/4=d:2007-07-11 101/6=Z*****
FILE 0/20=RF1 1028/4=01 84/8=n:31 20/3=DSP 348/4=TYP 362/4=d: 994/4=d: 998/4=d: 1002/4=d: 366/4=d: 370/4=d:
FILE 0/20=RF2 1028/4=01 84/8=n:32 20/3=DSP 348/4=TYP 362/4=d:2001-01-05 994/4=d:2002-02-06 998/4=d:2003-03-07 1002/4=d:2004-04-08 366/4=d:2005-05-09 370/4=d:2006-06-10 356/6=Z*****
MOVE 0/20=RF2 39/4=01 20/4=d:2004-01-01 24/4=0001 28/10=ELSEWHERE
@create DOMV MATR STOP THES WORD
@loc data std
BOX 0/20=RB1 268/8=n:921 370/10=C1 296/4=C2 321/10=C3 240/4=d: 244/4=d: 276/4=d: 280/4=d: 284/4=d: 288/4=d: 292/4=d:
BOX 0/20=RB2 268/8=n:922 370/10=C1 296/4=C2 321/10=C3 240/4=d:2001-01-05 244/4=d:2002-02-06 276/4=d:2003-03-07 280/4=d:2004-04-08 284/4=d:2005-05-09 288/4=d:2006-06-10 292/4=d:2007-07-11 351/6=Z*****
BXMV 0/20=RB2 20/4=d:2004-01-01 24/4=0001 28/10=ELSEWHERE
)";

// What the test knows of each kind, as the criteria layouts give it.
struct KindCase {
  Kind kind;
  const char* name;
  int undated, dated;          // internal numbers
  // Slots compared as text, in the order of codes: text_slots[i] is matched by codes[i], so the
  // two lists must keep the same length.
  std::vector<int> text_slots;
  std::vector<std::string> codes;  // the record's code of each text slot
  // The comparison of this slot ignores blanks around the criterion, whereas in the first text
  // slot a leading blank already makes the code unequal.
  int code_b_slot;             // -1: none
  int location_slot;           // -1: none
  // The from-slot of each date pair and the day its field holds in the dated record.
  std::vector<std::pair<int, std::string>> dates;
};

// The to-slot of a pair is its from-slot plus one, so the from-slots rise by two. The days are
// day-first text: 05/01/2001 is the fixture's 2001-01-05. They differ from pair to pair so that a
// bound compared with another pair's field fails a case.
const KindCase kKinds[] = {
    {Kind::kDoc, "DOC", 21, 22, {0, 1, 2}, {"LET", "7Y", "CODEB"}, 2, -1,
     {{3, "05/01/2001"}, {5, "06/02/2002"}, {7, "07/03/2003"}, {9, "08/04/2004"}, {11, "09/05/2005"},
      {13, "10/06/2006"}, {15, "11/07/2007"}}},
    {Kind::kBox, "BOX", 921, 922, {0, 1, 2}, {"C1", "C2", "C3"}, -1, 3,
     {{4, "05/01/2001"}, {6, "06/02/2002"}, {8, "07/03/2003"}, {10, "08/04/2004"}, {12, "09/05/2005"},
      {14, "10/06/2006"}, {16, "11/07/2007"}}},
    {Kind::kFile, "FILE", 31, 32, {0, 1}, {"DSP", "TYP"}, -1, 2,
     {{3, "05/01/2001"}, {5, "06/02/2002"}, {7, "07/03/2003"}, {9, "08/04/2004"}, {11, "09/05/2005"},
      {13, "10/06/2006"}}},
};

const char* kDbName = "RSTDB";

// Counts in date serials, so a month end needs no special care, and gives back the dd/mm/yyyy text
// that the criteria slots take: Shift("05/01/2001", -1) is "04/01/2001".
std::string Shift(const std::string& day, int by) {
  return Format(Variant(Date{CDate(T(day)).serial + by}), "dd/mm/yyyy");
}

class RestrictionTest : public ::testing::Test {
 protected:
  // The records are loaded once for the whole suite. That holds as long as the tests change the
  // record buffer at most and do not rewrite a record.
  static void SetUpTestSuite() {
    t_ = new ZeloleTest('S');
    t_->Load(kRecords);
  }
  static void TearDownTestSuite() { delete t_; }

  // Each test gets a new signed-on object with both file sets open, because the tables below mix
  // boxes with documents and files on one object. TearDown closes the sets in the opposite order.
  void SetUp() override {
    z_ = t_->SignedOnAt("data\\rst", "RST");
    Variant message;
    ASSERT_EQ(z_->OpenBoxSearchFiles(message), 0);
    ASSERT_EQ(z_->OpenSearchFiles(message), 0);
  }
  void TearDown() override {
    z_->CloseSearchFiles();
    z_->CloseBoxSearchFiles();
  }

  // Restrict, LevelRestrict and CodeRestrict take no record number; they judge what the buffer
  // holds, so this read has to come first.
  void Read(Kind k, int number) { ASSERT_EQ(ReadByNumber(*z_, k, number), 0) << number; }

  static ZeloleTest* t_;
  std::shared_ptr<clsZELOLE> z_;
};

ZeloleTest* RestrictionTest::t_ = nullptr;

// Builds one table of cases per kind from its KindCase, then runs Restrict and NoRestriction on
// the same criteria. The first depends on the record read, the second on the criteria alone.
TEST_F(RestrictionTest, OneCandidateAgainstItsCriteria) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    struct Case {
      std::string name;
      int record;
      Variant criteria;
      int16_t restricted;  // -1 or 0
      // 1 when the criteria restrict nothing, otherwise 0; this is not the -1 that Restrict uses
      // for its yes.
      int16_t no_restriction;
      std::string message = "";
    };
    std::vector<Case> cases;
    // A case expects an empty message and criteria that do restrict something, unless it says
    // otherwise.
    auto add = [&](std::string name, int record, Variant criteria, bool restricted, bool open = false,
                   std::string message = "") {
      cases.push_back({std::move(name), record, std::move(criteria), static_cast<int16_t>(restricted ? -1 : 0),
                       static_cast<int16_t>(open ? 1 : 0), std::move(message)});
    };
    const int first = k.text_slots[0];
    const std::string& code = k.codes[0];
    const std::string& day = k.dates[0].second;
    add("all open, no dates", k.undated, Criteria(k.kind), false, true);
    add("a code in lower case", k.dated, Criteria(k.kind, {{first, T(LCase(code))}}), false);
    // The first text slot ignores case but not a leading blank: "let" matches LET while " LET"
    // does not.
    add("a code with a leading blank", k.dated, Criteria(k.kind, {{first, T(" " + code)}}), true);
    add("another code", k.dated, Criteria(k.kind, {{first, T("ZZZ")}}), true);
    // For documents this passes " codeb " against CODEB, so both the blanks and the case are
    // ignored here.
    if (k.code_b_slot >= 0) {
      add("blanks around a code compared by B", k.dated,
          Criteria(k.kind, {{k.code_b_slot, T(" " + LCase(k.codes[2]) + " ")}}), false);
    }
    // The further text slots are tried together with the first, which shows that a record passes
    // when several criteria match at once.
    for (size_t i = 1; i < k.text_slots.size(); ++i) {
      add("slot " + std::to_string(k.text_slots[i]) + " compared with its field", k.dated,
          Criteria(k.kind, {{k.text_slots[i], T(k.codes[i])}, {first, T(code)}}), false);
      // The first slot stays open here, so the unequal slot alone has to restrict: "LETX" against
      // 7Y for the first document round.
      add("slot " + std::to_string(k.text_slots[i]) + " unequal", k.dated,
          Criteria(k.kind, {{k.text_slots[i], T(k.codes[0] + "X")}}), true);
    }
    add("*all in lower case", k.dated, Criteria(k.kind, {{first, T("*all")}}), false, true);
    // Blanks around *ALL do not turn it into a code, and the bound equals the record's own day, so
    // the record passes. The criteria no longer count as open, because a date bound is set.
    add("\" *ALL \" with a date bound set", k.dated, Criteria(k.kind, {{first, T(" *ALL ")}, {k.dates[0].first, T(day)}}),
        false);
    // The word registry stands for a record without a move. The place is compared without regard
    // to case or a leading blank, so " elsewhere" finds ELSEWHERE.
    if (k.location_slot >= 0) {
      add("registry: no place", k.undated, Criteria(k.kind, {{k.location_slot, T("registry")}}), false);
      add("registry: moved elsewhere", k.dated, Criteria(k.kind, {{k.location_slot, T("registry")}}), true);
      add("the place it moved to", k.dated, Criteria(k.kind, {{k.location_slot, T(" elsewhere")}}), false);
    }
    // Both bounds are inclusive. For document pair 3, whose field holds 05/01/2001, a from-bound
    // of 05/01 passes and 06/01 restricts; a to-bound of 05/01 passes and 04/01 restricts. A
    // record without a date fails a from-bound.
    for (const auto& [from, d] : k.dates) {
      const std::string pair = "pair " + std::to_string(from) + ": ";
      add(pair + "from the day", k.dated, Criteria(k.kind, {{from, T(d)}}), false);
      add(pair + "from the day after", k.dated, Criteria(k.kind, {{from, T(Shift(d, 1))}}), true);
      add(pair + "to the day", k.dated, Criteria(k.kind, {{from + 1, T(d)}}), false);
      add(pair + "to the day before", k.dated, Criteria(k.kind, {{from + 1, T(Shift(d, -1))}}), true);
      add(pair + "both bounds the day", k.dated, Criteria(k.kind, {{from, T(d)}, {from + 1, T(d)}}), false);
      add(pair + "no date on the record", k.undated, Criteria(k.kind, {{from, T(d)}}), true);
    }
    // A fault counts as restricted: Restrict answers -1 and names itself in the message. The two
    // cases use the first and the last date slot, so the whole range of pairs is covered.
    const std::string bad = std::string("Error in ") + k.name + "_Restrict Type mismatch";
    add("a date slot holding \"\"", k.dated, Criteria(k.kind, {{k.dates[0].first, T("")}}), true, false, bad);
    add("a date slot holding two blanks", k.dated, Criteria(k.kind, {{k.dates.back().first + 1, T("  ")}}), true,
        false, bad);

    // The message goes in with a text of its own, so an empty one afterwards proves that Restrict
    // cleared it.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Read(k.kind, c.record);
      Variant message(T("as passed"));
      EXPECT_EQ(P::Restrict(*z_, k.kind, T(kDbName), c.criteria, message), c.restricted);
      EXPECT_EQ(message, T(c.message));
      // The message still holds what Restrict left, possibly its error text, and has to come back
      // empty. A date slot that Restrict cannot convert gives 0 here without an error.
      EXPECT_EQ(P::NoRestriction(*z_, k.kind, c.criteria, message), c.no_restriction);
      EXPECT_EQ(message, T(""));
    }

    // Fewer slots than the kind uses: all present open, the first missing one reached.
    SCOPED_TRACE("short criteria");
    // Two slots, 0 and 1, both open, so neither method can decide before it asks for slot 2, which
    // all three kinds use. On that fault NoRestriction answers 0 and Restrict -1, so both lean
    // towards restricting.
    SafeArray short_list = SafeArray::Vector(0, 1);
    short_list.at({0}) = T("*ALL");
    short_list.at({1}) = T("*ALL");
    Read(k.kind, k.dated);
    Variant message;
    EXPECT_EQ(P::NoRestriction(*z_, k.kind, Variant(short_list), message), 0);
    EXPECT_EQ(message, T(std::string("Error in ") + k.name + "_No_Restriction Subscript out of range"));
    EXPECT_EQ(P::Restrict(*z_, k.kind, T(kDbName), Variant(short_list), message), -1);
    EXPECT_EQ(message, T(std::string("Error in ") + k.name + "_Restrict Subscript out of range"));
  }
}

// Unlike Restrict, AcceptRecord is given the internal number and reads the record itself. The
// cases separate a number refused before the read, a read that finds nothing, and a record read
// and then judged.
TEST_F(RestrictionTest, AcceptRecordReadsTheCandidateFirst) {
  const Variant empty;
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    struct Case {
      const char* name;
      Variant number;
      Variant user;
      Variant criteria;
      bool accepted;
      std::string message = "";
      bool nothing_read = false;  // the record read before stays in the buffer
    };
    const Variant dated(int32_t{k.dated});
    const std::string fault = std::string("Error in ") + k.name;
    // In the nine-digit case the document number is 100000022, whose last eight digits are
    // 00000022, the key of the dated record. It has to be refused before the read, not shortened.
    const Case cases[] = {
        {"read and passed", dated, empty, Criteria(k.kind), true},
        {"read and restricted", dated, empty, Criteria(k.kind, {{k.text_slots[0], T("ZZZ")}}), false},
        // The user-security value is not read, whatever level the record carries.
        {"a level the record's level would admit", dated, T("z"), Criteria(k.kind), true},
        {"a level the record's level would withhold", dated, T("A"), Criteria(k.kind), true},
        {"the full-access level as text", dated, T("9"), Criteria(k.kind), true},
        {"a blank text", dated, T("   "), Criteria(k.kind), true},
        {"a number", dated, Variant(int16_t{5}), Criteria(k.kind), true},
        {"restricted whatever the level", dated, T("z"), Criteria(k.kind, {{k.text_slots[0], T("ZZZ")}}), false},
        {"zero", Variant(int32_t{0}), empty, Criteria(k.kind), false, "", true},
        {"negative", Variant(int32_t{-5}), empty, Criteria(k.kind), false, "", true},
        {"no such record", Variant(int32_t{99999}), empty, Criteria(k.kind), false},
        // Cut to eight digits it would name the dated record.
        {"nine digits", Variant(int32_t{100000000 + k.dated}), empty, Criteria(k.kind), false, "", true},
        {"no number", T("abc"), empty, Criteria(k.kind), false, fault + "_AcceptRecord Type mismatch", true},
        {"a fault of the restriction", dated, empty, Criteria(k.kind, {{k.dates[0].first, T("")}}), false,
         fault + "_Restrict Type mismatch"},
    };
    const Field number = k.kind == Kind::kDoc ? Field::DOCS_24_8 : k.kind == Kind::kBox ? Field::BOX_268_8 : Field::FILE_84_8;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The undated record is put in the buffer first, so that a read of the candidate can be told
      // from no read at all.
      Read(k.kind, k.undated);
      Variant message(T("as passed"));
      EXPECT_EQ(P::AcceptRecord(*z_, k.kind, c.number, c.user, T(kDbName), c.criteria, message), Variant(c.accepted));
      EXPECT_EQ(message, T(c.message));
      // The buffer must still hold the undated record's number, for example 21 for documents. The
      // case of 99999 does not ask for this, as its read is attempted.
      if (c.nothing_read) {
        Variant held;
        z_->layer().vb_io_getfield(number, held);
        EXPECT_EQ(held, Variant(int32_t{k.undated}));
      }
    }
  }
}

TEST(RecordRestriction, SafeDateValueAndIsBlankOrNul) {
  struct DateCase {
    const char* text;
    Variant date;
  };
  // A time of day is dropped. Text that is no date gives a single blank instead of an error, and
  // 31/02 is not rolled over into March.
  const DateCase dates[] = {
      {"15/03/2024", Variant(MakeDate(2024, 3, 15))},
      {"15/03/2024 10:30", Variant(MakeDate(2024, 3, 15))},
      {"31/02/2024", T(" ")},
      {" ", T(" ")},
      {"", T(" ")},
      {"abc", T(" ")},
  };
  for (const DateCase& c : dates) EXPECT_EQ(P::SafeDateValue(c.text), c.date) << c.text;

  struct BlankCase {
    std::string text;
    int16_t answer;
  };
  // Blanks alone or NULs alone count as blank, a mixture does not. The length is passed for " \0"
  // because the string would otherwise end before its NUL.
  const BlankCase blanks[] = {
      {"   ", -1}, {"", -1}, {std::string(4, '\0'), -1}, {std::string(" \0", 2), 0}, {"00000000", 0}, {"a", 0},
  };
  for (const BlankCase& c : blanks) EXPECT_EQ(P::IsBlankOrNul(c.text), c.answer) << c.text.size();
}

TEST_F(RestrictionTest, SecurityLevelsAndCodes) {
  struct Level {
    const char* record;
    Variant user;
    bool withheld;
  };
  // Levels are compared place by place without regard to case, and an asterisk on either side
  // matches. A short user level acts as if filled with blanks: "AB" fails ABC*** at the third
  // place, while "A" meets the blanks of "A  ***". Places after the sixth do not count, and a
  // blank record level withholds nothing.
  const Level levels[] = {
      {"AB****", T("abcdef"), false},    {"AB****", T("ACDEFG"), true},      {"ABCDEF", T("AB*DEF"), false},
      {"AB*DEF", T("ABXDEF"), false},    {"ABCDEF", T("ABXDEF"), true},      {"abcdef", T("ABCDEF"), false},
      {"AB****", T("AB"), false},        {"ABC***", T("AB"), true},          {"ABCDEF", T("ABCDEFXYZ"), false},
      {"", T("ZZZZZZ"), false},          {"  ", T("Z"), false},              {"A  ***", T("A"), false},
  };
  struct Code {
    const char* record;  // the digits field as stored
    std::vector<int32_t> list;
    bool withheld;
  };
  // A code of zero, blank or no number withholds nothing, even from a user without codes. Any
  // other code must be in the user's list, at whatever position.
  const Code codes[] = {
      {"000000", {5}, false}, {"      ", {}, false},   {"abc", {}, false},   {"000005", {}, true},
      {"000005", {5}, false}, {"000005", {7, 5}, false}, {"000005", {5, 7}, false}, {"000005", {7, 8}, true},
  };
  struct Fields {
    Kind kind;
    Field level, code;
    int record;
  };
  const Fields kinds[] = {{Kind::kDoc, Field::DOCS_101_6, Field::DOCS_632_6, 22},
                          {Kind::kBox, Field::BOX_351_6, Field::BOX_400_6, 922},
                          {Kind::kFile, Field::FILE_356_6, Field::FILE_1153_6, 32}};
  recordfiles::Layer& l = z_->layer();
  for (const Fields& f : kinds) {
    // BOX answers Booleans, FILE and DOCS Integers for the level and Booleans for the code.
    auto level_answer = [&](bool withheld) {
      if (f.kind == Kind::kBox) return Variant(withheld);
      return Variant(static_cast<int16_t>(withheld ? -1 : 0));
    };
    Read(f.kind, f.record);
    for (const Level& c : levels) {
      SCOPED_TRACE(std::string(c.record) + " / " + ZeloleTest::CStrOf(c.user));
      // The level is set in the buffer, so one record serves the whole table without being stored
      // anew.
      l.vb_io_setfield(f.level, T(c.record));
      EXPECT_EQ(P::LevelRestrict(*z_, f.kind, c.user), level_answer(c.withheld));
    }
    for (const Code& c : codes) {
      SCOPED_TRACE(std::string(c.record) + " / " + std::to_string(c.list.size()));
      l.vb_io_setfield(f.code, T(c.record));
      P::UserSecCodes() = c.list;
      EXPECT_EQ(P::CodeRestrict(*z_, f.kind), Variant(c.withheld));
    }
    // The list is reached without an object, so it outlasts z_ and would carry over into later
    // tests.
    P::UserSecCodes().clear();
  }
}

}  // namespace
}  // namespace nw::test
