// Result pages of the sign-on object: every kind paged to its end by name, sorted and not; the
// columns of each kind; the paging edges; the failures of the fillers and of the first page;
// the box contents; the no-result texts and the cut notice.
#include <cstring>
#include <optional>
#include <set>

#include "automation/convert.h"
#include "automation/dates.h"
#include "native_search/zelole_fixture.h"
#include "native_search/zelole_private.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/io.h"
#include "record_files/file_table.h"
#include "support/temp_dir.h"

namespace nw::test {
namespace {

using recordfiles::Field;

// Each kind has two readable records per page of 2 and, between them, one record that the
// criteria reject (82/3, 370/10 or 20/3), one that is deleted and one whose text is changed
// after the word index was built. One record of each kind carries a level that the user's
// level ("A") would not admit: the pages show it, as they do not read the user's level.
constexpr char kRecords[] = R"(
@loc data\pages PGS
CONF 0/3=C00 843/4=n:0500
DOCS 0/20=F1 615/4=01 20/4=n:1 24/8=n:501 588/10=R6 627/4=n:7 82/3=LET 32/50=Ann 109/335="PAGED one" 85/4=d:2003-02-01
DOCS 0/20="  0000" 615/4=02 20/4=n:2 24/8=n:502 588/10=R5 627/4=x:41424344 82/3=LET 32/50=Bob 109/8="PAGED ab" 117/2=x:0D0A 119/2=cd 85/4=d:
DOCS 0/20=x:FE41 20/4=n:3 24/8=n:503 588/10=R4 82/3=LET 32/50=Cy 109/335="PAGED three" 85/4=d:2003-02-03
DOCS 0/20=F1 20/4=n:4 24/8=n:504 588/10=R7 82/3=BAD 109/335="PAGED rejected" 85/4=d:
DOCS 0/20=F1 20/4=n:5 24/8=n:505 588/10=R8 82/3=LET 101/6=T***** 109/335="PAGED levelled" 85/4=d:
DOCS 0/20=F1 20/4=n:6 24/8=n:506 588/10=R9 82/3=LET 109/335="PAGED deleted" 85/4=d:
DOCS 0/20=F1 20/4=n:7 24/8=n:507 588/10=RA 82/3=LET 109/335="PAGED changed" 85/4=d:
DOCS 0/20=F1 20/4=n:8 24/8=n:508 588/10=R3 82/3=LET 109/335="PAGED eight" 85/4=d:
DOCS 0/20=F1 20/4=n:9 24/8=n:509 588/10=R2 82/3=LET 109/335="PAGED nine" 85/4=d:
DOCS 0/20=F1 20/4=n:10 24/8=n:510 588/10=R1 82/3=LET 109/335="PAGED ten" 85/4=d:
DOCS 0/20=F1 20/4=n:11 24/8=n:511 588/10=RB 82/3=LET 109/335="PAGED gone" 85/4=d:
FILE 0/20=PF701 1028/4=01 84/8=n:701 148/50=PAGEFILE 610/65="Line one" 675/65="Line two" 20/3=001 348/4=GEN
FILE 0/20=PF702 1028/4=01 84/8=n:702 148/50="  PAGEFILE lead" 198/50=" second" 248/50=third 298/50=fourth 20/3=001
FILE 0/20=PF703 1028/4=01 84/8=n:703 148/50="PAGEFILE rejected" 20/3=999
FILE 0/20=PF704 1028/4=01 84/8=n:704 148/50="PAGEFILE levelled" 20/3=001 356/6=T*****
FILE 0/20=PF705 1028/4=01 84/8=n:705 148/50="PAGEFILE deleted" 20/3=001
FILE 0/20=PF706 1028/4=01 84/8=n:706 148/50="PAGEFILE changed" 20/3=001
FILE 0/20=PF707 1028/4=01 84/8=n:707 148/50="PAGEFILE seven" 20/3=001
FILE 0/20=PF708 1028/4=01 84/8=n:708 148/50="PAGEFILE eight" 20/3=001
@create DOMV MOVE STOP THES
@loc data std
BOX 0/20=PB601 268/8=n:601 40/200="PAGEBOX one" 296/4=T1 357/3=n:1 370/10=KEEP
BOX 0/20=PB602 268/8=n:602 40/200="PAGEBOX two" 357/3=n:2 370/10=KEEP
BOX 0/20=PB603 268/8=n:603 40/200="PAGEBOX rejected" 357/3=n:1 370/10=DROP
BOX 0/20=PB604 268/8=n:604 40/200="PAGEBOX levelled" 357/3=n:1 370/10=KEEP 351/6=T*****
BOX 0/20=PB605 268/8=n:605 40/200="PAGEBOX deleted" 357/3=n:1 370/10=KEEP
BOX 0/20=PB606 268/8=n:606 40/200="PAGEBOX changed" 357/3=n:1 370/10=KEEP
BOX 0/20=PB607 268/8=n:607 40/11="PAGEBOX sev" 51/2=x:0D0A 53/2=en 357/3=n:1 370/10=KEEP
BOX 0/20=PB608 268/8=n:608 40/200="PAGEBOX eight" 357/3=n:1 370/10=KEEP
CONT 0/8=n:601 8/3=n:1 11/500="First  "
CONT 0/8=n:601 8/3=n:2 11/500=Second
CONT 0/8=n:601 8/3=n:3 11/3=Thi 14/2=x:0D0A 16/2=rd
CONT 0/8=n:602 8/3=n:1 11/500=Other
CONT 0/8=n:603 8/3=n:1 11/500="Next box"
)";

// Not indexed: a database without DOCS.
constexpr char kNoDocs[] = R"(
@loc data\nodocs NDC
CONF 0/3=C00 843/4=n:0500
@create DOMV FILE MOVE STOP THES
)";

// A component folder of its own whose standard location has no BOX file.
constexpr char kNoBoxRoot[] = R"(
@loc data std
CONF 0/3=C00 843/4=n:0600
@create BXMV BXCT CONT DOMV DOCS FILE MOVE STOP THES
@loc data\pages PGS
CONF 0/3=C00 843/4=n:0500
DOCS 0/20=F1 20/4=n:1 24/8=n:501 588/10=R1 82/3=LET 109/335="PAGED one" 85/4=d:
@create DOMV FILE MOVE STOP THES
)";

constexpr const char* kDb = "PGSDB";
constexpr const char* kUserLevel = "A";

// kFile and kFile2 are two page methods over the same file records and criteria; they differ in
// their columns. The values index the name tables below, so the order must match.
enum class Member { kDoc, kBox, kFile, kFile2 };

Kind KindOf(Member m) { return m == Member::kDoc ? Kind::kDoc : m == Member::kBox ? Kind::kBox : Kind::kFile; }
const char* FirstPageName(Member m) {
  const char* names[] = {"GetDocSearchResults", "GetBoxSearchResults", "GetFileSearchResults",
                         "GetFileSearchResults2"};
  return names[static_cast<int>(m)];
}
const char* FillerName(Member m) {
  const char* names[] = {"DOC_Fill_Up", "BOX_Fill_Up", "FILE_Fill_Up", "FILE_Fill_Up2"};
  return names[static_cast<int>(m)];
}
// The sort selector follows the last date slot of the kind, and the sort order sits in the slot
// after it: 17 and 18 for documents.
int SelectorSlot(Kind k) { return k == Kind::kDoc ? 17 : k == Kind::kBox ? 18 : 15; }
// The upper bound of the page's first dimension. Data columns start at 1, so a document page has
// eight of them and a column 0 that stays empty.
int LastColumn(Member m) { return m == Member::kDoc ? 8 : m == Member::kFile2 ? 9 : 5; }
// The criteria slot that rejects the third record of each kind, and the value the others hold.
std::pair<int, Variant> Keeping(Kind k) {
  return {0, T(k == Kind::kDoc ? "LET" : k == Kind::kBox ? "KEEP" : "001")};
}

// The arguments of a page call, by name.
struct Call {
  // The defaults ask for two rows per page. Start stays Empty unless a test sets it, since a first
  // page takes none.
  Variant start, need{int16_t{2}}, user{T(kUserLevel)}, db{T(kDb)}, criteria, sort, total, elim, page, prev, next,
      success, message;
};

void FirstPage(clsZELOLE& z, Member m, Call& c) {
  // Invoke takes the arguments by position, so this order is that of the method. The sort array is
  // a result here: the first page builds it.
  std::vector<Variant> a{c.need, c.user, c.db, c.criteria, c.total, c.elim, c.page, c.prev, c.next, c.sort,
                         c.success, c.message};
  z.Invoke(FirstPageName(m), a);
  // Results come back in the argument array, so they are copied into the call, ready for NextPage
  // with the same Call.
  c.total = a[4], c.elim = a[5], c.page = a[6], c.prev = a[7], c.next = a[8], c.sort = a[9], c.success = a[10];
  c.message = a[11];
}

void NextPage(clsZELOLE& z, Member m, Call& c) {
  // Here start comes first and the sort array is an input, handed on from the first page, so it is
  // not copied back below.
  std::vector<Variant> a{c.start, c.need, c.user,  c.db,   c.criteria, c.sort,   c.total,
                         c.elim,  c.page, c.prev, c.next, c.success,  c.message};
  z.Invoke(FillerName(m), a);
  // Start is copied back too, because a filler can move it: after a failed restriction it holds
  // the candidate that was being examined.
  c.start = a[0], c.total = a[6], c.elim = a[7], c.page = a[8], c.prev = a[9], c.next = a[10], c.success = a[11];
  c.message = a[12];
}

// Column 1 of each row, as numbers.
std::vector<int> Rows(const Variant& page) {
  // Row 0 is unused, so an empty page with an upper bound of 0 gives an empty list. The conversion
  // makes "501" and the sorted form "00000501" the same number.
  std::vector<int> out;
  const SafeArray& a = page.array();
  for (int32_t r = 1; r <= a.ubound(2); ++r) out.push_back(std::stoi(CStr(a.at({1, r}))));
  return out;
}

// The page is indexed by column first and row second.
const Variant& Cell(const Call& c, int column, int row) { return c.page.array().at({column, row}); }

class ResultPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    t_ = new ZeloleTest('S');
    // The word index is built here, before the changes below, so it still lists the deleted and
    // changed records. Changing the records first would leave nothing for the page checks to
    // eliminate.
    t_->Load(kRecords, true);
    t_->Load(kNoDocs);
    // After indexing: the fifth record of each kind goes, the sixth no longer holds the word.
    Change("data\\pages", "PGS", "DOCS", 1, {24, "00000506"}, std::nullopt);
    Change("data\\pages", "PGS", "DOCS", 1, {24, "00000511"}, std::nullopt);
    // The new text has 13 bytes, as many as "PAGED changed", so nothing of the indexed word is
    // left behind. The trailing blanks in the box and file texts serve the same end.
    Change("data\\pages", "PGS", "DOCS", 1, {24, "00000507"}, std::make_pair(109, std::string("CHANGED text ")));
    Change("data", "std", "BOX", 2, {268, "00000605"}, std::nullopt);
    Change("data", "std", "BOX", 2, {268, "00000606"}, std::make_pair(40, std::string("CHANGED box     ")));
    Change("data\\pages", "PGS", "FILE", 2, {84, "00000705"}, std::nullopt);
    Change("data\\pages", "PGS", "FILE", 2, {84, "00000706"}, std::make_pair(148, std::string("CHANGED file    ")));
    // A second root is needed because the standard location is shared by the databases of a root;
    // taking BOX away in the first one would break the box tests.
    other_root_ = new TempDir;
    recfile::FixtureResult r = recfile::LoadFixture(other_root_->str(), kNoBoxRoot);
    ASSERT_TRUE(r.ok) << r.error;
    // An index is built for the pages database alone; the standard location of this root has no
    // records to search.
    for (const recfile::Location& loc : r.locations) {
      if (loc.prefix == "PGS") {
        ASSERT_EQ(wordindex::BuildIndex(loc), 0);
      }
    }
  }
  static void TearDownTestSuite() {
    delete t_;
    delete other_root_;
  }

  // Rewrites bytes of the record found by key `key` (its bytes at an offset), or deletes it.
  static void Change(const char* dir, const char* prefix, const char* code, int16_t key,
                     std::pair<int, std::string> key_bytes, std::optional<std::pair<int, std::string>> bytes) {
    recfile::FCB fcb;
    std::memset(&fcb, 0, sizeof fcb);
    // The name is copied at a fixed width without a terminator, so blanks are added for the
    // shorter codes.
    std::memcpy(fcb.Name, (std::string(code) + "    ").data(), recfile::kNameSize);
    ASSERT_EQ(recfile::OpenAt(recfile::Location{t_->reg().dir(), dir, prefix}, fcb), 0) << code;
    // The key is taken from its place in the buffer, so the buffer is blanked and the key bytes
    // are laid at the offset they have in the record.
    std::memset(fcb.Buffer, ' ', recfile::kBufferSize);
    std::memcpy(fcb.Buffer + key_bytes.first, key_bytes.second.data(), key_bytes.second.size());
    ASSERT_EQ(recfile::io_read(fcb, key, 0), 0) << code << " " << key_bytes.second;
    // Both branches act on the record just read: the rewrite sends back the whole buffer with a
    // few bytes replaced, and the delete needs that record's bookmark.
    if (bytes) {
      std::memcpy(fcb.Buffer + bytes->first, bytes->second.data(), bytes->second.size());
      ASSERT_EQ(recfile::io_rewrite(fcb), 0);
    } else {
      int32_t bookmark = 0;
      ASSERT_EQ(recfile::io_get_bookmark(fcb, bookmark), 0);
      ASSERT_EQ(recfile::io_delrec(fcb, bookmark), 0);
    }
    recfile::io_close(fcb);
  }

  // A new object on the pages database with the estimate of `word` of the member's kind made.
  static std::shared_ptr<clsZELOLE> Estimated(Member m, const char* word = nullptr,
                                              std::string_view dir = "data\\pages", std::string_view prefix = "PGS") {
    // A page call needs an earlier estimate on the same object: its hits are the unsorted
    // candidates, and rows are checked against its request. Each call therefore gives a new
    // object, with no paging state from another test.
    auto z = t_->SignedOnAt(dir, prefix);
    const Kind k = KindOf(m);
    if (!word) word = k == Kind::kDoc ? "PAGED" : k == Kind::kBox ? "PAGEBOX" : "PAGEFILE";
    Variant w(T(word)), blank(T("")), op(T("OR")), zero(int16_t{0}), count, success, message;
    switch (k) {
      case Kind::kDoc: z->GetDocTextEstimate(w, blank, op, blank, blank, op, zero, zero, count, success, message); break;
      case Kind::kBox: z->GetBoxTextEstimate(w, blank, op, zero, count, success, message); break;
      case Kind::kFile: z->GetFileTextEstimate(w, blank, op, zero, count, success, message); break;
    }
    // A function that returns a value cannot use ASSERT, so a failed estimate is reported here and
    // the object is returned all the same.
    EXPECT_EQ(success, Variant(true)) << ZeloleTest::CStrOf(message);
    return z;
  }

  // The restricting criteria of the member's kind, sorted by `selector` in `order` when not 0.
  static Variant Restricting(Member m, int16_t selector = 0, int16_t order = 0) {
    // Selector 0 leaves the hits in index order. With a selector, order 0 sorts ascending and 1
    // descending.
    const Kind k = KindOf(m);
    const int sel = SelectorSlot(k);
    return Criteria(k, {Keeping(k), {sel, Variant(selector)}, {sel + 1, Variant(order)}});
  }

  static ZeloleTest* t_;
  static TempDir* other_root_;
};

ZeloleTest* ResultPagesTest::t_ = nullptr;
TempDir* ResultPagesTest::other_root_ = nullptr;

// Follows next from page to page and gathers the rows and the eliminated counts. Together they
// must give each expected record once, in order, with no loss or repeat at a page boundary.
TEST_F(ResultPagesTest, EveryKindPagesToItsEndOnceEachInOrder) {
  struct Case {
    Member member;
    int16_t selector;  // 0 unsorted
    std::vector<int> ascending;
    // Unsorted: the rejected, deleted and changed records, and for documents the deleted last
    // one, which the last page reaches; sorted, the scan left out all but the changed one.
    int elim;
  };
  // Document selector 1 sorts by the field at 588: R1 of 510 comes first, R8 of 505 last. Box and
  // file selector 2 sort by text, so "PAGEBOX eight" leads, and file 702 leads through its leading
  // blanks. The unsorted document count of 4 is made of 504, 506, 507 and 511.
  const Case cases[] = {
      {Member::kDoc, 0, {501, 502, 503, 505, 508, 509, 510}, 4},
      {Member::kDoc, 1, {510, 509, 508, 503, 502, 501, 505}, 1},
      {Member::kBox, 0, {601, 602, 604, 607, 608}, 3},
      {Member::kBox, 2, {608, 604, 601, 607, 602}, 1},
      {Member::kFile, 0, {701, 702, 704, 707, 708}, 3},
      {Member::kFile, 2, {702, 701, 708, 704, 707}, 1},
      {Member::kFile2, 0, {701, 702, 704, 707, 708}, 3},
      {Member::kFile2, 2, {702, 701, 708, 704, 707}, 1},
  };
  for (const Case& c : cases) {
    for (int16_t order : {int16_t{0}, int16_t{1}}) {
      // Without a selector the order slot has no effect to test, so one round is enough.
      if (c.selector == 0 && order == 1) continue;
      SCOPED_TRACE(std::string(FillerName(c.member)) + " selector " + std::to_string(c.selector) + " order " +
                   std::to_string(order));
      auto z = Estimated(c.member);
      Call call;
      call.criteria = Restricting(c.member, c.selector, order);
      FirstPage(*z, c.member, call);
      ASSERT_EQ(call.success, Variant(true)) << ZeloleTest::CStrOf(call.message);
      EXPECT_EQ(call.prev, Variant(int16_t{0}));
      std::vector<int> seen = Rows(call.page);
      int elim = CInt(call.elim);
      int pages = 1;
      // The end is the Integer -1, while a further page is announced by a Long. That value is the
      // last row shown, and the next page starts after it.
      while (!(call.next == Variant(int16_t{-1}))) {
        ASSERT_EQ(call.next.type(), VarType::kLong);
        // Stops a next value that does not advance from looping for ever; seven rows at two per
        // page need four pages.
        ASSERT_LT(pages, 10);
        // Kept apart because the filler may change start, and the answer's prev has to be the
        // value that was asked for.
        call.start = call.next;
        const Variant asked = call.start;
        NextPage(*z, c.member, call);
        ASSERT_EQ(call.success, Variant(true)) << ZeloleTest::CStrOf(call.message);
        EXPECT_EQ(call.prev, asked);
        EXPECT_EQ(call.page.array().ubound(1), LastColumn(c.member));
        // Total counts the rows of this page, not of the whole result, so it cannot exceed the two
        // asked for.
        EXPECT_LE(CInt(call.total), 2);
        EXPECT_EQ(CInt(call.total), call.page.array().ubound(2));
        for (int n : Rows(call.page)) seen.push_back(n);
        // Each page counts just the records it passed over itself, so the sum over the pages is
        // the figure to compare.
        elim += CInt(call.elim);
        ++pages;
      }
      std::vector<int> expected = c.ascending;
      // The sort keys of the expected records all differ, so the descending list is the exact
      // reverse.
      if (order == 1) std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(seen, expected);
      EXPECT_EQ(elim, c.elim);
      // An unsorted search still returns a sort array, with the single slot 0 left empty.
      if (c.selector == 0) {
        EXPECT_EQ(call.sort, Variant(SafeArray::Vector(0, 0)));
      }
      Variant handle(z->main_handle()), ok, text;
      z->CheckSignOff(handle, ok, text);
      EXPECT_EQ(ok, Variant(true));
    }
  }
}

TEST_F(ResultPagesTest, DocumentColumns) {
  for (int16_t selector : {int16_t{0}, int16_t{1}}) {
    SCOPED_TRACE(selector);
    auto z = Estimated(Member::kDoc);
    Call call;
    // Ten rows are more than there are hits to show, so the whole result is on one page and the
    // row numbers below are fixed.
    call.need = Variant(int16_t{10});
    call.user = Variant();
    call.criteria = Criteria(Kind::kDoc, {{17, Variant(selector)}, {18, Variant(int16_t{1})}});
    FirstPage(*z, Member::kDoc, call);
    ASSERT_EQ(call.success, Variant(true)) << ZeloleTest::CStrOf(call.message);
    // Open criteria: everything but the deleted and the changed records; sorted by
    // registration descending, the scan having left out the deleted ones.
    const std::vector<int> expected = selector == 0 ? std::vector<int>{501, 502, 503, 504, 505, 508, 509, 510}
                                                    : std::vector<int>{505, 504, 501, 502, 503, 508, 509, 510};
    ASSERT_EQ(Rows(call.page), expected);
    // Unsorted, the page itself passes over 506, 507 and 511. Sorted, the scan has dropped the two
    // deleted ones, and 507 is left for the index check on the page.
    EXPECT_EQ(call.elim, Variant(static_cast<int16_t>(selector == 0 ? 3 : 1)));
    // 501, 502 and 503 are neighbours in both lists, because R6, R5 and R4 also follow each other
    // in descending order. Their rows thus start at 1 or at 3.
    const int r501 = selector == 0 ? 1 : 3, r502 = r501 + 1, r503 = r501 + 2;
    // A sorted page shows the number as the eight digits of the sort array, an unsorted one
    // without leading zeros.
    EXPECT_EQ(Cell(call, 1, r501), T(selector == 0 ? "501" : "00000501"));
    EXPECT_EQ(Cell(call, 2, r501), Variant(MakeDate(2003, 2, 1)));
    EXPECT_EQ(Cell(call, 3, r501), T("R6"));
    EXPECT_EQ(Cell(call, 4, r501), Variant(int32_t{7}));
    EXPECT_EQ(Cell(call, 5, r501), T("F1"));
    EXPECT_EQ(Cell(call, 6, r501), T("01"));
    EXPECT_EQ(Cell(call, 7, r501), T("Ann"));
    EXPECT_EQ(Cell(call, 8, r501), T("PAGED one"));
    // A record without a date shows a single blank, not an empty cell or a zero date.
    EXPECT_EQ(Cell(call, 2, r502), T(" "));
    // Record 502 has no usable number at 627, and the column answers 0 instead of failing the
    // page.
    EXPECT_EQ(Cell(call, 4, r502), Variant(int32_t{0}));
    EXPECT_EQ(Cell(call, 5, r502), T(""));  // "  0000"
    EXPECT_EQ(Cell(call, 6, r502), T("02"));
    // The line break inside the stored text becomes " - " in the cell.
    EXPECT_EQ(Cell(call, 8, r502), T("PAGED ab - cd"));
    EXPECT_EQ(Cell(call, 5, r503), T(""));  // Chr(254) first
    // Column 0 and row 0 exist in the array but are never filled, so a reader must start at 1.
    EXPECT_TRUE(Cell(call, 0, r501).isEmpty());
    EXPECT_TRUE(Cell(call, 3, 0).isEmpty());
  }
}

TEST_F(ResultPagesTest, BoxAndFileColumns) {
  auto boxes = Estimated(Member::kBox);
  Call b;
  b.need = Variant(int16_t{10});
  b.criteria = Restricting(Member::kBox);
  FirstPage(*boxes, Member::kBox, b);
  ASSERT_EQ(Rows(b.page), (std::vector<int>{601, 602, 604, 607, 608}));
  EXPECT_EQ(Cell(b, 2, 1), T("PB601"));
  EXPECT_EQ(Cell(b, 3, 1), T("T1"));
  EXPECT_EQ(Cell(b, 4, 1), T("PAGEBOX one"));
  // Sections 001 to 003 right-trimmed and run together, CR LF joined.
  EXPECT_EQ(Cell(b, 5, 1), T("FirstSecondThi - rd"));
  // PB602 names section 002, which has no record: no contents although 001 exists.
  EXPECT_EQ(Cell(b, 5, 2), T(" "));
  EXPECT_EQ(Cell(b, 4, 4), T("PAGEBOX sev - en"));
  EXPECT_EQ(Cell(b, 5, 5), T(" "));
  // The same contents whether the box number comes as a number or as its 8 digits; the scan
  // stops at the next box's first record.
  for (Variant number : {Variant(int32_t{601}), T("00000601")}) {
    std::string content = "earlier";
    Variant message(T("as passed"));
    // GetOtherCont is called directly here, so the test has to point the object at the standard
    // location itself, where the contents records are.
    boxes->layer().vb_io_setAllHandles(boxes->main_handle());
    boxes->layer().vb_io_setDirectory(boxes->main_handle(), "data", "std");
    // A status of 42 is planted to show that the scan puts back what it found, although its own
    // last read ends with a status of its own.
    boxes->layer().set_vb_io_erc(42);
    boxes->GetOtherCont(number, content, message);
    // The line break is kept here; the " - " in the page cell is made afterwards. The earlier
    // content is replaced, not added to.
    EXPECT_EQ(content, "FirstSecondThi\r\nrd");
    EXPECT_EQ(message, T("as passed"));
    EXPECT_EQ(boxes->layer().vb_io_erc(), 42);
    // Box 602 has section 001, so the direct call returns it, although the page showed a blank for
    // the same box.
    Variant next(int32_t{602});
    boxes->GetOtherCont(next, content, message);
    EXPECT_EQ(content, "Other");
  }
  // A fault ends the scan and puts the status back: the next gathering works. By name too.
  {
    std::string content = "earlier";
    Variant bad(T("abc")), message(T("as passed"));
    boxes->layer().set_vb_io_erc(42);
    // A number that cannot be converted empties the content and sets the message. On success the
    // message stays as it was passed, so a caller cannot take an unchanged message for a failure.
    boxes->GetOtherCont(bad, content, message);
    EXPECT_EQ(message, T("Error in GetOtherCont Type mismatch"));
    EXPECT_EQ(content, "");
    EXPECT_EQ(boxes->layer().vb_io_erc(), 42);
    std::vector<Variant> args{Variant(int32_t{601}), T(""), T("as passed")};
    boxes->Invoke("GetOtherCont", args);
    EXPECT_EQ(args[1], T("FirstSecondThi\r\nrd"));
    EXPECT_EQ(args[2], T("as passed"));
  }

  for (Member m : {Member::kFile, Member::kFile2}) {
    auto z = Estimated(m);
    Call f;
    f.need = Variant(int16_t{10});
    f.criteria = Restricting(m);
    FirstPage(*z, m, f);
    ASSERT_EQ(Rows(f.page), (std::vector<int>{701, 702, 704, 707, 708}));
    EXPECT_EQ(Cell(f, 2, 1), T("PF701"));
    EXPECT_EQ(Cell(f, 3, 1), T("01"));
    EXPECT_EQ(Cell(f, 4, 1), T("GEN"));
    if (m == Member::kFile) {
      // The four text parts are trimmed and joined with " - ", and empty parts keep their
      // separators: one filled part gives "PAGEFILE" followed by three of them.
      EXPECT_EQ(Cell(f, 5, 1), T("PAGEFILE -  -  - "));
      EXPECT_EQ(Cell(f, 5, 2), T("PAGEFILE lead - second - third - fourth"));
    } else {
      // The second method puts the same four parts into columns 5 to 8 without separators. Column
      // 9 adds the two 65-byte lines, trimmed and run together.
      EXPECT_EQ(Cell(f, 5, 1), T("PAGEFILE"));
      for (int col : {6, 7, 8}) EXPECT_EQ(Cell(f, col, 1), T(""));
      EXPECT_EQ(Cell(f, 9, 1), T("Line oneLine two"));
      EXPECT_EQ(Cell(f, 5, 2), T("PAGEFILE lead"));
      EXPECT_EQ(Cell(f, 6, 2), T("second"));
      EXPECT_EQ(Cell(f, 9, 2), T(""));
    }
  }
}

// Calls the filler without a first page before it. Start names the record after which the page
// begins: 508 with a need of 2 gives 509 and 510.
TEST_F(ResultPagesTest, PagingEdges) {
  const Variant open_docs = Criteria(Kind::kDoc);
  struct Case {
    const char* name;
    Variant start;
    Variant need;
    Variant criteria;
    Variant sort;
    std::vector<int> rows;
    int elim;
    Variant next;
  };
  // The sort array has one slot more than it has candidates, and the last one stays Empty, as in
  // the arrays that a first page returns.
  SafeArray sorted_list = SafeArray::Vector(0, 2);
  sorted_list.at({0}) = T("00000510");
  sorted_list.at({1}) = T("00000509");
  const Variant sorted_docs = Criteria(Kind::kDoc, {{17, Variant(int16_t{1})}});
  // The look-ahead that sets next skips unreadable records but does not apply the criteria, nor
  // does it add to the eliminated count. After 504 with "BAD" it therefore still announces a page,
  // and that page is empty after passing over 505 to 511, seven records.
  const Case cases[] = {
      {"need 0 still examines one", Variant(int16_t{0}), Variant(int16_t{0}), open_docs, Variant(), {501}, 0,
       Variant(int32_t{501})},
      {"need Empty", Variant(), Variant(), open_docs, Variant(), {501}, 0, Variant(int32_t{501})},
      // The deleted 511 is the last hit.
      {"followed only by unreadable records", Variant(int32_t{508}), Variant(int16_t{2}), open_docs, Variant(),
       {509, 510}, 0, Variant(int16_t{-1})},
      {"the look-ahead skips unreadable records", Variant(int32_t{504}), Variant(int16_t{1}), open_docs, Variant(),
       {505}, 0, Variant(int32_t{505})},
      {"followed only by rejected records", Variant(int32_t{503}), Variant(int16_t{1}),
       Criteria(Kind::kDoc, {{0, T("BAD")}}), Variant(), {504}, 0, Variant(int32_t{504})},
      {"after them an empty page", Variant(int32_t{504}), Variant(int16_t{1}), Criteria(Kind::kDoc, {{0, T("BAD")}}),
       Variant(), {}, 7, Variant(int16_t{-1})},
      {"sorted start not in the list", T("00000777"), Variant(int16_t{2}), sorted_docs, Variant(sorted_list), {}, 0,
       Variant(int16_t{-1})},
      {"sorted page ends at the last candidate", Variant(int16_t{0}), Variant(int16_t{2}), sorted_docs,
       Variant(sorted_list), {510, 509}, 0, Variant(int16_t{-1})},
  };
  // One object serves the whole table, as each case brings its own start, criteria and sort array
  // and none relies on the page before.
  auto z = Estimated(Member::kDoc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    call.start = c.start;
    call.need = c.need;
    call.user = Variant();
    call.criteria = c.criteria;
    call.sort = c.sort;
    NextPage(*z, Member::kDoc, call);
    ASSERT_EQ(call.success, Variant(true)) << ZeloleTest::CStrOf(call.message);
    EXPECT_EQ(Rows(call.page), c.rows);
    EXPECT_EQ(call.total, Variant(static_cast<int16_t>(c.rows.size())));
    EXPECT_EQ(call.elim, Variant(static_cast<int16_t>(c.elim)));
    EXPECT_EQ(call.next, c.next);
    // Prev repeats the start as it was given, so an Empty start comes back as Empty.
    EXPECT_EQ(call.prev, c.start);
  }
}

TEST_F(ResultPagesTest, FillerFailures) {
  SafeArray with_null = SafeArray::Vector(0, 3);
  // The Null stands before the start value 00000502, so the search for the start meets it at index
  // 1, the number that the message carries.
  with_null.at({0}) = T("00000501");
  with_null.at({1}) = Variant::Null();
  with_null.at({2}) = T("00000502");
  // Bounds 1 to 17 leave out slot 0 alone. Slot 17 holds selector 0, so the filler takes the
  // unsorted way and gets as far as the restriction before the missing slot is asked for.
  SafeArray one_based = SafeArray::Vector(1, 17);
  for (int i = 1; i < 17; ++i) one_based.at({i}) = Criteria(Kind::kDoc).array().at({i});
  one_based.at({17}) = Variant(int16_t{0});
  struct Case {
    const char* name;
    Member member;
    Variant start;
    Variant criteria;
    Variant sort;
    std::string message;
    // Start has moved to 501 when the restriction fails, since the candidate was taken first. When
    // the fault comes before a candidate is taken, start keeps its old value.
    Variant start_after;
  };
  const Case cases[] = {
      {"bad date bound", Member::kDoc, Variant(int16_t{0}), Criteria(Kind::kDoc, {{3, T("no date")}}), Variant(),
       "Error in DOC_Restrict Type mismatch", Variant(int32_t{501})},
      {"criteria without slot 0", Member::kDoc, Variant(int16_t{0}), Variant(one_based), Variant(),
       "Error in DOC_Restrict Subscript out of range", Variant(int32_t{501})},
      {"Sort_Next fault", Member::kDoc, T("00000502"), Criteria(Kind::kDoc, {{17, Variant(int16_t{1})}}),
       Variant(with_null), "Error in Sort_Next Invalid use of Null 1 in loop3", T("00000502")},
      {"start no number", Member::kDoc, T("abc"), Criteria(Kind::kDoc), Variant(), "Error in DOC_Fill_Up Type mismatch",
       T("abc")},
      {"box start no number", Member::kBox, T("abc"), Criteria(Kind::kBox), Variant(),
       "Error in BOX_Fill_Up Type mismatch", T("abc")},
      {"file start no number", Member::kFile, T("abc"), Criteria(Kind::kFile), Variant(),
       "Error in FILE_Fill_Up Type mismatch", T("abc")},
      {"file2 start no number", Member::kFile2, T("abc"), Criteria(Kind::kFile), Variant(),
       "Error in FILE_Fill_Up2 Type mismatch", T("abc")},
      {"criteria no array", Member::kDoc, Variant(int16_t{0}), T("*ALL"), Variant(),
       "Error in DOC_Fill_Up Type mismatch", Variant(int16_t{0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto z = Estimated(c.member);
    Call call;
    call.start = c.start;
    call.criteria = c.criteria;
    call.sort = c.sort;
    call.total = Variant(int16_t{7});
    // A failed page must leave next alone, so a text that no filler would produce is planted.
    call.next = T("kept");
    NextPage(*z, c.member, call);
    EXPECT_EQ(call.success, Variant(false));
    EXPECT_EQ(call.message, T(c.message));
    EXPECT_EQ(call.prev, c.start);
    EXPECT_EQ(call.start, c.start_after);
    EXPECT_EQ(call.next, T("kept"));
    // After a box failure the object is back on the database.
    EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), 500);
  }
}

// Runs the sorted way, where the candidates come from the caller's array, so the filler reaches a
// row although no estimate was made. The check comes after the row is filled, which is why the row
// stays on the failed page.
TEST_F(ResultPagesTest, IndexCheckFailureKeepsTheRowsSoFar) {
  // An object without an estimate has no request to check rows against.
  struct Case {
    Member member;
    const char* list;
    const char* message;
    Variant total;
  };
  const Case cases[] = {
      {Member::kDoc, "00000501", "Error in DOC_Fill_Up: index_check() error. Err = -3", Variant(int16_t{0})},
      {Member::kBox, "00000601", "Error in BOX_Fill_Up: index_check() error. Err = -3", Variant(int16_t{7})},
      {Member::kFile, "00000701", "Error in File_Fill_Up: index_check() error. Err = -3", Variant(int16_t{7})},
      {Member::kFile2, "00000701", "Error in File_Fill_Up: index_check() error. Err = -3", Variant(int16_t{7})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto z = t_->SignedOnAt("data\\pages", "PGS");
    SafeArray list = SafeArray::Vector(0, 1);
    list.at({0}) = T(c.list);
    Call call;
    call.start = Variant(int16_t{0});
    // Any selector other than 0 makes the filler read its candidates from the sort array; the
    // array is taken as given and not sorted again.
    call.criteria = Criteria(KindOf(c.member), {{SelectorSlot(KindOf(c.member)), Variant(int16_t{1})}});
    call.sort = Variant(std::move(list));
    call.total = Variant(int16_t{7});
    call.next = T("kept");
    NextPage(*z, c.member, call);
    EXPECT_EQ(call.success, Variant(false));
    EXPECT_EQ(call.message, T(c.message));
    // The document filler has already set its total to 0 when the check fails, while the others
    // still hold the caller's 7.
    EXPECT_EQ(call.total, c.total);
    EXPECT_EQ(call.next, T("kept"));
    EXPECT_EQ(Rows(call.page), std::vector<int>{std::stoi(c.list)});
    EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), 500);
  }
}

TEST_F(ResultPagesTest, MissingFilesFailWithTheirLabel) {
  {
    // The first page and the filler open the files each for themselves, so both have to report the
    // missing DOCS file with the same label.
    auto z = t_->SignedOnAt("data\\nodocs", "NDC");
    Call call;
    call.criteria = Criteria(Kind::kDoc);
    FirstPage(*z, Member::kDoc, call);
    EXPECT_EQ(call.success, Variant(false));
    EXPECT_EQ(call.message, T("clsSearch Opening DOC File "));
    call.start = Variant(int16_t{0});
    NextPage(*z, Member::kDoc, call);
    EXPECT_EQ(call.success, Variant(false));
    EXPECT_EQ(call.message, T("clsSearch Opening DOC File "));
  }
  std::optional<ScopedEnv> root;
  // The root is needed just while the object is made; the calls after the reset still reach the
  // second root, as the single row 501 shows.
  root.emplace("NW_APP_PATH", other_root_->str());
  auto z = Estimated(Member::kDoc);
  root.reset();
  // The box set fails; the document search still reads the selected database.
  Call docs;
  docs.criteria = Criteria(Kind::kDoc);
  docs.user = Variant();
  FirstPage(*z, Member::kDoc, docs);
  ASSERT_EQ(docs.success, Variant(true)) << ZeloleTest::CStrOf(docs.message);
  EXPECT_EQ(Rows(docs.page), std::vector<int>{501});
  for (Member m : {Member::kBox, Member::kFile}) {
    Call call;
    // The criteria name a place, in slot 3 for boxes and slot 2 for files. The file search fails
    // with the box label as well.
    call.criteria = Criteria(KindOf(m), {{m == Member::kBox ? 3 : 2, T("AO1")}});
    FirstPage(*z, m, call);
    EXPECT_EQ(call.success, Variant(false));
    EXPECT_EQ(call.message, T("clsSearch Opening BOX File "));
    // The standard location of this root is configured with 600, so 500 shows that the failure did
    // not leave the object there.
    EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), 500);
  }
  Call box;
  box.start = Variant(int16_t{0});
  box.criteria = Criteria(Kind::kBox);
  NextPage(*z, Member::kBox, box);
  EXPECT_EQ(box.message, T("clsSearch Opening BOX File "));
  // After the box failures the next document page reads the selected database.
  docs.start = Variant(int16_t{0});
  // The same Call is used again, with the criteria and sort array of its first page, to show that
  // the failures in between did no harm to the document search.
  NextPage(*z, Member::kDoc, docs);
  EXPECT_EQ(Rows(docs.page), std::vector<int>{501});
}

TEST_F(ResultPagesTest, FirstPageTexts) {
  struct Case {
    const char* name;
    Member member;
    const char* word;
    Variant criteria;
    bool success;
    std::string message;
    int rows;
  };
  // Slots 0 to 17 hold the selector but not the order in slot 18. The sort scan fails on that and
  // reports its name without a reason.
  Variant without_order(SafeArray::Vector(0, 17));
  without_order.array().at({17}) = Variant(int16_t{1});
  // The word DELETED occurs in one document, which is gone, so the estimate has a hit and the page
  // has no rows. Which text appears then depends on whether the criteria restrict anything.
  const Case cases[] = {
      {"all unreadable, nothing restricts", Member::kDoc, "DELETED", Criteria(Kind::kDoc), true,
       "All records in the initial estimate were eliminated", 0},
      {"restricting criteria", Member::kDoc, "DELETED", Criteria(Kind::kDoc, {{0, T("LET")}}), true,
       "No record passed the restriction criteria", 0},
      {"sorted, every hit rejected", Member::kBox, nullptr,
       Criteria(Kind::kBox, {{0, T("NONE")}, {18, Variant(int16_t{1})}}), true,
       "No record passed the restriction criteria", 0},
      {"unknown selector", Member::kFile, nullptr, Criteria(Kind::kFile, {{15, Variant(int16_t{99})}}), false,
       "Error in FILE_FillSortBuffer: unknown sort selector 99", 0},
      // The box scan fails at the standard location; the slots come back all the same.
      {"unknown box selector", Member::kBox, nullptr, Criteria(Kind::kBox, {{18, Variant(int16_t{99})}}), false,
       "Error in BOX_FillSortBuffer: unknown sort selector 99", 0},
      {"sorted, no order slot", Member::kDoc, nullptr, without_order, false,
       "Error in DOC_FillSortBuffer", 0},
      {"criteria no array", Member::kDoc, "DELETED", T("*ALL"), false,
       "Error in GetDocSearchResults: Type mismatch", 0},
      {"all pass", Member::kFile2, nullptr, Criteria(Kind::kFile), true, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto z = Estimated(c.member, c.word);
    Call call;
    call.criteria = c.criteria;
    // Planted so that a successful search must replace it: with nothing sorted, or nothing left to
    // sort, the result is the array with one empty slot.
    call.sort = T("as passed");
    FirstPage(*z, c.member, call);
    EXPECT_EQ(call.success, Variant(c.success));
    EXPECT_EQ(call.message, T(c.message));
    if (c.success) {
      EXPECT_EQ(call.total, Variant(static_cast<int16_t>(c.rows)));
      EXPECT_EQ(call.sort, Variant(SafeArray::Vector(0, 0)));
    }
    // Checked for failures too, because the box scan leaves the pages database and has to return
    // to it on every way out.
    EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), 500);
  }
}

TEST_F(ResultPagesTest, ARunTimeErrorDuringTheReadBackFails) {
  // The sort hands back a record the read-back cannot take: the page is not done.
  static const native_search::SortCalls kBadReturn{
      native_search::kSortLibrary.begin, native_search::kSortLibrary.release,
      [](std::string&) -> int16_t { RaiseError(kErrOutOfMemory); }, native_search::kSortLibrary.end};
  auto z = Estimated(Member::kDoc);
  ZelolePrivate::UseSort(*z, &kBadReturn);
  Call call;
  call.criteria = Criteria(Kind::kDoc, {{17, Variant(int16_t{1})}});
  FirstPage(*z, Member::kDoc, call);
  // Takes the replaced calls out again before the results are checked.
  ZelolePrivate::UseSort(*z, nullptr);
  EXPECT_EQ(call.success, Variant(false));
  EXPECT_EQ(call.message, T("Error in GetDocSearchResults: Out of memory"));
}

// 501 hits and a limit of 500: a page with rows says that it was cut; one without says why.
TEST(FirstPageCut, NoticeOnAPageWithRowsOnly) {
  ZeloleTest t('S');
  std::string text = "@loc data\\many MNY\nCONF 0/3=C00 843/4=n:0500\n@create DOMV FILE MOVE STOP THES\n";
  // Registrations fall as numbers rise: record 1001 has R8999 and record 1501 has R8499. The last
  // hit would thus come first in ascending order, which shows whether it was examined.
  for (int i = 1; i <= 501; ++i) {
    text += "DOCS 0/20=M 20/4=n:" + std::to_string(i) + " 24/8=n:" + std::to_string(1000 + i) +
            " 588/10=R" + std::to_string(9000 - i) + " 82/3=LET 109/335=MANYWORD 85/4=d:\n";
  }
  t.Load(text, true);
  const std::string notice = "Only first 500 records are available for viewing in sorted order.";
  for (const char* code : {"LET", "NONE"}) {
    SCOPED_TRACE(code);
    auto z = t.SignedOnAt("data\\many", "MNY");
    Variant w(T("MANYWORD")), blank(T("")), op(T("OR")), zero(int16_t{0}), count, ok, text_out;
    z->GetDocTextEstimate(w, blank, op, blank, blank, op, zero, zero, count, ok, text_out);
    // The estimate itself is not cut; the limit applies when the hits are gathered for sorting.
    ASSERT_EQ(count, Variant(int32_t{501}));
    Call call;
    call.criteria = Criteria(Kind::kDoc, {{0, T(code)}, {17, Variant(int16_t{1})}});
    FirstPage(*z, Member::kDoc, call);
    ASSERT_EQ(call.success, Variant(true));
    // With LET the limit leaves 500 candidates in slots 0 to 499 and an empty slot 500. With NONE
    // nothing passes, and the no-result text takes the place of the notice.
    if (std::string(code) == "LET") {
      EXPECT_EQ(call.message, T(notice));
      EXPECT_EQ(call.sort.array().ubound(), 500);
      // The 501st hit was not examined.
      EXPECT_EQ(Rows(call.page), (std::vector<int>{1500, 1499}));
    } else {
      EXPECT_EQ(call.message, T("No record passed the restriction criteria"));
      EXPECT_EQ(call.total, Variant(int16_t{0}));
    }
  }
}

}  // namespace
}  // namespace nw::test
