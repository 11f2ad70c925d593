// The word index on a small hand-made corpus: searches, combinations, stop and important words,
// synonyms, phrases, prefixes, paging by position and row checks; and the builder.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/recfile/admin.h"
#include "platform/recfile/fixture.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "platform/recfile/test_store.h"
#include "platform/wordindex/builder.h"
#include "platform/wordindex/index_layout.h"
#include "platform/wordindex/noise.h"
#include "platform/wordindex/word_index.h"

namespace nw::wordindex {
namespace {

using recfile::FCB;
using recfile::kOk;
using recfile::testing::Get;
using recfile::testing::LastError;
using recfile::testing::MakeFcb;
using recfile::testing::Put;
using recfile::testing::TempRoot;

// After the file name, each item is offset/length=value. The numbers at DOCS 24/8, FILE 84/8 and
// BOX 268/8 are what searches return, and they are distinct across the three files so that a hit
// names its record. Box 301 names section 1 and has two sections; box 304 names section 5 but has
// only section 1; the contents under 303 have no box.
constexpr char kCorpus[] = R"(
@loc - abc
DOCS 0/20=F-1 20/4=n:1 24/8=n:101 109/335="The annual budget report of finance" 32/50="John Smith"
DOCS 0/20=F-1 20/4=n:2 24/8=n:102 109/335="Budget: annual review" 32/50="Mary Jones"
DOCS 0/20=F-1 20/4=n:3 24/8=n:103 109/335="Staff holiday planning" 32/50="John Brown"
DOCS 0/20=F-2 20/4=n:1 24/8=n:104 109/335="Car fleet maintenance budget" 32/50="Anne Smith"
DOCS 0/20=F-2 20/4=n:2 24/8=n:105 109/335="Automobile insurance renewal" 32/50="Peter Pan"
DOCS 0/20=F-2 20/4=n:3 24/8=n:106 109/335="Minutes of the meeting" 32/50="Mary Smith"
FILE 0/20=F-1 84/8=n:201 148/50="Property leases" 610/65="Harbour office lease renewal"
FILE 0/20=F-2 84/8=n:202 148/50=Harbour 198/50=development
THES 0/15=CAR 15/60="AUTOMOBILE, VEHICLE"
@create STOP BOX CONT
@loc data std
BOX 0/20=B-1 268/8=n:301 40/200="Archive of leases" 357/3=n:1
BOX 0/20=B-2 268/8=n:302 40/200="Old maps" 357/3=n:1
BOX 0/20=B-3 268/8=n:304 40/200="Empty box" 357/3=n:5
CONT 0/8=n:301 8/3=n:1 11/500="harbour plans "
CONT 0/8=n:301 8/3=n:2 11/500=maps
CONT 0/8=n:303 8/3=n:1 11/500="orphan harbour"
CONT 0/8=n:304 8/3=n:1 11/500="harbour"
@create THES STOP DOCS FILE
)";

// One step of a request in postfix order: a combination follows the two results it joins, so
// budget, car, kNot means budget but not car.
struct Step {
  enum Kind { kSearch, kAnd, kOr, kNot } kind;
  std::string text;
  // The tests use 0 for file titles, 1 for abstracts, 2 for authors and 3 for boxes; 7 is refused
  // with -5.
  int16_t field = 1;
  // -1 asks for a phrase. The estimate still takes records with the words in any order; only
  // index_check looks at the order.
  int16_t phrase = 0;
};

Step S(std::string text, int16_t field = 1, int16_t phrase = 0) {
  return Step{Step::kSearch, std::move(text), field, phrase};
}
// These are whole steps, while Step::kAnd and its like are only the kind inside one. Their text
// and numbers are not read.
const Step kAnd{Step::kAnd, "", 0, 0};
const Step kOr{Step::kOr, "", 0, 0};
const Step kNot{Step::kNot, "", 0, 0};

// Everything is off by default. The setters return the object itself, so options can be chained on
// a temporary, which lives until the end of the full expression that uses it.
struct Options {
  int16_t prefix = 0;
  int16_t min_length = 0;
  int16_t synonyms = 0;
  int32_t start = 0;
  std::vector<std::string> important;

  Options& Prefix() { prefix = 1; return *this; }
  Options& MinLength(int16_t n) { min_length = n; return *this; }
  Options& Synonyms() { synonyms = 1; return *this; }
  Options& Start(int32_t n) { start = n; return *this; }
  Options& Important(std::string w) { important.push_back(std::move(w)); return *this; }
};

class WordIndexTest : public ::testing::Test {
 protected:
  // The store and its indexes are built once and shared by the tests of this suite, so a test must
  // not change the records. Each test opens its own connection in SetUp.
  static void SetUpTestSuite() {
    root_ = new TempRoot;
    recfile::FixtureResult loaded = recfile::LoadFixture(root_->path(), kCorpus);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // An index belongs to one location, so both abc and data/std are built.
    for (const recfile::Location& loc : loaded.locations) ASSERT_EQ(BuildIndex(loc), kOk);
  }
  static void TearDownTestSuite() { delete root_; }

  void SetUp() override {
    ASSERT_EQ(recfile::io_setAppPath(root_->path()), kOk);
    ASSERT_EQ(recfile::io_connect(1, db_), kOk);
    ASSERT_EQ(recfile::io_setup(db_), kOk);
    UseLocation("", "abc");
  }
  void TearDown() override {
    index_close();
    recfile::io_disconnect(1, db_);
  }
  void UseLocation(const char* dir, const char* prefix) {
    // The location is set before the opens because it decides which files the names MATR, WORD and
    // THES lead to. A test that moves to another location closes the index first and calls this
    // again.
    ASSERT_EQ(recfile::io_setDirectory(db_, dir, prefix), kOk);
    for (FCB* f : {&matr_, &word_, &thes_}) {
      f->Handle = db_;
      ASSERT_EQ(recfile::io_open(*f, ""), kOk) << LastError();
    }
    ASSERT_EQ(index_open(matr_, word_, thes_), 0);
  }
  // Runs one request as an estimate does; answers the estimate's result and the hit list.
  int16_t Estimate(const std::vector<Step>& steps, const Options& o, std::vector<int32_t>* hits) {
    // Stop words outlast an estimate on their thread, so each request starts from empty lists and
    // does not depend on the test or case before it.
    clear_noise();
    // The blanks after FOR are deliberate: a later test asks for the word without them.
    for (const char* w : {"THE", "OF", "AND", "FOR   "}) index_noise(w);
    clear_important();
    for (const std::string& w : o.important) index_important(w);
    index_option(o.prefix, 0, o.min_length, o.synonyms);
    index_start(o.start);
    for (const Step& s : steps) {
      int16_t rc = 0;
      switch (s.kind) {
        case Step::kSearch: rc = index_search(s.text, s.field, s.phrase); break;
        case Step::kAnd: rc = index_and(); break;
        case Step::kOr: rc = index_or(); break;
        case Step::kNot: rc = index_not(); break;
      }
      // The first failing step ends the request before the estimate and leaves hits as the caller
      // passed it.
      if (rc != 0) return rc;
    }
    // A value no count can have, so an estimate that reports success without setting it fails the
    // comparison below.
    int32_t count = -99;
    int16_t rc = index_estimate(count);
    hits->clear();
    // index_next moves pos to the next hit above it, and 0 ends the walk. For budget that is 0,
    // 101, 102, 104, 0.
    for (int32_t pos = 0; index_next(pos), pos > 0;) hits->push_back(pos);
    // The count is compared only on success; -1 means that no word was left to search for.
    if (rc == 0) {
      EXPECT_EQ(count, static_cast<int32_t>(hits->size()));
    }
    return rc;
  }

  static TempRoot* root_;
  int16_t db_ = 0;
  FCB matr_ = MakeFcb("MATR");
  FCB word_ = MakeFcb("WORD");
  FCB thes_ = MakeFcb("THES");
};

TempRoot* WordIndexTest::root_ = nullptr;

TEST_F(WordIndexTest, Requests) {
  using H = std::vector<int32_t>;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Options options;
    int16_t rc;
    H hits;
  };
  // A search with nothing but stop words is neutral and drops out: "the" OR "holiday" is just
  // holiday, 103, while "the" BUTNOT "holiday" has nothing to start from and gives -1. A search
  // that finds nothing is different, it returns 0 with no hits. With a least length of 5, "car
  // budget" loses car and finds 101, 102 and 104; without it only 104 has both words.
  const std::vector<Case> cases = {
      {"one word", {S("budget")}, {}, 0, {101, 102, 104}},
      {"words of a line are all wanted", {S("Annual, BUDGET!")}, {}, 0, {101, 102}},
      {"OR", {S("budget"), S("holiday"), kOr}, {}, 0, {101, 102, 103, 104}},
      {"AND", {S("budget"), S("annual"), kAnd}, {}, 0, {101, 102}},
      {"BUTNOT", {S("budget"), S("car"), kNot}, {}, 0, {101, 102}},
      {"author field", {S("smith", 2)}, {}, 0, {101, 104, 106}},
      {"fields are kept apart", {S("john", 1)}, {}, 0, {}},
      {"no match", {S("zebra")}, {}, 0, {}},
      {"stop words only", {S("the OF")}, {}, -1, {}},
      {"blank line", {S("   ")}, {}, -1, {}},
      {"important word beats the stop list", {S("the")}, Options().Important("the"), 0, {101, 106}},
      {"synonyms off", {S("car")}, {}, 0, {104}},
      {"synonyms on", {S("car")}, Options().Synonyms(), 0, {104, 105}},
      {"phrase finds every record with its words", {S("annual budget", 1, -1)}, {}, 0, {101, 102}},
      {"neutral OR x", {S("the"), S("holiday"), kOr}, {}, 0, {103}},
      {"x BUTNOT neutral", {S("holiday"), S("of"), kNot}, {}, 0, {103}},
      {"neutral BUTNOT x", {S("the"), S("holiday"), kNot}, {}, -1, {}},
      {"neutral AND neutral", {S("the"), S("and"), kAnd}, {}, -1, {}},
      {"prefix with option a", {S("bud*")}, Options().Prefix(), 0, {101, 102, 104}},
      {"no prefix without option a", {S("bud*")}, {}, 0, {}},
      {"least word length", {S("car budget")}, Options().MinLength(5), 0, {101, 102, 104}},
      {"start number bounds the hits", {S("budget")}, Options().Start(102), 0, {102, 104}},
      {"file titles and occurrences", {S("harbour", 0)}, {}, 0, {201, 202}},
      {"combination needs two results", {S("budget"), kAnd}, {}, -4, {}},
      {"unknown field", {S("budget", 7)}, {}, -5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> hits;
    EXPECT_EQ(Estimate(c.steps, c.options, &hits), c.rc);
    // The other codes come from a step that failed, before a hit list was made.
    if (c.rc == 0 || c.rc == -1) {
      EXPECT_EQ(hits, c.hits);
    }
  }
}

TEST_F(WordIndexTest, BoxesAreIndexedWithTheirContents) {
  // SetUp has opened the index of abc, so it is closed before the one of data/std is opened.
  index_close();
  UseLocation("data", "std");
  std::vector<int32_t> hits;
  // As the box pages check them: contents only when the section the box names exists (not
  // for 304, nor for the missing box 303), its sections joined without a separator.
  ASSERT_EQ(Estimate({S("harbour", 3)}, {}, &hits), 0);
  // Box 301 has the word in its contents. Box 304 has it there too, but names a section that does
  // not exist, and 303 is no box at all.
  EXPECT_EQ(hits, (std::vector<int32_t>{301}));
  ASSERT_EQ(Estimate({S("plansmaps", 3)}, {}, &hits), 0);
  EXPECT_EQ(hits, (std::vector<int32_t>{301}));
  // In a row each field starts with a byte one above its field number: 2 for abstracts, 3 for
  // authors, 4 for boxes. The literal is split because A is a hex digit and would otherwise become
  // part of the escape.
  EXPECT_EQ(index_check("\x04" "Archive of leases harbour plansmaps"), 1);
  ASSERT_EQ(Estimate({S("maps", 3)}, {}, &hits), 0);
  // In 301 the word is swallowed by "plansmaps", so only the title "Old maps" matches.
  EXPECT_EQ(hits, (std::vector<int32_t>{302}));
  ASSERT_EQ(Estimate({S("box", 3)}, {}, &hits), 0);
  // Box 304 is still indexed by its title, although its contents are left out.
  EXPECT_EQ(hits, (std::vector<int32_t>{304}));
}

TEST_F(WordIndexTest, NextAnswersFromThePositionGiven) {
  std::vector<int32_t> hits;
  ASSERT_EQ(Estimate({S("budget")}, {}, &hits), 0);
  struct Case {
    int32_t from;
    int32_t next;
  };
  // The answer is the smallest hit above the position given, whatever was asked before: 101 leads
  // to 102 again after the end was reached. The position need not be a hit itself, so 103 leads to
  // 104 and -5 to 101.
  for (Case c : {Case{0, 101}, Case{101, 102}, Case{102, 104}, Case{104, 0}, Case{101, 102},
                 Case{103, 104}, Case{-5, 101}, Case{999, 0}}) {
    int32_t pos = c.from;
    index_next(pos);
    EXPECT_EQ(pos, c.next) << "from " << c.from;
  }
}

TEST_F(WordIndexTest, CheckJudgesRowsByTheRequest) {
  std::vector<int32_t> hits;
  ASSERT_EQ(Estimate({S("annual budget", 1, -1)}, {}, &hits), 0);
  struct Case {
    const char* abstract;
    const char* author;
    int16_t expected;
  };
  // The estimate accepted both 101 and 102 for this phrase. The check then turns down 102, whose
  // words stand in the other order, and a row whose words are split between abstract and author.
  const Case phrase_cases[] = {
      {"The annual budget report of finance", "John Smith", 1},
      {"Budget: annual review", "Mary Jones", 0},
      {"annual of the budget", "", 1},  // stop words between do not break a phrase
      {"annual", "budget", 0},
  };
  for (const Case& c : phrase_cases) {
    SCOPED_TRACE(c.abstract);
    EXPECT_EQ(index_check(std::string("\x02") + c.abstract + "\x03" + c.author), c.expected);
  }

  // Budget gives 101, 102, 104 and author smith gives 101, 104, 106; together they leave 101 and
  // 104, and car removes 104.
  ASSERT_EQ(Estimate({S("budget"), S("smith", 2), kAnd, S("car"), kNot}, {}, &hits), 0);
  EXPECT_EQ(hits, (std::vector<int32_t>{101}));
  // The check follows the same tree on each row and keeps the fields apart: Smith in the abstract
  // does not count as an author.
  const Case tree_cases[] = {
      {"budget report", "Smith", 1},
      {"budget report", "Jones", 0},
      {"car budget", "Smith", 0},
      {"Smith budget", "", 0},
  };
  for (const Case& c : tree_cases) {
    SCOPED_TRACE(c.abstract);
    EXPECT_EQ(index_check(std::string("\x02") + c.abstract + "\x03" + c.author), c.expected);
  }

  ASSERT_EQ(Estimate({S("car")}, Options().Synonyms(), &hits), 0);
  EXPECT_EQ(index_check("\x02" "Vehicle pool"), 1) << "synonyms count in the check";
  // The prefix option also holds in the check: "Holidays" begins with HOL, "Hotel" does not.
  ASSERT_EQ(Estimate({S("hol*")}, Options().Prefix(), &hits), 0);
  EXPECT_EQ(index_check("\x02" "Holidays"), 1);
  EXPECT_EQ(index_check("\x02" "Hotel"), 0);
}

TEST_F(WordIndexTest, HitListOutlivesCloseButNotTheNextEstimate) {
  std::vector<int32_t> hits;
  ASSERT_EQ(Estimate({S("budget")}, {}, &hits), 0);
  // Closing ends searching, but the last hit list and its request stay usable, here even after the
  // files themselves are closed.
  index_close();
  EXPECT_EQ(index_search("budget", 1, 0), -3) << "closed";
  int32_t pos = 0;
  index_next(pos);
  EXPECT_EQ(pos, 101);
  EXPECT_EQ(index_check("\x02" "budget"), 1);
  for (FCB* f : {&matr_, &word_, &thes_}) recfile::io_close(*f);
  EXPECT_EQ(index_check("\x02" "budget"), 1) << "the check needs no files";

  // A new estimate needs the files and the index open again, and its result replaces the old list:
  // the walk now starts at 103.
  UseLocation("", "abc");
  ASSERT_EQ(Estimate({S("holiday")}, {}, &hits), 0);
  pos = 0;
  index_next(pos);
  EXPECT_EQ(pos, 103);
}

// Searches gather into the memory of lists released before them: a list still held, with a
// start number cutting it, keeps its hits through later estimates of every shape.
TEST_F(WordIndexTest, AHeldListKeepsItsHitsThroughLaterEstimates) {
  std::vector<int32_t> hits;
  ASSERT_EQ(Estimate({S("budget")}, Options().Start(102), &hits), 0);
  // This handle keeps the list alive while the thread's current one is replaced by the estimates
  // below.
  const HitListPtr held = index_hits();
  // Repeated so that later rounds run after lists of earlier rounds have been released and their
  // memory can be taken up again.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Estimate({S("holiday")}, {}, &hits), 0);
    ASSERT_EQ(Estimate({S("budget"), S("holiday"), kOr}, {}, &hits), 0);
    ASSERT_EQ(Estimate({S("annual budget")}, {}, &hits), 0);
    ASSERT_EQ(Estimate({S("the")}, {}, &hits), -1);
  }
  std::vector<int32_t> walked;
  for (int32_t pos = 0; index_next(held, pos), pos > 0;) walked.push_back(pos);
  EXPECT_EQ(walked, (std::vector<int32_t>{102, 104}));
  // 101 has the word budget but lies before the start number 102, so it is not in the list.
  int32_t pos = 101;
  index_next(held, pos);
  EXPECT_EQ(pos, 102) << "a position before the start number goes on from the start";
}

TEST_F(WordIndexTest, RequestsBelongToTheirThread) {
  std::vector<int32_t> hits;
  ASSERT_EQ(Estimate({S("budget")}, {}, &hits), 0);
  // The lambda runs on a fresh thread, where neither the open index, the last request nor the stop
  // words of the main thread may show.
  std::thread other([] {
    EXPECT_EQ(index_check("\x02" "budget"), -3) << "no request on this thread";
    EXPECT_EQ(index_search("budget", 1, 0), -3) << "the index is not open on this thread";
    int32_t pos = 0;
    index_next(pos);
    EXPECT_EQ(pos, 0);
    EXPECT_FALSE(IsNoiseWord("THE"));
  });
  other.join();
  // The calls on the other thread must have left this thread's list and stop words as they were.
  int32_t pos = 0;
  index_next(pos);
  EXPECT_EQ(pos, 101);
  EXPECT_TRUE(IsNoiseWord("FOR")) << "trailing blanks of stop words are dropped";
}

TEST_F(WordIndexTest, OpenWantsThreeOpenFilesAtOneLocation) {
  FCB closed = MakeFcb("THES");
  EXPECT_EQ(index_open(matr_, word_, closed), recfile::kNotOpen);
  // A refused open leaves no index open, although SetUp had opened one.
  EXPECT_EQ(index_search("budget", 1, 0), -3);
  // Changes the location for later opens on this connection; matr_ and word_ stay open at the
  // first one. All three files are then open, and only the differing location can be the reason
  // for the refusal.
  ASSERT_EQ(recfile::io_setDirectory(db_, "data", "std"), kOk);
  FCB std_thes = MakeFcb("THES", 0, db_);
  ASSERT_EQ(recfile::io_open(std_thes, ""), kOk);
  EXPECT_EQ(index_open(matr_, word_, std_thes), recfile::kNotOpen);
  recfile::io_close(std_thes);
}

TEST(IndexBuilderTest, RebuildReplacesPostingsAndKeepsWordNumbers) {
  TempRoot root;
  std::string text = "@loc - xyz\n";
  // Odd and even numbers share 300 records evenly, so "odd" and "even" have 150 postings each and
  // "common" has all 300.
  for (int i = 1; i <= 300; ++i) {
    text += "DOCS 0/20=F 20/4=n:" + std::to_string(i) + " 24/8=n:" + std::to_string(1000 + i) +
            " 109/335=\"common word " + (i % 2 ? "odd" : "even") + "\"\n";
  }
  recfile::FixtureResult loaded = recfile::LoadFixture(root.path(), text);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  const recfile::Location& loc = loaded.locations[0];
  ASSERT_EQ(BuildIndex(loc), kOk);

  FCB matr = MakeFcb("MATR");
  FCB word = MakeFcb("WORD");
  FCB thes = MakeFcb("THES");
  // The corpus has no THES records, but index_open wants all three files open, so an empty one is
  // made.
  ASSERT_EQ(recfile::CreateFile(loc, "THES", 0), kOk);
  for (FCB* f : {&matr, &word, &thes}) ASSERT_EQ(recfile::OpenAt(loc, *f), kOk);
  // The checks inside are EXPECT because the lambda returns a value, and ASSERT would need a plain
  // return.
  auto count = [&](const char* w) {
    EXPECT_EQ(index_open(matr, word, thes), 0);
    index_start(0);
    EXPECT_EQ(index_search(w, 1, 0), 0);
    int32_t n = -1;
    EXPECT_EQ(index_estimate(n), 0);
    return n;
  };
  // Reads the WORD record by its key, so the word must be given in the upper case in which it is
  // stored.
  auto word_number = [&](const char* w) {
    Put(word, kWordOffset, kWordLength, w);
    EXPECT_EQ(recfile::io_read(word, 0, 0), kOk);
    return Get(word, kWordNumberOffset, kWordNumberLength);
  };
  EXPECT_EQ(count("common"), 300) << "postings span three blocks";
  EXPECT_EQ(count("odd"), 150);
  std::string common = word_number("COMMON");

  // Document 1001 changes its abstract; the rebuild of the document kind follows it.
  FCB docs = MakeFcb("DOCS");
  ASSERT_EQ(recfile::OpenAt(loc, docs), kOk);
  // The key has eight digits with leading zeros. The record is read before the rewrite so that
  // only its abstract changes.
  Put(docs, 24, 8, "00001001");
  ASSERT_EQ(recfile::io_read(docs, 1, 0), kOk);
  Put(docs, 109, 335, "rare even");
  ASSERT_EQ(recfile::io_rewrite(docs), kOk);
  recfile::io_close(docs);
  ASSERT_EQ(index_begin(1, matr, word, 0), kOk);

  // Document 1001 had "common word odd" and now has "rare even": common drops from 300 to 299,
  // even rises from 150 to 151 and rare appears once.
  EXPECT_EQ(count("common"), 299);
  EXPECT_EQ(count("even"), 151);
  EXPECT_EQ(count("rare"), 1);
  // The word keeps its number although its postings were replaced.
  EXPECT_EQ(word_number("COMMON"), common);
  // Kind 5 is refused as an argument, while kind 3 is accepted and then fails on its missing file.
  EXPECT_EQ(index_begin(5, matr, word, 0), recfile::kBadArgument);
  EXPECT_EQ(index_begin(3, matr, word, 0), recfile::kOpenFailed) << "no BOX file here";
  index_close();
  for (FCB* f : {&matr, &word, &thes}) recfile::io_close(*f);
}

}  // namespace
}  // namespace nw::wordindex
