// Sorted order of search results: the sort scans over the hits of an estimate, their sort
// records and keys, the limit of examined hits, the user's level, the read-back into
// vntSortArray and the walk through it, refusals, and a restricted, sorted search of each kind
// on the sample registry.
#include <algorithm>
#include <cstdio>
#include <map>

#include "automation/convert.h"
#include "native_search/zelole_fixture.h"
#include "native_search/zelole_private.h"
#include "platform/sort/sort.h"

namespace nw::test {
namespace {

using P = ZelolePrivate;

std::string CStrOf(const Variant& v) { return ZeloleTest::CStrOf(v); }

// Three records of each kind holding the word SORTME, their keys arranged so that every
// selector gives another order. Documents: selector 2 takes DOCS 0/20 for 101 and 103 ("Y")
// and 444/20 for 102; the authors tie (101, 103) and sort upper before lower case; 85/4 is
// empty on 102 and ties on 101 and 103. Boxes: 292/4 is empty on 202. Files: the title lines
// run together give "abc", "abb" and "aba".
constexpr char kRecords[] = R"(
@loc data\sort SRT
CONF 0/3=C00 843/4=n:0500
DOCS 0/20=FB 615/4=01 20/4=n:1 24/8=n:101 588/10=R300 598/1=Y 444/20=ZZ 32/50=Cole 109/335=SORTME 85/4=d:2003-01-01 89/4=d:2001-01-01 93/4=d: 523/4=d:2003-01-01 527/4=d:2003-01-01 515/4=d:2002-01-01 519/4=d:2001-01-01
DOCS 0/20=FZ 615/4=01 20/4=n:1 24/8=n:102 588/10=R100 598/1=N 444/20=AA 32/50=abel 109/335=SORTME 85/4=d: 89/4=d:2002-01-01 93/4=d: 523/4=d:2002-01-01 527/4=d:2001-01-01 515/4=d:2003-01-01 519/4=d:2003-01-01
DOCS 0/20=FC 615/4=01 20/4=n:1 24/8=n:103 588/10=R200 598/1=Y 444/20=AB 32/50=Cole 109/335=SORTME 85/4=d:2003-01-01 89/4=d:2003-01-01 93/4=d: 523/4=d:2001-01-01 527/4=d:2002-01-01 515/4=d:2001-01-01 519/4=d:2002-01-01
FILE 0/20=SF-B 1028/4=01 84/8=n:301 148/50=ab 198/50=c 610/65=SORTME 362/4=d:2001-01-01 1002/4=d:2002-01-01 370/4=d:2003-01-01 994/4=d:2001-01-01 998/4=d:2003-01-01 366/4=d:
FILE 0/20=SF-C 1028/4=01 84/8=n:302 148/50=a 198/50=bb 610/65=SORTME 362/4=d:2002-01-01 1002/4=d:2001-01-01 370/4=d:2002-01-01 994/4=d:2003-01-01 998/4=d:2001-01-01 366/4=d:
FILE 0/20=SF-A 1028/4=01 84/8=n:303 148/50=ab 298/50=a 610/65=SORTME 362/4=d:2003-01-01 1002/4=d:2003-01-01 370/4=d:2001-01-01 994/4=d:2002-01-01 998/4=d:2002-01-01 366/4=d:
@create DOMV MOVE STOP THES
@loc data std
BOX 0/20=SB-C 268/8=n:201 40/200="SORTME B" 276/4=d:2001-01-01 288/4=d:2003-01-01 292/4=d:2001-01-01 280/4=d:2001-01-01 284/4=d:2003-01-01 240/4=d: 244/4=d:
BOX 0/20=SB-A 268/8=n:202 40/200="SORTME C" 276/4=d:2002-01-01 288/4=d:2002-01-01 292/4=d: 280/4=d:2003-01-01 284/4=d:2001-01-01 240/4=d: 244/4=d:
BOX 0/20=SB-B 268/8=n:203 40/200="SORTME A" 276/4=d:2003-01-01 288/4=d:2001-01-01 292/4=d:2002-01-01 280/4=d:2002-01-01 284/4=d:2002-01-01 240/4=d: 244/4=d:
)";

constexpr const char* kDb = "SRTDB";
constexpr int kSrtMaxSort = 500;  // CONF "C00" of SRT: tells that the slots are on its connection

// The sort selector's slot; the order follows it.
int SelectorSlot(Kind k) { return k == Kind::kDoc ? 17 : k == Kind::kBox ? 18 : 15; }

// The internal numbers of a read-back list, its last element Empty.
std::vector<int> Numbers(const Variant& list) {
  std::vector<int> out;
  const SafeArray& a = list.array();
  EXPECT_EQ(a.lbound(), 0);
  for (int32_t i = 0; i < a.ubound(); ++i) out.push_back(std::stoi(CStr(a.at({i}))));
  EXPECT_TRUE(a.at({a.ubound()}).isEmpty());
  return out;
}

// A new object on the database, its estimate of `word` made and the sets open as the first-page
// methods open them; MaxSortRec read from the database's CONF.
std::shared_ptr<clsZELOLE> Searched(ZeloleTest& t, Kind k, std::string_view dir, std::string_view prefix,
                                    const char* word) {
  auto z = t.SignedOnAt(dir, prefix);
  Variant message;
  Variant w(T(word)), blank(T("")), op(T("OR")), zero(int16_t{0}), count, success;
  switch (k) {
    case Kind::kDoc: z->GetDocTextEstimate(w, blank, op, blank, blank, op, zero, zero, count, success, message); break;
    case Kind::kBox: z->GetBoxTextEstimate(w, blank, op, zero, count, success, message); break;
    case Kind::kFile: z->GetFileTextEstimate(w, blank, op, zero, count, success, message); break;
  }
  EXPECT_EQ(success, Variant(true)) << ZeloleTest::CStrOf(message);
  EXPECT_EQ(z->OpenBoxSearchFiles(message), 0);
  EXPECT_EQ(z->OpenSearchFiles(message), 0);
  z->GetMaxSortRec();
  return z;
}

// A sort scan and, when it succeeded, the read-back.
struct Sorted {
  bool success;
  std::string message;
  Variant list;
};
Sorted Sort(clsZELOLE& z, Kind k, const Variant& criteria, const Variant& user = Variant(), const char* db = kDb) {
  Variant success, message(T("as passed"));
  P::FillSortBuffer(z, k, -1, criteria, user, T(db), success, message);
  Sorted out{success == Variant(true), CStrOf(message), Variant()};
  if (out.success) {
    Variant read_back = message;
    P::SortedList(z, out.list, read_back);
    if (!(read_back == message)) out.message = CStrOf(read_back);
  }
  return out;
}

class SortTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    t_ = new ZeloleTest('S');
    t_->Load(kRecords, true);
  }
  static void TearDownTestSuite() { delete t_; }
  static std::shared_ptr<clsZELOLE> On(Kind k) { return Searched(*t_, k, "data\\sort", "SRT", "SORTME"); }
  static ZeloleTest* t_;
};

ZeloleTest* SortTest::t_ = nullptr;

TEST_F(SortTest, EachSelectorSortsByItsKeyInEitherOrder) {
  struct Case {
    Kind kind;
    int16_t selector;
    int32_t key_length;  // W
    std::vector<int> ascending;
  };
  const Case cases[] = {
      {Kind::kDoc, 1, 10, {102, 103, 101}},  {Kind::kDoc, 2, 20, {102, 101, 103}},
      {Kind::kDoc, 3, 50, {101, 103, 102}},  {Kind::kDoc, 4, 8, {102, 101, 103}},
      {Kind::kDoc, 5, 8, {101, 102, 103}},   {Kind::kDoc, 6, 8, {103, 102, 101}},
      {Kind::kDoc, 7, 8, {102, 103, 101}},   {Kind::kDoc, 8, 8, {103, 101, 102}},
      {Kind::kDoc, 9, 8, {101, 103, 102}},   {Kind::kBox, 1, 20, {202, 203, 201}},
      {Kind::kBox, 2, 200, {203, 201, 202}}, {Kind::kBox, 3, 8, {201, 202, 203}},
      {Kind::kBox, 4, 8, {203, 202, 201}},   {Kind::kBox, 5, 8, {202, 201, 203}},
      {Kind::kBox, 6, 8, {201, 203, 202}},   {Kind::kBox, 7, 8, {202, 203, 201}},
      {Kind::kFile, 1, 20, {303, 301, 302}}, {Kind::kFile, 2, 200, {303, 302, 301}},
      {Kind::kFile, 3, 8, {301, 302, 303}},  {Kind::kFile, 4, 8, {302, 301, 303}},
      {Kind::kFile, 5, 8, {303, 302, 301}},  {Kind::kFile, 6, 8, {301, 303, 302}},
      {Kind::kFile, 7, 8, {302, 303, 301}},
  };
  std::map<Kind, std::shared_ptr<clsZELOLE>> objects;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " selector " + std::to_string(c.selector));
    auto& z = objects[c.kind];
    if (!z) z = On(c.kind);
    const int sel = SelectorSlot(c.kind);
    // Order 1 descends; any other value ascends. Ties come back by internal number, so the
    // descending list is the ascending one reversed.
    for (int16_t order : {0, 1, 2}) {
      SCOPED_TRACE(order);
      Sorted s = Sort(*z, c.kind, Criteria(c.kind, {{sel, Variant(c.selector)}, {sel + 1, Variant(order)}}));
      ASSERT_TRUE(s.success) << s.message;
      EXPECT_EQ(s.message, "");
      EXPECT_EQ(P::SortKeyLen(*z), c.key_length);
      std::vector<int> want = c.ascending;
      if (order == 1) std::reverse(want.begin(), want.end());
      EXPECT_EQ(Numbers(s.list), want);
      // The box scan ran at the standard location and came back.
      EXPECT_EQ(z->layer().vb_io_getHandle(), z->db_handle());
    }
  }

  // The sort records themselves: the key padded to W, then the internal number.
  struct Record {
    Kind kind;
    int16_t selector;
    int32_t number;
    std::string record;
  };
  const Record records[] = {
      {Kind::kDoc, 1, 101, "R300      00000101"},
      {Kind::kDoc, 2, 101, "FB" + std::string(18, ' ') + "00000101"},
      {Kind::kDoc, 2, 102, "AA" + std::string(18, ' ') + "00000102"},
      {Kind::kDoc, 4, 101, "2003010100000101"},
      {Kind::kDoc, 4, 102, std::string(8, ' ') + "00000102"},
      {Kind::kBox, 2, 203, "SORTME A" + std::string(192, ' ') + "00000203"},
      {Kind::kFile, 2, 301, "abc" + std::string(197, ' ') + "00000301"},
      {Kind::kFile, 2, 999, ""},  // no such record: the buffer stays blank
  };
  for (const Record& r : records) {
    SCOPED_TRACE(r.record);
    auto& z = objects[r.kind];
    const int sel = SelectorSlot(r.kind);
    Variant message(T("as passed"));
    P::Record2Sort(*z, r.kind, r.number, Criteria(r.kind, {{sel, Variant(r.selector)}}), message);
    EXPECT_EQ(message, T(""));
    std::string want = r.record;
    want.resize(208, ' ');
    EXPECT_EQ(P::SortRec(*z), want);
  }
}

TEST_F(SortTest, RefusedSelectorsAndSortsFailTheScan) {
  static int ends = 0;
  struct Refusing {
    static int16_t Begin(int32_t, int16_t) { return 1; }
    static int16_t Release(const std::string&) { return 2; }
    static int16_t End() {
      ++ends;
      return sort::sort_end();
    }
  };
  const native_search::SortCalls refuses_begin{Refusing::Begin, sort::sort_release, sort::sort_return, Refusing::End};
  const native_search::SortCalls refuses_release{sort::sort_begin, Refusing::Release, sort::sort_return,
                                                 Refusing::End};
  struct Case {
    Kind kind;
    Variant selector;
    const native_search::SortCalls* sort;
    std::string message;
  };
  const Case cases[] = {
      {Kind::kDoc, Variant(int16_t{10}), nullptr, "Error in DOC_FillSortBuffer: unknown sort selector 10"},
      {Kind::kBox, T("8"), nullptr, "Error in BOX_FillSortBuffer: unknown sort selector 8"},
      {Kind::kFile, Variant(-1.0), nullptr, "Error in FILE_FillSortBuffer: unknown sort selector -1"},
      {Kind::kDoc, T("abc"), nullptr, "Error in DOC_FillSortBuffer"},
      {Kind::kDoc, Variant(int16_t{1}), &refuses_begin, "Can't sort records."},
      {Kind::kBox, Variant(int16_t{1}), &refuses_begin, "Can't sort records."},
      {Kind::kFile, Variant(int16_t{1}), &refuses_release, "Can't sort records."},
      {Kind::kBox, Variant(int16_t{1}), &refuses_release, "Can't sort records."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto z = On(c.kind);
    P::UseSort(*z, c.sort);
    ends = 0;
    const int sel = SelectorSlot(c.kind);
    Variant success(true), message;
    P::FillSortBuffer(*z, c.kind, -1, Criteria(c.kind, {{sel, c.selector}}), Variant(), T(kDb), success, message);
    EXPECT_EQ(success, Variant(false));
    EXPECT_EQ(message, T(c.message));
    // The sort was ended; the slots are back on the database, the box scan's too.
    EXPECT_EQ(ends, c.sort ? 1 : 0);
    std::string buffer;
    EXPECT_EQ(sort::sort_return(buffer), 0);
    EXPECT_EQ(z->layer().vb_io_getHandle(), z->db_handle());
    EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), kSrtMaxSort);
  }
}

TEST(SortNext, StepsThroughTheSortedList) {
  auto list = [](std::vector<Variant> items) {
    SafeArray a = SafeArray::Vector(0, static_cast<int32_t>(items.size()) - 1);
    for (size_t i = 0; i < items.size(); ++i) a.at({static_cast<int32_t>(i)}) = items[i];
    return Variant(std::move(a));
  };
  const Variant three = list({T("00000101"), T("00000102"), T("00000103"), Variant()});
  const Variant with_null = list({T("00000001"), Variant::Null(), T("00000003"), Variant()});
  const Variant null_last = list({T("00000001"), T("00000002"), Variant::Null(), Variant()});
  struct Case {
    Variant position;
    Variant list;
    Variant next;
    std::string message = "as passed";
  };
  const Case cases[] = {
      {Variant(int16_t{0}), three, T("00000101")},
      {Variant(), three, T("00000101")},
      {T(""), three, T("00000101")},
      {Variant(int32_t{101}), three, T("00000102")},
      {T("00000102"), three, T("00000103")},
      {T("00000103"), three, Variant()},
      {T("00000999"), three, T("00000000")},
      {Variant(int16_t{5}), list({Variant()}), T("00000000")},
      {Variant(int16_t{3}), with_null, Variant(int16_t{3}), "Error in Sort_Next Invalid use of Null 1 in loop3"},
      {Variant(int16_t{9}), null_last, Variant(int16_t{9}),
       "Error in Sort_Next Invalid use of Null intCounter = ubound(vntSortArray)"},
      {Variant(int16_t{0}), T("00000101"), Variant(int16_t{0}), "Error in Sort_Next Type mismatch vntSortArray(0)"},
  };
  auto z = std::make_shared<clsZELOLE>();
  for (const Case& c : cases) {
    SCOPED_TRACE(ZeloleTest::CStrOf(c.position));
    Variant position = c.position, message(T("as passed"));
    P::Sort_Next(*z, position, message, c.list);
    EXPECT_EQ(position, c.next);
    EXPECT_EQ(message, T(c.message));
  }
}

// 501 documents with "alpha", the first 500 with "beta" too; every seventh carries a level that
// only a "Z" user would see.
std::string Generated() {
  std::string text = "@loc data\\gen GEN\nCONF 0/3=C00 843/4=n:0500\n@create DOMV FILE MOVE STOP THES\n";
  for (int i = 1; i <= 501; ++i) {
    char reg[16];
    std::snprintf(reg, sizeof reg, "G%04d", i);
    text += "DOCS 0/20=G 615/4=01 20/4=n:" + std::to_string(i) + " 24/8=n:" + std::to_string(i) + " 588/10=" + reg +
            " 109/335=\"alpha" + (i <= 500 ? " beta" : "") + "\"" + (i % 7 == 0 ? " 101/6=Z*****" : "") + "\n";
  }
  return text;
}

TEST(SortLimit, AtMostMaxSortRecHitsAreExaminedWhateverTheUserLevel) {
  ZeloleTest t('S');
  t.Load(Generated(), true);
  const std::string cut = "Only first 500 records are available for viewing in sorted order.";
  auto first = [](int n) {
    std::vector<int> out;
    for (int i = 1; i <= n; ++i) out.push_back(i);
    return out;
  };
  struct Case {
    const char* word;
    Variant user;
    std::string message;
    std::vector<int> list;
  };
  const Case cases[] = {
      // The user-security value is not read: levelled documents are sorted like the others.
      {"beta", Variant(), "", first(500)},
      {"alpha", Variant(), cut, first(500)},
      {"alpha", T("   "), cut, first(500)},
      {"alpha", T("a"), cut, first(500)},
      {"beta", T("z"), "", first(500)},
      {"beta", T("9"), "", first(500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " / " + ZeloleTest::CStrOf(c.user));
    auto z = Searched(t, Kind::kDoc, "data\\gen", "GEN", c.word);
    ASSERT_EQ(clsZELOLE::MaxSortRec(), 500);
    Sorted s = Sort(*z, Kind::kDoc, Criteria(Kind::kDoc, {{17, Variant(int16_t{1})}}), c.user, "GENDB");
    ASSERT_TRUE(s.success) << s.message;
    EXPECT_EQ(s.message, c.message);
    EXPECT_EQ(Numbers(s.list), c.list);
  }
}

TEST(SortedSearch, RestrictedAndSortedOnTheSampleRegistry) {
  ZeloleTest t('S');
  namespace s = tools::sample;
  const Variant user(T(s::kSearchUserLevel));
  const Variant ascending(int16_t{0}), descending(int16_t{1});
  struct Case {
    const char* name;
    Kind kind;
    const char* word;
    Variant criteria;
    std::vector<std::string> list;
  };
  const Case cases[] = {
      // TAX or SMITH: 00001234, 00001235, 00001237, 00001244. Disposal 7Y leaves out 00001235;
      // 00001237 carries a level the user's would not admit, and is sorted all the same; by
      // date, latest first.
      {"documents", Kind::kDoc, "",
       Criteria(Kind::kDoc, {{1, T("7y")}, {3, T("10/01/2003")}, {4, T("20/01/2003")}, {17, Variant(int16_t{4})},
                             {18, descending}}),
       {"00001244", "00001237", "00001234"}},
      // BOX: B0002 to B0012. Never moved, created in 2001 from March: B0004 to B0008 (B0006
      // with its level too); by creation date.
      {"boxes", Kind::kBox, "BOX",
       Criteria(Kind::kBox, {{3, T("registry")}, {8, T("01/03/2001")}, {9, T("31/12/2001")}, {18, Variant(int16_t{3})},
                             {19, ascending}}),
       {"00000004", "00000005", "00000006", "00000007", "00000008"}},
      {"files in the box of B0001", Kind::kFile, "ADMINISTRATION",
       Criteria(Kind::kFile, {{2, T(s::kBoxPlace)}, {15, Variant(int16_t{1})}}), {"00000002"}},
      {"files in the box of B0003", Kind::kFile, "ADMINISTRATION",
       Criteria(Kind::kFile, {{2, T(s::kBoxMovedPlace)}, {15, Variant(int16_t{1})}}), {"00000007"}},
      {"files moved to AO1", Kind::kFile, "ADMINISTRATION",
       Criteria(Kind::kFile, {{2, T(s::kFilePartPlace)}, {15, Variant(int16_t{1})}}), {"00000001"}},
      // F200/01 is at the registry, with its level.
      {"files at the registry", Kind::kFile, "ADMINISTRATION",
       Criteria(Kind::kFile, {{2, T(s::kUnmovedPlace)}, {15, Variant(int16_t{1})}}), {"00000003"}},
      {"files, every place, by title", Kind::kFile, "ADMINISTRATION",
       Criteria(Kind::kFile, {{3, T("01/01/2003")}, {15, Variant(int16_t{2})}, {16, descending}}),
       {"00000007", "00000002", "00000001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<clsZELOLE> z;
    if (c.kind == Kind::kDoc) {
      z = t.SignedOnAt(s::kMainDbDir, s::kMainPrefix);
      Variant tax(T(s::kDocAbstractWord)), blank(T("")), op(T("OR")), smith(T(s::kDocAuthorWord)), zero(int16_t{0}),
          either(int16_t{1}), count, success, message;
      z->GetDocTextEstimate(tax, blank, op, smith, blank, op, zero, either, count, success, message);
      ASSERT_EQ(count, Variant(int32_t{4}));
      ASSERT_EQ(z->OpenBoxSearchFiles(message), 0);
      ASSERT_EQ(z->OpenSearchFiles(message), 0);
      z->GetMaxSortRec();
    } else {
      z = Searched(t, c.kind, s::kMainDbDir, s::kMainPrefix, c.word);
    }
    Sorted sorted = Sort(*z, c.kind, c.criteria, user, std::string(s::kMainDbName).c_str());
    ASSERT_TRUE(sorted.success) << sorted.message;
    EXPECT_EQ(sorted.message, "");
    std::vector<std::string> got;
    const SafeArray& a = sorted.list.array();
    for (int32_t i = 0; i < a.ubound(); ++i) got.push_back(CStrOf(a.at({i})));
    EXPECT_EQ(got, c.list);
    EXPECT_TRUE(a.at({a.ubound()}).isEmpty());
  }
}

}  // namespace
}  // namespace nw::test
