// The sign-on object's searches up to the hit count: the search and box file sets, the stop
// words, the six word-index estimates (their counts, advisories, failures and closing step),
// each object's own hit list, and the estimate road by name on the sample registry.
#include <map>
#include <optional>
#include <set>

#include "automation/convert.h"
#include "native_search/zelole_fixture.h"
#include "platform/host/event_log.h"
#include "platform/recfile/admin.h"
#include "platform/wordindex/noise.h"
#include "platform/wordindex/word_index.h"
#include "record_files/file_table.h"

namespace nw::test {
namespace {

using namespace recordfiles;  // the slot names

// The records every test database holds; each location adds its own CONF "C00" and STOP.
constexpr char kDatabaseRecords[] = R"(
DOCS 0/20=F1 615/4=01 20/4=n:1 24/8=n:11 32/50="Ann Smith" 109/335="budget report alpha"
DOCS 0/20=F1 615/4=01 20/4=n:2 24/8=n:12 32/50="Bob Jones" 109/335="budget review beta"
DOCS 0/20=F1 615/4=01 20/4=n:3 24/8=n:13 32/50="Ann Jones" 109/335="holiday planning"
DOCS 0/20=F2 615/4=01 20/4=n:1 24/8=n:14 32/50="Cy Smith" 109/335="car fleet budget"
DOCS 0/20=F2 615/4=01 20/4=n:2 24/8=n:15 32/50="Dee Brown" 109/335="vehicle pool"
FILE 0/20=F1 1028/4=01 84/8=n:21 148/50="Harbour leases" 610/65="office lease renewal"
FILE 0/20=F2 1028/4=01 84/8=n:22 148/50="Harbour development"
FILE 0/20=F3 1028/4=01 84/8=n:23 148/50="Staff training"
THES 0/15=CAR 15/60=VEHICLE
@create DOMV MOVE
)";

// Puts conf on the end of the CONF line and stop after the shared records. Documents 11 to 15 and
// files 21 to 23 are therefore the same in each database built here, and differing counts come
// from the configuration or the stop words.
std::string Database(const std::string& loc, const std::string& conf, const std::string& stop) {
  return "@loc " + loc + "\nCONF 0/3=C00 843/4=n:0700 " + conf + "\n" + kDatabaseRecords + stop + "\n";
}

// Indexed: EST (important words ALPHA, a blank, BETA; stop words THE, ALPHA, BETA), OPT
// ("y" prefix search, least word length 7, no stop words), LOW (file start number 22), NOC
// (no CONF "C00"), and boxes of their own at the standard location.
std::string IndexedText() {
  // Important words lie 12 characters apart. ALPHA at 443 and BETA at 467 leave the one at 455
  // blank, which the "important word after a blank one" case relies on.
  return Database("data\\est EST", "443/12=ALPHA 467/12=BETA", "STOP 0/20=THE\nSTOP 0/20=ALPHA\nSTOP 0/20=BETA") +
         Database("data\\opt OPT", "866/1=y 868/1=n:7", "@create STOP") +
         Database("data\\low LOW", "51/8=n:22", "@create STOP") + R"(
@loc data\noconf NOC
@create CONF DOMV DOCS FILE MOVE STOP THES
@loc data std
BOX 0/20=TB1 40/200="zebra crossing plans" 268/8=n:901 357/3=n:1
BOX 0/20=TB2 40/200="zebra stripes" 268/8=n:902 357/3=n:1
CONT 0/8=n:901 8/3=n:1 11/500="harbour maps"
)";
}

// Not indexed: NOM has no MATR, NOD no DOCS.
constexpr char kUnindexed[] = R"(
@loc data\nomatr NOM
CONF 0/3=C00 843/4=n:0701
@create DOMV DOCS FILE
@loc data\nodoc NOD
CONF 0/3=C00 843/4=n:0702
@create DOMV
)";

// A component folder of its own whose standard location lacks BXCT.
constexpr char kNoBxct[] = R"(
@loc data std
CONF 0/3=C00 843/4=n:0600
@create BOX BXMV
@loc data\est EST
CONF 0/3=C00 843/4=n:0700
)";

// One place to point an object at. conf_max differs between EST (700) and the standard location of
// the second root (600), so reading it through the slots tells which location they are on.
struct Where {
  const char* dir;
  const char* prefix;
  int conf_max;  // CONF "C00" 843/4 there (-1000: no "C00")
  bool own_root = false;
};
// The estimate table keeps its objects by the address of these constants. kEst and kNoBxctRoot
// have the same folder and prefix but must remain two entries, because their roots differ.
const Where kEst{"data\\est", "EST", 700};
const Where kOpt{"data\\opt", "OPT", 700};
const Where kLow{"data\\low", "LOW", 700};
const Where kNoConf{"data\\noconf", "NOC", -1000};
const Where kNoMatr{"data\\nomatr", "NOM", 701};
const Where kNoDocs{"data\\nodoc", "NOD", 702};
const Where kNoBxctRoot{"data\\est", "EST", 700, true};

// Loading and indexing happen once for the suite, and the tests share the result. They must not
// change the records. Stop words and the open word index belong to the process rather than to an
// object, so they carry over from one call to the next.
class EstimateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    t_ = new ZeloleTest('S');
    // The second argument is given for the indexed databases and left out for kUnindexed, whose
    // locations lack files of the search set.
    t_->Load(IndexedText(), true);
    t_->Load(kUnindexed);
    // The second root has to be separate: a standard location without BXCT would otherwise break
    // the box searches of the other databases.
    other_root_ = new TempDir;
    recfile::FixtureResult r = recfile::LoadFixture(other_root_->str(), kNoBxct);
    ASSERT_TRUE(r.ok) << r.error;
  }
  static void TearDownTestSuite() {
    delete t_;
    delete other_root_;
  }

  // A new object signed on and pointed at the database of `w`.
  static std::shared_ptr<clsZELOLE> SignedOnAt(const Where& w) {
    // The override must cover both the sign-on and SetDirectory, so it is declared outside the if
    // and lasts until the function returns. The object goes on using the second root after the
    // variable has been restored.
    std::optional<ScopedEnv> root;
    if (w.own_root) root.emplace("NW_APP_PATH", other_root_->str());
    auto z = t_->SignedOn(false);
    Variant dir(T(w.dir)), prefix(T(w.prefix)), ok, message;
    z->SetDirectory(dir, prefix, ok, message);
    EXPECT_EQ(ok, Variant(true)) << w.dir;
    return z;
  }

  static bool IsOpen(clsZELOLE& z, int16_t slot) { return recfile::IsOpen(z.layer().block(slot)); }
  // Box files are opened on the main connection and search files on the database connection, so
  // both must be counted to prove that nothing is left open.
  static int OpenFiles(clsZELOLE& z) {
    return recfile::OpenFileCount(z.main_handle()) + recfile::OpenFileCount(z.db_handle());
  }
  // The hits of a list, walked as the result pages walk it.
  static std::vector<int32_t> Walk(const wordindex::HitListPtr& list) {
    std::vector<int32_t> hits;
    // index_next moves pos from the hit it holds to the next one. Starting at 0 gives the first
    // hit, and a value that is not positive ends the walk, so an empty list gives an empty vector.
    for (int32_t pos = 0; wordindex::index_next(list, pos), pos > 0;) hits.push_back(pos);
    return hits;
  }

  static ZeloleTest* t_;
  static TempDir* other_root_;
};

ZeloleTest* EstimateTest::t_ = nullptr;
TempDir* EstimateTest::other_root_ = nullptr;

TEST_F(EstimateTest, SearchSetOpensInOrderAndStopsAtTheFirstMissingFile) {
  // The order here is the order of opening, which lets a single number describe how far a failed
  // open got. NOD has CONF and DOMV but no DOCS, so two files are open when it stops.
  const int16_t search_set[] = {kCONF, kDOMV, kDOCS, kFILE, kMATR, kMOVE, kSTOP, kTHES, kWORD};
  struct Case {
    const Where* where;
    int16_t status;
    const char* message;
    size_t opened;  // the first files of the set left open
  };
  for (const Case& c : {Case{&kEst, 0, "", 9}, Case{&kNoDocs, kOpenFailed, "clsSearch Opening DOC File ", 2}}) {
    SCOPED_TRACE(c.where->prefix);
    auto z = SignedOnAt(*c.where);
    Variant message(T("as passed"));
    EXPECT_EQ(z->OpenSearchFiles(message), c.status);
    EXPECT_EQ(message, T(c.message));
    // Files after the failing one must not have been tried: for NOD the slots from index 2 on are
    // closed.
    for (size_t i = 0; i < std::size(search_set); ++i) EXPECT_EQ(IsOpen(*z, search_set[i]), i < c.opened) << i;
    // Capturing starts before the close, because closing a set of which just two files are open
    // must not log anything either.
    host::EventLogCapture log;
    z->CloseSearchFiles();
    EXPECT_EQ(OpenFiles(*z), 0);
    EXPECT_TRUE(log.entries().empty());
  }
}

TEST_F(EstimateTest, BoxSetOpensAtTheStandardLocation) {
  struct Case {
    // Expected state after a failed open is part of the case: files opened before the failure stay
    // open until CloseBoxSearchFiles, so a caller must close after a failure too.
    const Where* where;
    int16_t status;
    const char* message;
    std::vector<int16_t> open;
    bool slots_on_main;  // after the open
    int conf_max_after_open;
  };
  const Case cases[] = {
      {&kEst, 0, "", {kBOX, kBXMV, kBXCT, kCONT}, false, 700},
      // The failed open leaves the slots at the standard location; the close puts them back.
      {&kNoBxctRoot, kOpenFailed, "clsSearch Opening BXCT File ", {kBOX, kBXMV}, true, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto z = SignedOnAt(*c.where);
    Variant message(T("as passed"));
    EXPECT_EQ(z->OpenBoxSearchFiles(message), c.status);
    EXPECT_EQ(message, T(c.message));
    for (int16_t slot : {kBOX, kBXMV, kBXCT, kCONT}) {
      EXPECT_EQ(IsOpen(*z, slot), std::find(c.open.begin(), c.open.end(), slot) != c.open.end()) << slot;
    }
    EXPECT_EQ(z->layer().vb_io_getHandle(), c.slots_on_main ? z->main_handle() : z->db_handle());
    // Reads CONF through the slots: 600 shows that they are at the second root's standard
    // location, 700 that they are back on EST.
    EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), c.conf_max_after_open);
    z->CloseBoxSearchFiles();
    EXPECT_EQ(OpenFiles(*z), 0);
    EXPECT_EQ(z->layer().vb_io_getHandle(), z->db_handle());
    EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), 700);
  }
}

TEST_F(EstimateTest, StopWordsAreReplacedByThoseOfStop) {
  using Words = std::set<std::string, std::less<>>;
  // A word planted beforehand tells replacing from adding: it must be gone after InitStopWords.
  wordindex::index_noise("EARLIER");
  auto z = SignedOnAt(kEst);
  struct Case {
    const Where* where;
    Words words;
  };
  // The same object goes from EST to OPT. OPT has an empty STOP, so the second round checks that
  // the set is emptied and EST's three words do not linger.
  for (const Case& c : {Case{&kEst, {"ALPHA", "BETA", "THE"}}, Case{&kOpt, {}}}) {
    SCOPED_TRACE(c.where->prefix);
    Variant dir(T(c.where->dir)), prefix(T(c.where->prefix)), ok, message;
    z->SetDirectory(dir, prefix, ok, message);
    // InitStopWords is called with STOP already open in its slot, and the caller closes it
    // afterwards.
    z->layer().vb_io_open(kSTOP, "");
    ASSERT_EQ(z->layer().vb_io_erc(), 0);
    z->InitStopWords();
    z->layer().vb_io_close(kSTOP);
    EXPECT_EQ(*wordindex::NoiseWords(), c.words);
    EXPECT_EQ(wordindex::IsNoiseWord("THE"), c.words.count("THE") == 1);
    EXPECT_FALSE(wordindex::IsNoiseWord("EARLIER"));
  }
}

TEST_F(EstimateTest, EachMemberCountsItsHitsOrSaysWhy) {
  // Where nothing is counted the estimate is a 16-bit zero, whereas hits come as a 32-bit number.
  const Variant none, zero(int16_t{0});
  auto count = [](int32_t n) { return Variant(n); };
  // Finding nothing still counts as success. The message tells a search without hits from a
  // request in which no word was left to search for.
  const std::string no_match = "No record was found to match the search criteria";
  const std::string no_phrase = "No record was found with a matching phrase";
  const std::string no_words = "No significant words in request";
  // One call by name with its expected outputs. The defaults describe the plain case: success, no
  // message, database EST and nothing logged.
  struct Case {
    std::string name;
    const char* member;
    std::vector<Variant> args;  // those before vntEstimate, vntSuccess and vntMessage
    Variant estimate;
    bool success = true;
    std::string message = "";
    const Where* where = &kEst;
    const char* warning = nullptr;          // the member's warning entry, when it gets that far
    std::function<void()> also = nullptr;  // a further check after the call

    // These setters work on a temporary and return a reference to it, so a chain must end in the
    // same expression, by being moved into the table. Keeping the reference longer would leave it
    // dangling.
    Case&& Says(std::string text) && { message = std::move(text); return std::move(*this); }
    Case&& Fails(std::string text) && { success = false; return std::move(*this).Says(std::move(text)); }
    Case&& At(const Where& w) && { where = &w; return std::move(*this); }
    Case&& Warns(const char* line) && { warning = line; return std::move(*this); }
    Case&& Then(std::function<void()> check) && { also = std::move(check); return std::move(*this); }
  };
  const char* kFileText = "GetFileTextEstimate";
  const char* kBoxText = "GetBoxTextEstimate";
  const char* kDocText = "GetDocTextEstimate";
  const char* kFilePhrase = "GetFilePhraseEstimate";
  const char* kBoxPhrase = "GetBoxPhraseEstimate";
  const char* kDocPhrase = "GetDocPhraseEstimate";
  const char* kBoxWarning = "DEBUG: GetBoxTextEstimate - InitStopWords";
  const char* kFileWarning = "DEBUG: GetFilePhraseEstimate - InitStopWords";
  // aop joins the two abstract sets, and global decides how the abstract group and the author
  // group are joined. The second author set is kept blank, so its OR has nothing to join.
  auto docs = [&](const char* a1, const char* a2, const char* aop, const char* u1, const Variant& syn,
                  const Variant& global) {
    return std::vector<Variant>{T(a1), T(a2), T(aop), T(u1), T(""), T("OR"), syn, global};
  };
  // Arguments are in the order of the file and box text members, with synonyms off unless a case
  // says otherwise.
  auto files = [&](const char* w1, const char* w2, const char* op, const Variant& syn = Variant(int16_t{0})) {
    return std::vector<Variant>{T(w1), T(w2), T(op), syn};
  };
  std::vector<Case> cases;
  auto add = [&](Case&& c) { cases.push_back(std::move(c)); };
  // HARBOUR is in files 21 and 22, STAFF in 23 and LEASES in 21. OR of the first two gives 3,
  // HARBOUR AND LEASES leaves 21, and BUTNOT leaves 22.
  add(Case{"file words", kFileText, files("harbour", "", "OR"), count(2)});
  add(Case{"OR", kFileText, files("harbour", "staff", "OR"), count(3)});
  add(Case{"AND", kFileText, files("harbour", "leases", "AND"), count(1)});
  add(Case{"BUTNOT", kFileText, files("harbour", "leases", "BUTNOT"), count(1)});
  add(Case{"butnot", kFileText, files("harbour", "leases", "butnot"), count(1)});
  // Any other operator joins nothing: the second set alone is counted, and the operator,
  // whatever it holds, reaches no message.
  for (const std::string& op : {std::string("AND "), std::string("NOT"), std::string("X\r\nFORGED-LINE"),
                               std::string("\x1b[2J"), std::string("OR\0", 3)}) {
    const std::string shown = "operator " + Printable(op) + ": ";
    // The words are chosen so that the count shows which set was used: STAFF alone gives 1,
    // HARBOUR alone 2, both by OR 3 and both by AND 0. An answer of 2 therefore means the second
    // set.
    cases.push_back(Case{shown + "files", kFileText, {T("staff"), T("harbour"), T(op), zero}, count(2)});
    // CROSSING is in TB1 and STRIPES in TB2. One hit rules out a union, which would give 2, and an
    // intersection, which would give 0.
    cases.push_back(Case{shown + "boxes", kBoxText, {T("crossing"), T("stripes"), T(op), zero}, count(1)}
                        .Warns(kBoxWarning));
    // BUDGET has three hits and HOLIDAY one, so the count of 1 again belongs to the second set.
    cases.push_back(Case{shown + "documents", kDocText,
                         {T("budget"), T("holiday"), T(op), T(""), T(""), T("OR"), zero, zero}, count(1)});
  }
  // With a blank second set the operator is not applied: NOT does no harm here, and the first
  // set's two hits stand.
  add(Case{"blank second set", kFileText, files("harbour", "   ", "NOT"), count(2)});
  // THE is in EST's STOP and is dropped, which leaves no word to search for.
  add(Case{"stop word alone", kFileText, files("the", "", "OR"), zero}.Says(no_words));
  // ZEBRA occurs in boxes but in no file, so this also shows that box words do not leak into a
  // file search.
  add(Case{"no hit", kFileText, files("zebra", "", "OR"), zero}.Says(no_match));
  // The failure comes from converting the argument. The estimate is still set to zero, so the
  // caller does not keep an old count.
  add(Case{"synonyms not a number", kFileText, files("harbour", "", "OR", T("abc")), zero}.Fails(
      "Error in GetFileTextEstimate: Type mismatch"));
  // BUDGET is in documents 11, 12 and 14, REPORT in 11, and SMITH is an author of 11 and 14.
  add(Case{"abstracts", kDocText, docs("budget", "", "OR", "", zero, zero), count(3)});
  add(Case{"abstract group of two sets", kDocText, docs("budget", "report", "AND", "", zero, zero), count(1)});
  add(Case{"authors only", kDocText, docs("", "", "OR", "smith", zero, zero), count(2)});
  // BUDGET gives 11, 12 and 14, and author JONES gives 12 and 13. OR makes 11 to 14, four hits,
  // while AND leaves 12 alone.
  add(Case{"groups joined by OR (1)", kDocText, docs("budget", "", "OR", "jones", zero, Variant(int16_t{1})),
           count(4)});
  // An Automation True converts to -1, not 1, so it does not select OR. Empty does not either.
  add(Case{"groups joined by AND (True)", kDocText, docs("budget", "", "OR", "jones", zero, Variant(true)), count(1)});
  add(Case{"groups joined by AND (Empty)", kDocText, docs("budget", "", "OR", "jones", zero, none), count(1)});
  // HOLIDAY would find document 13, but a second abstract set without a first one is left out, and
  // with no authors the request is empty.
  add(Case{"abstract 2 without abstract 1: no group", kDocText, docs("", "holiday", "OR", "", zero, zero), zero}.Says(
      no_words));
  add(Case{"synonyms off", kDocText, docs("car", "", "OR", "", zero, zero), count(1)});
  // THES links CAR to VEHICLE, which adds document 15 to document 14.
  add(Case{"synonyms on", kDocText, docs("car", "", "OR", "", Variant(int16_t{1}), zero), count(2)});
  // ALPHA is in STOP as well, but being an important word it is still searched for and finds
  // document 11.
  add(Case{"important word", kDocText, docs("alpha", "", "OR", "", zero, zero), count(1)});
  // The list of important words ends at its first blank, so BETA behind it remains a plain stop
  // word.
  add(Case{"an important word after a blank one", kDocText, docs("beta", "", "OR", "", zero, zero), zero}.Says(
      no_words));
  add(Case{"file phrase", kFilePhrase, {T("harbour leases")}, count(1)}.Warns(kFileWarning));
  add(Case{"file phrase, no hit", kFilePhrase, {T("zebra")}, zero}.Says(no_phrase).Warns(kFileWarning));
  // Both phrases must match the same document: 11 has "budget report" and is by Ann Smith.
  add(Case{"both document phrases", kDocPhrase, {T("budget report"), T("ann smith")}, count(1)});
  add(Case{"author phrase", kDocPhrase, {T(""), T("smith")}, count(2)});
  // A phrase of blanks counts as no phrase, just like an empty one.
  add(Case{"no document phrase", kDocPhrase, {T(" "), T("")}, zero}.Says(no_words));
  add(Case{"boxes at the standard location", kBoxText, files("zebra", "", "OR"), count(2)}.Warns(kBoxWarning));
  // A box's description and its contents are searched as one: ZEBRA stands in the BOX record of
  // 901 and HARBOUR in its CONT record.
  add(Case{"box description AND contents", kBoxText, files("zebra", "harbour", "AND"), count(1)}.Warns(kBoxWarning));
  // Unlike the other two members with a warning, this one is expected to log nothing.
  add(Case{"box phrase", kBoxPhrase, {T("zebra crossing")}, count(1)});
  // The word index is still open from the estimates before: index_open was not called.
  add(Case{"MATR missing", kFileText, files("harbour", "", "OR"), zero}
          .Fails("clsSearch Opening MATRIX File ")
          .At(kNoMatr)
          .Then([] { EXPECT_EQ(wordindex::index_search("", 0, 0), 0); }));
  // Box members need the standard location's files, so a missing BXCT there stops them although
  // the selected database has nothing wrong.
  add(Case{"BXCT missing", kBoxText, files("zebra", "", "OR"), zero}.Fails("clsSearch Opening BXCT File ").At(
      kNoBxctRoot));
  // NOC has an empty CONF, so the file opens and the read of "C00" is what fails. That gives the
  // member's own error text instead of an opening message.
  add(Case{"CONF unreadable", kFileText, files("harbour", "", "OR"), zero}
          .Fails("Error in GetFileTextEstimate: Error reading CONF. record. Erc:4")
          .At(kNoConf));
  // The same request is made against both settings: EST lacks the "y" and finds nothing, while OPT
  // finds "development" in file 22.
  add(Case{"prefix search without \"y\"", kFileText, files("develop*", "", "OR"), zero}.Says(no_match));
  add(Case{"prefix search with \"y\"", kFileText, files("develop*", "", "OR"), count(1)}.At(kOpt));
  // STAFF has five letters and is dropped at a least length of 7. HARBOUR, with exactly seven, is
  // not used here.
  add(Case{"least word length 7", kFileText, files("staff", "", "OR"), zero}.Says(no_words).At(kOpt));
  // HARBOUR finds 21 and 22, and LOW's start number of 22 leaves just the second.
  add(Case{"start number leaves out low hits", kFileText, files("harbour", "", "OR"), count(1)}.At(kLow));
  // One object per database, kept for the whole table as a page keeps its object.
  std::map<const Where*, std::shared_ptr<clsZELOLE>> objects;
  // The rows run in order on shared objects, so each also checks that the one before it, including
  // a failed one, left the object usable. Rows that depend on earlier calls must keep their place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& z = objects[c.where];
    if (!z) z = SignedOnAt(*c.where);
    std::vector<Variant> args = c.args;
    // The three outputs start with a marker text, so an output that the member forgets to set
    // fails the comparison.
    args.resize(args.size() + 3, T("as passed"));
    host::EventLogCapture log;
    z->Invoke(c.member, args);
    const size_t n = args.size();
    EXPECT_EQ(args[n - 3], c.estimate);
    EXPECT_EQ(args[n - 2], Variant(c.success));
    EXPECT_EQ(args[n - 1], T(c.message));
    const std::vector<host::EventEntry> entries = log.entries();
    // The number of entries is checked for each row, so an unexpected entry fails even where no
    // warning is due.
    ASSERT_EQ(entries.size(), c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_EQ(entries[0].type, host::EventType::kWarning);
      EXPECT_EQ(entries[0].text, c.warning);
    }
    // The closing step ran: every file closed, the slots on the selected database.
    EXPECT_EQ(OpenFiles(*z), 0);
    EXPECT_EQ(z->layer().vb_io_getHandle(), z->db_handle());
    // For NOC the expected value is -1000, the mark for a location without a "C00" record.
    EXPECT_EQ(ZeloleTest::ConfMaxSortAtSlots(*z), c.where->conf_max);
    if (c.also) c.also();
  }
}

// Hit lists belong to the object and not to the process. Both objects use the same database, so a
// shared list would show at once as the wrong internal numbers.
TEST_F(EstimateTest, EachObjectWalksItsOwnEstimate) {
  auto a = SignedOnAt(kEst);
  auto b = SignedOnAt(kEst);
  EXPECT_EQ(a->hit_list(), nullptr) << "no estimate yet";
  auto estimate = [](clsZELOLE& z, const char* words, const char* second, const char* op) {
    Variant w1(T(words)), w2(T(second)), o(T(op)), syn(int16_t{0}), count, success, message;
    z.GetFileTextEstimate(w1, w2, o, syn, count, success, message);
    return success == Variant(true);
  };
  ASSERT_TRUE(estimate(*a, "harbour", "", "OR"));
  Variant d1(T("budget")), blank(T("")), op(T("OR")), zero(int16_t{0}), count, success, message;
  // This estimate runs after a's and before a's list is walked; a list held in common would now
  // contain documents instead of files.
  b->GetDocTextEstimate(d1, blank, op, blank, blank, op, zero, zero, count, success, message);
  ASSERT_EQ(count, Variant(int32_t{3}));

  EXPECT_EQ(Walk(a->hit_list()), (std::vector<int32_t>{21, 22}));
  EXPECT_EQ(Walk(b->hit_list()), (std::vector<int32_t>{11, 12, 14}));
  // The check uses the request stored with the list: b's later search for BUDGET would not match
  // this text.
  EXPECT_EQ(wordindex::index_check(a->hit_list(), "\x01" "Harbour office"), 1) << "a's own request";
  // Drops the last reference, so b is destroyed here, while a is still in use.
  b.reset();
  EXPECT_EQ(Walk(a->hit_list()), (std::vector<int32_t>{21, 22})) << "b's release leaves a's list";

  // A conversion error makes the estimate fail on an object that already has hits, so the old list
  // must go.
  Variant w1(T("harbour")), w2(T("staff")), not_a_number(T("abc"));
  a->GetFileTextEstimate(w1, w2, op, not_a_number, count, success, message);
  ASSERT_EQ(success, Variant(false));
  EXPECT_TRUE(Walk(a->hit_list()).empty()) << "a failed estimate leaves nothing to walk";
}

// Uses Invoke from sign-on to sign-off, the way a late-bound caller would, with outputs written
// back into the argument vector.
TEST_F(EstimateTest, TheRoadByNameOnTheSampleRegistry) {
  ObjectPtr z = std::make_shared<clsZELOLE>();
  // Four empty arguments are filled in by the call. Element 2 is the success flag, and element 1
  // is kept for the sign-off at the end.
  std::vector<Variant> sign_on(4);
  z->Invoke("CheckSignOn", sign_on);
  ASSERT_EQ(sign_on[2], Variant(true));
  std::vector<Variant> select{T(s::kMainDbDir), T(s::kMainPrefix), Variant(), Variant()};
  z->Invoke("SetDirectory", select);
  ASSERT_EQ(select[2], Variant(true));

  struct Call {
    const char* member;
    std::vector<Variant> args;
    Variant estimate;
    const char* message;
  };
  const Variant zero(int16_t{0});
  // The order matters: box members move the slots to the standard location, so a document search
  // has to follow them to show that they came back.
  const Call road[] = {
      {"GetDocTextEstimate", {T(s::kDocAbstractWord), T(""), T("OR"), T(""), T(""), T("OR"), zero, zero},
       Variant(int32_t{s::kDocAbstractWordHits}), ""},
      {"GetFileTextEstimate", {T(s::kFileTitleWord), T(s::kFilePart1Word), T("BUTNOT"), zero}, Variant(int32_t{1}), ""},
      {"GetBoxTextEstimate", {T(s::kBoxWord), T(""), T("OR"), zero}, Variant(int32_t{s::kBoxWordHits}), ""},
      {"GetBoxPhraseEstimate", {T(s::kBoxPhrase)}, Variant(int32_t{1}), ""},
      // After the box members the slots are back on the main database.
      {"GetDocPhraseEstimate", {T(""), T(s::kDocAuthorWord)}, Variant(int32_t{3}), ""},
      {"GetFilePhraseEstimate", {T(s::kStopWord)}, zero, "No significant words in request"},
  };
  for (const Call& c : road) {
    SCOPED_TRACE(c.member);
    // A copy is needed because Invoke writes its results into the vector and the table is
    // constant.
    std::vector<Variant> args = c.args;
    args.resize(args.size() + 3);
    z->Invoke(c.member, args);
    EXPECT_EQ(args[args.size() - 3], c.estimate);
    EXPECT_EQ(args[args.size() - 2], Variant(true));
    EXPECT_EQ(args[args.size() - 1], T(c.message));
  }
  // Signing off takes the value that CheckSignOn returned in element 1.
  std::vector<Variant> sign_off{sign_on[1], Variant(), Variant()};
  z->Invoke("CheckSignOff", sign_off);
  EXPECT_EQ(sign_off[1], Variant(true));
}

}  // namespace
}  // namespace nw::test
