/*
 * Runs the engine's calls against real indexes built in temporary folders. A test makes an
 * instance current on its thread, opens an index in it, runs a find and then reads records or
 * document lines, which depend on the find before them. Failures come back as text in an
 * ErrorRecord, so the tests compare whole messages and preset the outputs to see what a failed
 * call changes. Most tests share one corpus, built once and left unchanged, while those that need
 * other documents build their own. Handles, found lists and open documents belong to an instance,
 * but which instance is current belongs to the thread.
 */
#include "platform/fulltext/engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <thread>

#include <xapian.h>

#include "platform/fulltext/corpus.h"
#include "support/descriptors.h"
#include "support/small_stack.h"

namespace nw::fulltext {
namespace {

using testing::BuildOrFail;
using testing::Message;
using testing::StoreName;
using testing::TempDir;
using testing::Trimmed;
using testing::WriteFile;

std::string Hit(std::string_view word) { return kHitStart + std::string(word) + kRunEnd; }

// n pieces, with between between each two.
std::string Repeat(std::string_view piece, std::string_view between, int n) {
  // The first piece is written before the loop, so the result holds at least one piece even when n
  // is 0.
  std::string out(piece);
  for (int i = 1; i < n; ++i) (out += between) += piece;
  return out;
}

// n distinct words w0, w1, ... (as piece & i & after), with between between each two.
std::string Numbered(std::string_view piece, std::string_view after, std::string_view between, int n) {
  // For example, the piece "cat w with a quote in front, a quote as after, " OR " as between and n
  // = 2 give "cat w0" OR "cat w1", each phrase in its quotes.
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += between;
    ((out += piece) += std::to_string(i)) += after;
  }
  return out;
}

// An instance opened for one test and closed again, whatever the test did meanwhile.
class ScopedInstance {
 public:
  // Init_Instance also makes the new instance current on this thread, so a test can open an index
  // right after the declaration. The folder named here does not exist, and the call must succeed
  // all the same.
  ScopedInstance() {
    ErrorRecord error{};
    ISYSInitRecord init{};
    Init_Instance(0, "/nonexistent/isys", init, handle_, error);
    EXPECT_EQ(Message(error), "");
  }
  // Close_Instance closes whichever instance is current, so this one is made current first.
  // Without the switch, a test holding two instances could close the wrong one. Afterwards the
  // thread has no current instance.
  ~ScopedInstance() {
    ErrorRecord error{};
    Switch_Instance(handle_, error);
    Close_Instance(error);
  }
  // A copy would close the same handle a second time.
  ScopedInstance(const ScopedInstance&) = delete;
  ScopedInstance& operator=(const ScopedInstance&) = delete;
  std::int16_t handle() const { return handle_; }
  void MakeCurrent() const {
    ErrorRecord error{};
    Switch_Instance(handle_, error);
    EXPECT_EQ(Message(error), "");
  }

 private:
  std::int16_t handle_ = 0;
};

// Holds the corpus the tests share and the helpers that read results back through the engine. The
// helpers work on the calling thread's current instance, so a ScopedInstance must exist first.
class EngineTest : public ::testing::Test {
 protected:
  // Builds the index once for the whole suite. The modification times are set so that sorting by
  // date gives a known order, with 105 the newest and 106 and 107 sharing the oldest time.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    auto img = dir_->path() / "img";
    std::vector<std::filesystem::path> files = {
        WriteFile(img / "00000001/00000101.TXT", "Yearly report\nThe taxes were taxed at the usual rate.\n", 1600000100),
        WriteFile(img / "00000001/00000102.TXT", "cat care\r\nThe cat sat on the mat. A cat and a dog.\r\nOne more cat line\r\n", 1600000300),
        WriteFile(img / "00000002/00000103.TXT", "Dog training\nDogs and cats together.\n", 1600000200),
        WriteFile(img / "00000002/00000104.PDF", std::string("%PDF-1.4\n\0\1\2 cat stream", 24), 1600000050),
        WriteFile(img / "00000003/00000105.TXT", "Tax form\nFill in the tax form.\n", 1600000400),
        WriteFile(img / "00000003/00000106.TXT", "Caf\xE9 menu\nCAF\xC9 au lait and coffee\n", 1600000000),
        WriteFile(img / "00000003/00000107.TXT", LongDocument(), 1600000000),
    };
    // This file lies on disk but is left out of the list given to the index, so a test can ask for
    // a document that exists and yet is not indexed.
    WriteFile(dir_->path() / "other/secret.TXT", "cat secret\n");
    BuildOrFail(IndexPath(), files);
  }
  // Deleting the TempDir also removes the folder with the files and the index.
  static void TearDownTestSuite() { delete dir_; }

  // The title line takes 11 bytes with its line end. The second line has 50 words of 5 bytes, so
  // "elephant" starts at byte 250 and ends at 258, across the 255-byte limit, and 300 more bytes
  // follow.
  static std::string LongDocument() {
    std::string text = "Long lines\n";
    for (int i = 0; i < 50; ++i) text += "word ";
    text += "elephant";
    for (int i = 0; i < 60; ++i) text += " word";
    return text + "\n";
  }
  static std::filesystem::path IndexPath() { return dir_->path() / "lib/isys"; }
  static std::string Stored(const std::string& relative) { return StoredPath(dir_->path() / relative); }

  // Opens the corpus index in the current instance.
  static void OpenIndex() {
    ErrorRecord error{};
    Open_Database(IndexPath().c_str(), 0, error);
    // ASSERT_EQ returns from this helper only; the calling test goes on even if the open failed.
    ASSERT_EQ(Message(error), "");
  }

  // The found documents' image-store names, in the engine's order.
  static std::vector<std::string> Records(std::int32_t count) {
    std::vector<std::string> names;
    // The engine numbers found documents from 1, so count itself is a valid index.
    for (std::int32_t i = 1; i <= count; ++i) {
      ErrorRecord error{};
      ISYSDocumentRecord record{};
      Get_Document_Record(i, record, error);
      EXPECT_EQ(Message(error), "");
      names.push_back(StoreName(Trimmed(record.DocPath, sizeof record.DocPath)));
    }
    return names;
  }

  // Runs a find that must succeed and returns the names of its documents. They are sorted by
  // default because the engine answers in order of relevance, which most callers do not test; pass
  // false to keep that order.
  static std::vector<std::string> Find(const char* query, std::int32_t mode, bool sorted = true) {
    ErrorRecord error{};
    ISYSFoundList found{};
    Perform_Find(query, mode, 0, found, error);
    EXPECT_EQ(Message(error), "") << query;
    std::vector<std::string> names = Records(found.FoundCount);
    if (sorted) std::sort(names.begin(), names.end());
    return names;
  }

  static std::vector<std::string> Lines(const std::string& path) {
    ErrorRecord error{};
    // A refused open leaves count alone, so from -1 the loop below runs no round.
    std::int32_t count = -1, second = 0;
    std::array<char, kBufferSize> name{};
    std::int16_t doc = Open_Unfound_Document(path.c_str(), count, second, name, error);
    // An ASSERT cannot be used here, because it returns without a value and this function returns
    // the lines.
    EXPECT_GT(doc, 0) << Message(error);
    std::vector<std::string> lines;
    for (std::int32_t i = 1; i <= count; ++i) {
      std::array<char, kBufferSize> buffer{};
      Get_Document_Line(doc, i, buffer, error);
      lines.emplace_back(buffer.data());
    }
    Close_Document(doc, error);
    EXPECT_EQ(Message(error), "");
    return lines;
  }

  // Static, because the set-up for the whole suite runs without a test object and each test gets a
  // new one.
  static TempDir* dir_;
};

TempDir* EngineTest::dir_ = nullptr;

// These names have the form StoreName returns: the last folder and the file name, joined by a
// backslash.
const std::string k101 = "00000001\\00000101.TXT", k102 = "00000001\\00000102.TXT",
                  k103 = "00000002\\00000103.TXT", k104 = "00000002\\00000104.PDF",
                  k105 = "00000003\\00000105.TXT", k106 = "00000003\\00000106.TXT",
                  k107 = "00000003\\00000107.TXT";

TEST_F(EngineTest, InstanceHandlesArePositiveAndUnique) {
  // All three are open at the same time, so no handle can be a reused one.
  ScopedInstance a, b, c;
  EXPECT_GT(a.handle(), 0);
  EXPECT_NE(a.handle(), b.handle());
  EXPECT_NE(b.handle(), c.handle());
  EXPECT_NE(a.handle(), c.handle());
}

TEST_F(EngineTest, EveryCallFailsWithoutCurrentInstance) {
  std::int16_t closed = 0;
  {
    ScopedInstance instance;
    // The instance closes at the end of this block, which leaves a handle that was valid once and
    // a thread without a current instance.
    closed = instance.handle();
  }
  ErrorRecord error{};
  Switch_Instance(closed, error);
  EXPECT_EQ(Message(error), "Instance " + std::to_string(closed) + " is not open.");

  ISYSFoundList found{};
  ISYSDocumentRecord record{};
  std::array<char, kBufferSize> buffer{};
  std::int32_t count = 0, second = 0;
  // Each entry wraps one call so that the loop can give it a fresh error record. The two finds set
  // FoundCount to 7 first, to show that they clear it even when they fail before searching.
  const std::vector<std::pair<const char*, std::function<void(ErrorRecord&)>>> calls = {
      {"Open_Database", [&](ErrorRecord& e) { Open_Database(IndexPath().c_str(), 0, e); }},
      {"Close_Database", [&](ErrorRecord& e) { Close_Database(e); }},
      {"Close_Instance", [&](ErrorRecord& e) { Close_Instance(e); }},
      {"Perform_Find", [&](ErrorRecord& e) { found.FoundCount = 7; Perform_Find("cat", 0, 0, found, e); }},
      {"Perform_English_Find", [&](ErrorRecord& e) { found.FoundCount = 7; Perform_English_Find("cat", 0, found, e); }},
      {"Sort_Documents", [&](ErrorRecord& e) { Sort_Documents(1, e); }},
      {"Get_Document_Record", [&](ErrorRecord& e) { Get_Document_Record(1, record, e); }},
      {"Open_Unfound_Document", [&](ErrorRecord& e) { EXPECT_EQ(Open_Unfound_Document(Stored("img/00000001/00000102.TXT").c_str(), count, second, buffer, e), 0); }},
      {"Get_Document_Line", [&](ErrorRecord& e) { Get_Document_Line(1, 1, buffer, e); }},
      {"Close_Document", [&](ErrorRecord& e) { Close_Document(1, e); }},
  };
  for (const auto& [name, call] : calls) {
    ErrorRecord e{};
    call(e);
    EXPECT_EQ(Message(e), "No instance is current.") << name;
    EXPECT_EQ(e.text[239], '\0') << name;
  }
  EXPECT_EQ(found.FoundCount, 0);
}

TEST_F(EngineTest, UnknownHandleLeavesCurrentInstance) {
  ScopedInstance instance;
  OpenIndex();
  ErrorRecord error{};
  // A failed switch must not leave the thread without an instance: the find below still uses the
  // index opened before it.
  Switch_Instance(-5, error);
  EXPECT_EQ(Message(error), "Instance -5 is not open.");
  EXPECT_EQ(Find("cat", 0), std::vector<std::string>({k102}));
}

TEST_F(EngineTest, OpenDatabaseRefusesWhatIsNoIndex) {
  TempDir scratch;
  std::filesystem::create_directories(scratch.path() / "empty/isys");
  WriteFile(scratch.path() / "file/isys", "not a folder");
  std::filesystem::create_directories(scratch.path() / "foreign");
  {
    // A genuine Xapian database that this engine did not build. The block ends before the cases
    // run, so the database is written out and closed by the time the engine looks at it.
    Xapian::WritableDatabase foreign((scratch.path() / "foreign/isys").string(), Xapian::DB_CREATE);
    foreign.add_document(Xapian::Document());
  }
  const std::string root = scratch.path().string();
  // The cases separate a missing folder, a plain file in its place, an empty folder, a database of
  // another program and a path that is not absolute. In the FORGED case the carriage return and
  // the line feed each become a question mark, so a path cannot add a line of its own to the
  // message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {root + "/missing/isys", "There is no index folder " + root + "/missing/isys."},
      {root + "/missing\r\nFORGED", "There is no index folder " + root + "/missing??FORGED."},
      {root + "/empty/isys", "The folder " + root + "/empty/isys holds no full-text index."},
      {root + "/file/isys", "There is no index folder " + root + "/file/isys."},
      {root + "/foreign/isys", "The folder " + root + "/foreign/isys holds no full-text index of this engine."},
      {"lib\\isys", "The index path lib\\isys is not absolute."},
      {"", "The index path  is not absolute."},
  };
  ScopedInstance instance;
  for (const auto& [path, message] : cases) {
    ErrorRecord error{};
    Open_Database(path.c_str(), 0, error);
    EXPECT_EQ(Message(error), message);
  }
  ErrorRecord error{};
  ISYSFoundList found{};
  // None of the refused paths may leave a database half open in the instance.
  Perform_Find("cat", 0, 0, found, error);
  EXPECT_EQ(Message(error), "No index database is open.");
}

// Out of descriptors, the open says so rather than that the folder holds no index.
TEST_F(EngineTest, OpenDatabaseWithoutDescriptorsSaysSo) {
  ScopedInstance instance;
  ErrorRecord error{};
  {
    // The descriptors are free again when the block ends, so OpenIndex below shows that the failed
    // open did not spoil the instance.
    test::NoFreeDescriptors none;
    Open_Database(IndexPath().c_str(), 0, error);
  }
  EXPECT_EQ(Message(error), "Too many files: the process has run out of file descriptors to open the index " +
                                IndexPath().string() + ".");
  OpenIndex();
}

// Out of descriptors, a search says so naming its index, and gives the index's descriptors
// back so that whoever reports the failure can still open a file; the next search opens the
// index again.
TEST_F(EngineTest, ASearchWithoutDescriptorsSaysSoAndFreesTheIndexs) {
  ScopedInstance instance;
  OpenIndex();
  ErrorRecord error{};
  ISYSFoundList found{};
  bool a_file_opens = false;
  {
    test::NoFreeDescriptors none;
    Perform_Find("cat", 0, 0, found, error);
    // Opened while the shortage still lasts, so it can succeed only with a descriptor that the
    // failed search gave back.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    a_file_opens = fd >= 0;
    if (fd >= 0) ::close(fd);
  }
  EXPECT_EQ(Message(error), "Too many files: the process has run out of file descriptors to search the index " +
                                IndexPath().string() + ".");
  EXPECT_EQ(found.FoundCount, 0);
  EXPECT_TRUE(a_file_opens);
  // The instance still counts its index as open, so the find works without another Open_Database,
  // and so does reading a document.
  EXPECT_EQ(Find("cat", 0), std::vector<std::string>({k102}));
  EXPECT_EQ(Lines(Stored("img/00000001/00000102.TXT")).size(), 3u);
}

// An abandoned instance is never closed for its page, so the process holds at most 100; a
// closed one makes room again.
TEST_F(EngineTest, OpenInstancesAreCapped) {
  std::vector<std::int16_t> handles;
  ErrorRecord error{};
  // Tries 101 times, one more than the cap, and stops at the first refusal. A refused
  // Init_Instance leaves handle at 0.
  for (int i = 0; i <= 100; ++i) {
    ISYSInitRecord init{};
    std::int16_t handle = 0;
    Init_Instance(0, "", init, handle, error);
    if (handle == 0) break;
    handles.push_back(handle);
  }
  EXPECT_EQ(Message(error),
            "Too many full-text instances are open: this process allows 100; close the instances that are no longer "
            "used.");
  // Not an exact count, because the cap is for the process and instances opened elsewhere in it
  // would use up places too.
  EXPECT_LE(handles.size(), 100u);
  // Switches first because Close_Instance takes no handle and acts on the current instance.
  auto close = [](std::int16_t handle) {
    ErrorRecord e{};
    Switch_Instance(handle, e);
    Close_Instance(e);
    EXPECT_EQ(Message(e), "");
  };
  // Closing a single instance must be enough for the next one to open.
  close(handles.back());
  handles.pop_back();
  {
    ScopedInstance again;
    EXPECT_GT(again.handle(), 0);
  }
  // Without this the process would stay at its cap and later tests could open no instance.
  for (std::int16_t handle : handles) close(handle);
}

TEST_F(EngineTest, OpenDatabaseTakesTheComponentsPathForm) {
  ScopedInstance instance;
  ErrorRecord error{};
  // A drive letter in front of the stored form of the path; the engine must find the same folder
  // as with the native path.
  std::string path = "D:" + StoredPath(IndexPath());
  Open_Database(path.c_str(), 0, error);
  EXPECT_EQ(Message(error), "");
  EXPECT_EQ(Find("cat", 0), std::vector<std::string>({k102}));
}

TEST_F(EngineTest, SuccessLeavesTheErrorRecordUntouched) {
  ErrorRecord error;
  // Filled with x rather than zeros, so that even a call that only clears the text on success
  // would show in the comparison at the end.
  std::memset(error.text, 'x', sizeof error.text);
  const ErrorRecord before = error;
  ISYSInitRecord init;
  std::memset(&init, 0, sizeof init);
  std::int16_t handle = 0;
  // From here the calls follow a page's whole course, from opening the instance to closing it, all
  // with the same error record. The record holds text from the start, so no call may take that
  // text for a failure of its own.
  Init_Instance(0, "", init, handle, error);
  Switch_Instance(handle, error);
  Open_Database(IndexPath().c_str(), 0, error);
  ISYSFoundList found{};
  Perform_Find("cat OR dog", 2, 0, found, error);
  Sort_Documents(1, error);
  ISYSDocumentRecord record{};
  Get_Document_Record(1, record, error);
  std::int32_t count = 0, second = 0;
  std::array<char, kBufferSize> buffer{};
  std::int16_t doc = Open_Unfound_Document(Stored("img/00000001/00000102.TXT").c_str(), count, second, buffer, error);
  Get_Document_Line(doc, 1, buffer, error);
  Close_Document(doc, error);
  Perform_English_Find("cats", 0, found, error);
  Close_Database(error);
  Close_Instance(error);
  EXPECT_EQ(std::memcmp(error.text, before.text, sizeof error.text), 0);
  // The count comes from the English find, the last search made: "cats" matches the word forms in
  // 102 and 103.
  EXPECT_EQ(found.FoundCount, 2);
}

TEST_F(EngineTest, QueryLanguage) {
  struct Case {
    const char* query;
    std::int32_t mode;
    std::vector<std::string> expected;
  };
  // Mode 0 matches words exactly and mode 2 matches their forms: "taxes" finds only 101 in mode 0,
  // and 105 as well in mode 2. A quoted phrase stays exact in mode 2. Words side by side are
  // joined as by AND, which binds tighter than OR, so "cat OR tax form" finds 102 by cat and 105
  // by both other words. Operators count only in capitals; "and" is an ordinary word. The PDF is
  // found by its file name but not by its content.
  const std::vector<Case> cases = {
      {"taxes", 0, {k101}},
      {"taxes", 2, {k101, k105}},
      {"tax", 0, {k105}},
      {"TAXED", 0, {k101}},
      {"cat", 0, {k102}},
      {"cats", 0, {k103}},
      {"cat", 2, {k102, k103}},
      {"cat AND dog", 0, {k102}},
      {"cat dog", 0, {k102}},
      {"cat OR tax", 0, {k102, k105}},
      {"cats NOT cat", 0, {k103}},
      {"NOT cat", 0, {k101, k103, k104, k105, k106, k107}},
      {"NOT NOT cat", 0, {k102}},
      {"\"cat sat\"", 0, {k102}},
      {"\"sat cat\"", 0, {}},
      {"\"cats\"", 2, {k103}},
      {"cat-care", 0, {k102}},
      {"tax*", 0, {k101, k105}},
      {"(cat OR tax) AND form", 0, {k105}},
      {"cat OR tax form", 0, {k102, k105}},
      {"and", 0, {k102, k103, k106}},
      {"CAF\xC9", 0, {k106}},
      {"caf\xE9 - coffee", 0, {k106}},
      {"00000104", 0, {k104}},
      {"stream", 0, {}},
  };
  ScopedInstance instance;
  OpenIndex();
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.query, c.mode), c.expected) << c.query << " mode " << c.mode;
  }
}

TEST_F(EngineTest, BadQueryGivesMessageAndEmptyFoundList) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"\"cat sat", "The query has a phrase without its closing quote."},
      {"cat AND", "The query ends where a word or phrase is expected."},
      {"AND cat", "AND must stand between two words or phrases."},
      {"cat OR", "The query ends where a word or phrase is expected."},
      {"OR cat", "OR must stand between two words or phrases."},
      {"NOT", "The query ends where a word or phrase is expected."},
      {"(cat", "The query has a '(' without its ')'."},
      {"cat)", "The query has a ')' without its '('."},
      {"()", "The query has empty parentheses."},
      {"", "The query has no words to search for."},
      {" -- ", "The query has no words to search for."},
  };
  ScopedInstance instance;
  OpenIndex();
  for (const auto& [query, message] : cases) {
    // A good find first, so that the instance has a found list which the bad query must then drop.
    ASSERT_EQ(Find("cat", 0).size(), 1u);
    ErrorRecord error{};
    ISYSFoundList found{};
    found.FoundCount = 5;
    Perform_Find(query, 0, 0, found, error);
    EXPECT_EQ(Message(error), message) << query;
    EXPECT_EQ(found.FoundCount, 0) << query;
    ErrorRecord after{};
    ISYSDocumentRecord record{};
    // Asks for a document that the good find had. The failed find must have emptied the list
    // inside the instance, not just the caller's FoundCount.
    Get_Document_Record(1, record, after);
    EXPECT_EQ(Message(after), "Document 1 is not in the found list of 0 documents.") << query;
  }
  ErrorRecord error{};
  ISYSFoundList found{};
  Perform_Find("cat", 1, 0, found, error);
  EXPECT_EQ(Message(error), "Find mode 1 is unknown; use 0 or 2.");
  error = {};
  // The English find drops stop words, so this query has nothing left, whereas Perform_Find looks
  // up "and" like other words.
  Perform_English_Find("the and of", 0, found, error);
  EXPECT_EQ(Message(error), "The query has no words to search for.");
  EXPECT_EQ(found.FoundCount, 0);
}

// Queries come straight from a search page: nesting past the limit is a parse failure, on a
// worker's small stack too, and a run of NOTs of any length only counts its parity.
TEST_F(EngineTest, DeepQueriesFailCleanly) {
  // One query is balanced, one never closes its parentheses and one has an OR at each level. The
  // second shows that the depth is reported before the missing closing parentheses are noticed.
  const std::vector<std::string> too_deep = {
      Repeat("(", "", 20000) + "cat" + Repeat(")", "", 20000),
      Repeat("(", "", 2000) + "cat",
      Repeat("(cat OR ", "", 5000) + "cat" + Repeat(")", "", 5000),
  };
  ScopedInstance shared;
  OpenIndex();
  auto check = [&] {
    // The current instance belongs to the thread, so the check picks it itself and can run on
    // another thread.
    shared.MakeCurrent();
    for (const auto& query : too_deep) {
      ErrorRecord error{};
      ISYSFoundList found{};
      found.FoundCount = 5;
      Perform_Find(query.c_str(), 0, 0, found, error);
      EXPECT_EQ(Message(error), "The query nests parentheses too deeply.");
      EXPECT_EQ(found.FoundCount, 0);
    }
    // An even number of NOTs cancels out, so 100,000 of them leave plain "cat". A parser that
    // recursed for each would need a very deep stack.
    EXPECT_EQ(Find((Repeat("NOT ", "", 100000) + "cat").c_str(), 0), std::vector<std::string>({k102}));
    // Nesting of 100 levels is still within the limit.
    EXPECT_EQ(Find((Repeat("(", "", 100) + "cat" + Repeat(")", "", 100)).c_str(), 0), std::vector<std::string>({k102}));
  };
  check();
  test::RunOnSmallStack(check);
}

// A query holds at most 1,000 distinct words (a phrase or a compound counts its words): at the
// limit it runs, past it the search fails as a bad query does, with nothing found.
TEST_F(EngineTest, QueriesHoldAtMostAThousandWords) {
  ScopedInstance instance;
  OpenIndex();
  // The repeated word counts once, so this query is far below the limit.
  EXPECT_EQ(Find(Repeat("cat", " OR ", 1000).c_str(), 0), std::vector<std::string>({k102}));
  EXPECT_EQ(Find(Repeat("cat", " ", 1000).c_str(), 2), std::vector<std::string>({k102, k103}));
  // Hyphens make one phrase of 1,000 words. It is allowed to run, but no document has that many
  // cats in a row.
  EXPECT_EQ(Find(Repeat("cat", "-", 1000).c_str(), 0), std::vector<std::string>());
  // Exactly at the limit: "cat" and 999 numbered words.
  EXPECT_EQ(Find(("cat OR " + Numbered("w", "", " OR ", 999)).c_str(), 0), std::vector<std::string>({k102}));
  // A phrase or compound counts all its words, even those it shares with others: 501 phrases of
  // two words make 1,002, though "cat" is in each. The last query has 999 words and a wildcard
  // that stands for tax, taxed and taxes, which also makes 1,002.
  const std::string too_many[] = {
      Numbered("w", "", " OR ", 1001), Numbered("w", "", " AND ", 1001), Numbered("w", "", " ", 1001),
      Numbered("\"cat w", "\"", " OR ", 501), Numbered("w", "", " OR ", 100000),
      Repeat("cat", "-", 1001), Numbered("cat.w", "", " OR ", 501), Repeat("cat", "-", 100000) + "*",
      Numbered("w", "", " OR ", 999) + " OR ta*",
  };
  for (const std::string& query : too_many) {
    // The queries run to hundreds of thousands of bytes, so a failure shows only their start.
    SCOPED_TRACE(query.substr(0, 20));
    ErrorRecord error{};
    ISYSFoundList found{};
    found.FoundCount = 5;
    Perform_Find(query.c_str(), 0, 0, found, error);
    EXPECT_EQ(Message(error), "The query has more than 1000 words to search for.");
    EXPECT_EQ(found.FoundCount, 0);
  }
  ErrorRecord error{};
  ISYSFoundList found{};
  // The English find keeps the same limit, whether blanks or hyphens separate the words.
  for (const std::string& query : {Numbered("cats", "", " ", 1001), Numbered("cats", "", "-", 1001)}) {
    Perform_English_Find(query.c_str(), 0, found, error);
    EXPECT_EQ(Message(error), "The query has more than 1000 words to search for.");
    EXPECT_EQ(found.FoundCount, 0);
  }
}

// A part repeated is searched, and counted against the 1,000 words, once: the same documents
// in the same order as the part alone, however often it comes.
TEST_F(EngineTest, RepeatedPartsGiveTheSameAnswer) {
  struct Case {
    std::string once, repeated;
    std::int32_t mode;
  };
  // Several cases would pass 1,000 words if repeats counted, such as 501 times a phrase of two.
  // Others repeat a part in another order, in capitals or inside parentheses, which must still be
  // recognised as the same part.
  const Case cases[] = {
      {"cat", Repeat("cat", " OR ", 1000), 0},
      {"cat", Repeat("cat", " ", 1000), 2},
      {"cat OR tax", "tax OR cat OR (cat OR tax) OR CAT", 0},
      {"\"cat sat\"", Repeat("\"cat sat\"", " OR ", 500), 0},
      {"tax*", Repeat("tax*", " OR ", 300), 0},
      {"cat", Repeat("cat", " OR ", 100000), 0},
      {"cat", Repeat("cat", " AND ", 1001), 0},
      {"cat", Repeat("cat", " ", 1001), 2},
      {"\"cat sat\"", Repeat("\"cat sat\"", " OR ", 501), 0},
      {"cat.sat", Repeat("cat.sat", " OR ", 501), 0},
      {"ta*", Repeat("ta*", " OR ", 501), 0},
      {"NOT cat OR tax", Repeat("NOT cat OR tax", " OR ", 1001), 0},
      {"(cat OR tax) AND form", "(cat OR tax) AND form AND (tax OR cat) AND form", 0},
      {"NOT cat", "NOT cat NOT cat OR NOT cat", 0},
      {"dog NOT cat", "dog dog NOT cat NOT cat", 2},
  };
  ScopedInstance instance;
  OpenIndex();
  for (const Case& c : cases) {
    // Both sides are left unsorted, so a repeat that changed the weights, and with them the order,
    // would fail here.
    EXPECT_EQ(Find(c.repeated.c_str(), c.mode, false), Find(c.once.c_str(), c.mode, false)) << c.once;
  }
  auto english = [](const std::string& query) {
    ErrorRecord error{};
    ISYSFoundList found{};
    Perform_English_Find(query.c_str(), 0, found, error);
    EXPECT_EQ(Message(error), "");
    return Records(found.FoundCount);
  };
  // The English find takes the words of a compound singly. As a phrase, 1,000 cats in a row would
  // find nothing.
  EXPECT_EQ(english(Repeat("cats", ".", 1000)), english("cats"));
  EXPECT_EQ(english(Repeat("cats", " ", 1001)), english("cats"));
  // "tax" and "taxes" have the same stem, so the second adds neither a match nor weight.
  EXPECT_EQ(english("cats tax cats taxes"), english("cats tax"));
}

// A query of the find language in mode 0, the message its find leaves ("" for none) and the
// number of documents it finds.
struct FindCase {
  std::string query;
  std::string message;
  std::int32_t found;
};

// Runs the cases on the calling thread's current instance, which must have its index open.
void ExpectFinds(const std::vector<FindCase>& cases) {
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.query.substr(0, 40));
    ISYSFoundList found{};
    // Starts at a count that no case expects, so a find that leaves FoundCount alone fails the
    // check.
    found.FoundCount = 5;
    ErrorRecord error{};
    Perform_Find(c.query.c_str(), 0, 0, found, error);
    EXPECT_EQ(Message(error), c.message);
    EXPECT_EQ(found.FoundCount, c.found);
  }
}

// A wildcard stands for the index's words starting so, each counted as a word of the query;
// one that stands for more than 1,000 fails with a text that says so. A query whose match
// would read too much of the index fails too, before it runs.
TEST(EngineBoundsTest, WideWildcardsAndCostlyQueriesFail) {
  TempDir dir;
  std::string words;
  // Adding 10000 and dropping the first digit pads to four digits: x0000 to x1000, 1,001 words in
  // all. So x* stands for one word too many, x0* for exactly 1,000 and x00* for 100.
  for (int i = 0; i <= 1000; ++i) words += "x" + std::to_string(10000 + i).substr(1) + " ";
  std::vector<std::filesystem::path> files = {WriteFile(dir.path() / "img/00000001/00000001.TXT", words)};
  // These 199 documents hold "common" but none of the x words. Together with the first document
  // they make the 200 that "x00* OR common" finds.
  for (int i = 2; i <= 200; ++i) {
    files.push_back(WriteFile(dir.path() / ("img/00000001/" + std::to_string(100000000 + i).substr(1) + ".TXT"),
                              "common words\n"));
  }
  BuildOrFail(dir.path() / "lib/isys", files);
  ScopedInstance instance;
  ErrorRecord error{};
  Open_Database((dir.path() / "lib/isys").c_str(), 0, error);
  ASSERT_EQ(Message(error), "");
  // None of the w words is in the index, so each NOT matches all 200 documents and the cost grows
  // with each part. The whole string has 7,086 bytes; its first half, 3,543 bytes, ends in "NOT
  // w", which is still a valid query of 305 parts and stays within what the engine allows.
  std::string nots = "NOT w0";
  for (int i = 1; i < 600; ++i) nots += " OR NOT w" + std::to_string(i);
  // "x0* OR common" comes to 1,001 words and fails, while naming x0* twice adds nothing. A
  // wildcard that no word matches is no error; it finds nothing. The message repeats the wildcard
  // as typed but without the dash in front.
  const std::vector<FindCase> cases = {
      {"x*", "The wildcard x* stands for more than 1000 words of the index; give more of the word.", 0},
      {"-X*", "The wildcard X* stands for more than 1000 words of the index; give more of the word.", 0},
      {"x0*", "", 1},
      {"x0* OR common", "The query has more than 1000 words to search for.", 0},
      {"x0* OR x0*", "", 1},  // the same words once
      {"x0* OR x0* OR common", "The query has more than 1000 words to search for.", 0},
      {"x00* OR common", "", 200},
      {"y*", "", 0},
      {nots, "The query asks too much of the index: it searches too many words or phrases that most documents hold.",
       0},
      {nots.substr(0, nots.size() / 2), "", 200},
  };
  ExpectFinds(cases);
}

// A phrase costs what checking its candidates costs: one that every document holds, however
// many words it has, answers every document, while many common phrases ORed still fail
// before the match runs.
TEST(EngineBoundsTest, ALongCommonPhraseAnswersAndManyORedPhrasesFail) {
  TempDir dir;
  // The words d0 to d29 in this order, the same in each document, so the longest phrase tested has
  // 30 words.
  const std::string disclaimer = Numbered("d", "", " ", 30);
  std::vector<std::filesystem::path> files;
  for (int i = 1; i <= 1000; ++i) {
    files.push_back(WriteFile(dir.path() / ("img/00000001/" + std::to_string(100000000 + i).substr(1) + ".TXT"),
                              "Letter " + std::to_string(i) + "\n" + disclaimer + "\n"));
  }
  BuildOrFail(dir.path() / "lib/isys", files);
  ScopedInstance instance;
  ErrorRecord error{};
  Open_Database((dir.path() / "lib/isys").c_str(), 0, error);
  ASSERT_EQ(Message(error), "");
  // 500 distinct phrases of two words that every document holds: 1,000 words, within the cap.
  std::string ored;
  // Pairs each word with the 29 others. The values 0 to 16 of i give 493 phrases and i = 17 gives
  // the last 7. No two pairs are alike, so none is dropped as a repeat.
  for (int n = 0, i = 0; n < 500; ++i) {
    for (int j = 0; j < 30 && n < 500; ++j) {
      if (i == j) continue;
      ored += std::string(n++ == 0 ? "" : " OR ") + "\"d" + std::to_string(i) + " d" + std::to_string(j) + "\"";
    }
  }
  // The reversed pair "d1 d0" finds nothing alone, so order is checked even though each document
  // holds both words. Joined by OR to a phrase that matches, it takes no document away.
  const std::vector<FindCase> cases = {
      {"\"" + Numbered("d", "", " ", 20) + "\"", "", 1000},
      {"\"" + disclaimer + "\"", "", 1000},
      {Numbered("d", "", "-", 30), "", 1000},
      {"\"" + Numbered("d", "", " ", 20) + "\" OR \"d1 d0\"", "", 1000},
      {"\"d1 d0\"", "", 0},
      {ored, "The query asks too much of the index: it searches too many words or phrases that most documents hold.", 0},
  };
  ExpectFinds(cases);
}

TEST_F(EngineTest, EnglishFindDropsStopWordsAndRanks) {
  ScopedInstance instance;
  OpenIndex();
  ErrorRecord error{};
  ISYSFoundList found{};
  Perform_English_Find("where are the cats", 0, found, error);
  EXPECT_EQ(Message(error), "");
  // Three cats outweigh one.
  EXPECT_EQ(Records(found.FoundCount), std::vector<std::string>({k102, k103}));
  // Only dog, tax and form remain of this query, and a document needs just one of them. 105 has
  // both tax and form, so it comes first.
  Perform_English_Find("the dog and a tax form", 0, found, error);
  std::vector<std::string> names = Records(found.FoundCount);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names.front(), k105);
}

TEST_F(EngineTest, SortTypes) {
  ScopedInstance instance;
  OpenIndex();
  // Kept unsorted, as the order that sort type 0 must bring back at the end.
  std::vector<std::string> relevance = Find("cat OR dog OR tax", 2, false);
  ASSERT_EQ(relevance.size(), 4u);
  // The sorts run one after another on the same found list, so the order of these cases matters:
  // types 42 and -1 must keep what type 3 left, and type 0 must restore relevance after all of
  // them.
  const std::vector<std::pair<std::int16_t, std::vector<std::string>>> cases = {
      {1, {k101, k102, k103, k105}},  // path
      {2, {k102, k103, k105, k101}},  // title, case aside: cat, Dog, Tax, Yearly
      {3, {k105, k102, k103, k101}},  // newest first
      {42, {k105, k102, k103, k101}}, // unknown: order kept
      {-1, {k105, k102, k103, k101}},
      {0, relevance},
  };
  for (const auto& [type, expected] : cases) {
    ErrorRecord error{};
    Sort_Documents(type, error);
    EXPECT_EQ(Message(error), "") << type;
    EXPECT_EQ(Records(4), expected) << type;
  }
  // Equal dates keep their relevance order (equal weights: the order of indexing).
  Find("NOT cat", 0, false);
  ErrorRecord error{};
  Sort_Documents(3, error);
  // 106 and 107 have the same date and keep the order in which they were indexed.
  EXPECT_EQ(Records(6), std::vector<std::string>({k105, k103, k101, k104, k106, k107}));
}

TEST_F(EngineTest, DocumentRecordIsBlankPadded) {
  ScopedInstance instance;
  OpenIndex();
  ASSERT_EQ(Find("care", 0).size(), 1u);
  ErrorRecord error{};
  ISYSDocumentRecord record;
  // Starts as zero bytes, so blanks found in the text fields must come from the engine. Extra1 is
  // set to 9 to show that it is overwritten.
  std::memset(&record, 0, sizeof record);
  record.Extra1 = 9;
  Get_Document_Record(1, record, error);
  ASSERT_EQ(Message(error), "");
  std::string path = Stored("img/00000001/00000102.TXT");
  // The path fills its field of 255 bytes with blanks and no closing zero byte. The title field
  // has 150 bytes: 8 of text and 142 blanks.
  EXPECT_EQ(std::string(record.DocPath, sizeof record.DocPath), path + std::string(255 - path.size(), ' '));
  EXPECT_EQ(std::string(record.DocTitle, sizeof record.DocTitle), "cat care" + std::string(142, ' '));
  EXPECT_GT(record.DocNumber, 0);
  EXPECT_EQ(record.Extra1, 0);

  std::int32_t count = 0, second = 0;
  std::array<char, kBufferSize> name;
  // Filled with Z to show that the engine clears the whole buffer. Unlike the record's fields, the
  // name ends in zero bytes: 12 of text, then zeros to the end.
  name.fill('Z');
  std::int16_t doc = Open_Unfound_Document(path.c_str(), count, second, name, error);
  ASSERT_GT(doc, 0) << Message(error);
  // The second output is the document's number in the index, the same one the found list reports.
  EXPECT_EQ(second, record.DocNumber);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(name.data()), "00000102.TXT");
  EXPECT_TRUE(std::all_of(name.begin() + 12, name.end(), [](char c) { return c == '\0'; }));

  // The list has one document, so only index 1 is valid; 0, 2 and a negative index must all be
  // refused.
  for (std::int32_t index : {0, 2, -1}) {
    ErrorRecord e{};
    Get_Document_Record(index, record, e);
    EXPECT_EQ(Message(e), "Document " + std::to_string(index) + " is not in the found list of 1 documents.");
  }
}

TEST_F(EngineTest, OpenUnfoundDocumentOnlyOpensIndexedDocuments) {
  ScopedInstance instance;
  ErrorRecord error{};
  std::int32_t count = -1, second = -1;
  std::array<char, kBufferSize> name{};
  std::string indexed = Stored("img/00000001/00000102.TXT");
  // With no index open there is nothing to compare a path with, so even an indexed document is
  // refused.
  EXPECT_EQ(Open_Unfound_Document(indexed.c_str(), count, second, name, error), 0);
  EXPECT_EQ(Message(error), "No index database is open.");
  OpenIndex();
  // A path must equal a stored path letter by letter. The third one leads to an indexed document
  // through a parent folder and is still refused, as are the native form with slashes and the
  // short form without the folders above.
  const std::vector<std::string> refused = {
      Stored("other/secret.TXT"),
      Stored("img/00000001/../../other/secret.TXT"),
      Stored("img/00000001/../00000001/00000102.TXT"),
      (dir_->path() / "img/00000001/00000102.TXT").string(),
      "\\etc\\passwd",
      "00000001\\00000102.TXT",
  };
  for (const std::string& path : refused) {
    ErrorRecord e{};
    EXPECT_EQ(Open_Unfound_Document(path.c_str(), count, second, name, e), 0) << path;
    EXPECT_EQ(Message(e), "The document " + path + " is not in the open index.");
  }
  // Still the starting values: a refused open writes neither output.
  EXPECT_EQ(count, -1);
  EXPECT_EQ(second, -1);
}

// A document's lines carry the marks of the find that was current when it was opened.
TEST_F(EngineTest, DocumentLinesMarkTheFindCurrentAtTheirOpening) {
  ScopedInstance instance;
  OpenIndex();
  std::string doc102 = Stored("img/00000001/00000102.TXT");
  // No find has run yet in this instance, so nothing is marked.
  EXPECT_EQ(Lines(doc102), std::vector<std::string>({"cat care", "The cat sat on the mat. A cat and a dog.", "One more cat line"}));

  Find("cat", 0);
  EXPECT_EQ(Lines(doc102), std::vector<std::string>({Hit("cat") + " care",
                                                     "The " + Hit("cat") + " sat on the mat. A " + Hit("cat") + " and a dog.",
                                                     "One more " + Hit("cat") + " line"}));
  // Mode 2 marks other forms of the word, here "taxes" and "taxed" for "tax".
  Find("tax", 2);
  EXPECT_EQ(Lines(Stored("img/00000001/00000101.TXT"))[1],
            "The " + Hit("taxes") + " were " + Hit("taxed") + " at the usual rate.");
  // A word after NOT is not marked, even in a document that the query does not find.
  Find("dog NOT cat", 0);
  EXPECT_EQ(Lines(doc102)[1], "The cat sat on the mat. A cat and a " + Hit("dog") + ".");
  // Only the "cat" that is followed by "sat" is marked; the others in the line do not belong to
  // the phrase.
  Find("\"cat sat\"", 0);
  EXPECT_EQ(Lines(doc102)[1], "The " + Hit("cat") + " " + Hit("sat") + " on the mat. A cat and a dog.");
  Find("ca*", 0);
  EXPECT_EQ(Lines(doc102)[0], Hit("cat") + " " + Hit("care"));
  // The PDF's only line is its file name, so that is where the hit shows.
  Find("00000104", 0);
  EXPECT_EQ(Lines(Stored("img/00000002/00000104.PDF")), std::vector<std::string>({Hit("00000104") + ".PDF"}));

  ErrorRecord error{};
  ISYSFoundList found{};
  Perform_English_Find("cats", 0, found, error);
  EXPECT_EQ(Lines(doc102)[2], "One more " + Hit("cat") + " line");
  Perform_Find("(", 0, 0, found, error);  // a failed find leaves nothing to mark
  EXPECT_EQ(Lines(doc102)[2], "One more cat line");

  // A later find, good or failed, leaves the lines of a document already open as they were.
  Find("cat", 0);
  std::int32_t count = 0, second = 0;
  std::array<char, kBufferSize> name{};
  // The failed find above left its message in the record, and a successful open would not clear
  // it.
  error = ErrorRecord{};
  const std::int16_t doc = Open_Unfound_Document(doc102.c_str(), count, second, name, error);
  ASSERT_GT(doc, 0) << Message(error);
  // One good find and one failing find, both made while the document is open. The third line must
  // keep its mark for "cat" after each.
  for (const char* query : {"dog", "("}) {
    Perform_Find(query, 0, 0, found, error);
    // Drops the message of the failing find, so that the checks after the loop see only what
    // reading and closing the document report.
    error = ErrorRecord{};
    std::array<char, kBufferSize> buffer{};
    Get_Document_Line(doc, 3, buffer, error);
    EXPECT_EQ(std::string(buffer.data()), "One more " + Hit("cat") + " line") << query;
  }
  Close_Document(doc, error);
  EXPECT_EQ(Message(error), "");
}

TEST_F(EngineTest, LongLinesWrapWithoutSplittingAHit) {
  ScopedInstance instance;
  OpenIndex();
  ASSERT_EQ(Find("elephant", 0).size(), 1u);
  std::vector<std::string> lines = Lines(Stored("img/00000003/00000107.TXT"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].size(), 250u);  // the hit and its codes no longer fit
  // With a start position of 0, rfind can match only at the beginning, so this tests that the line
  // starts with the marked word.
  EXPECT_EQ(lines[2].rfind(Hit("elephant") + " word", 0), 0u);
  // The marked word takes 10 bytes, 8 letters and 2 codes, and 49 times " word" adds 245, which
  // fills the line to exactly 255.
  EXPECT_EQ(lines[2].size(), kMaxLineLength);
  std::string joined = lines[1] + lines[2] + lines[3];
  joined.erase(std::remove_if(joined.begin(), joined.end(), [](char c) { return c == kHitStart || c == kRunEnd; }), joined.end());
  // Without the codes, the three lines are the document's text after its 11-byte title line, so
  // wrapping has lost nothing.
  EXPECT_EQ(joined + "\n", LongDocument().substr(11));
}

TEST_F(EngineTest, DocumentLineAndHandleErrors) {
  ScopedInstance instance;
  OpenIndex();
  ErrorRecord error{};
  std::int32_t count = 0, second = 0;
  std::array<char, kBufferSize> buffer{};
  std::int16_t doc = Open_Unfound_Document(Stored("img/00000001/00000102.TXT").c_str(), count, second, buffer, error);
  ASSERT_GT(doc, 0);
  // Filled with Z so that leftovers after the 17 bytes of the line would show: the engine must
  // clear the rest of the buffer.
  buffer.fill('Z');
  Get_Document_Line(doc, 3, buffer, error);
  EXPECT_EQ(std::string(buffer.data()), "One more cat line");
  EXPECT_TRUE(std::all_of(buffer.begin() + 17, buffer.end(), [](char c) { return c == '\0'; }));
  // Lines are numbered from 1 to 3; these are the first numbers outside on either side.
  for (std::int32_t line : {0, 4}) {
    ErrorRecord e{};
    Get_Document_Line(doc, line, buffer, e);
    EXPECT_EQ(Message(e), "Line " + std::to_string(line) + " is outside the document, which has 3 lines.");
  }
  ErrorRecord e{};
  Close_Document(doc, e);
  EXPECT_EQ(Message(e), "");
  // A closed handle is refused for reading and for a second close, with the same message.
  Get_Document_Line(doc, 1, buffer, e);
  EXPECT_EQ(Message(e), "Document handle " + std::to_string(doc) + " is not open.");
  e = {};
  Close_Document(doc, e);
  EXPECT_EQ(Message(e), "Document handle " + std::to_string(doc) + " is not open.");
}

TEST_F(EngineTest, CloseDatabaseDropsFoundListAndDocuments) {
  ScopedInstance instance;
  OpenIndex();
  ASSERT_EQ(Find("cat", 0).size(), 1u);
  ErrorRecord error{};
  std::int32_t count = 0, second = 0;
  std::array<char, kBufferSize> buffer{};
  std::int16_t doc = Open_Unfound_Document(Stored("img/00000001/00000102.TXT").c_str(), count, second, buffer, error);
  ASSERT_GT(doc, 0);
  Close_Database(error);
  EXPECT_EQ(Message(error), "");
  ISYSDocumentRecord record{};
  // The missing index is reported, not an index outside the found list, because the database is
  // checked first.
  Get_Document_Record(1, record, error);
  EXPECT_EQ(Message(error), "No index database is open.");
  error = {};
  // Closing the database also closed the document, although Close_Document was never called for
  // it.
  Get_Document_Line(doc, 1, buffer, error);
  EXPECT_EQ(Message(error), "Document handle " + std::to_string(doc) + " is not open.");
  error = {};
  Close_Database(error);
  EXPECT_EQ(Message(error), "No index database is open.");
  // The instance itself stays open and can take an index again.
  OpenIndex();
  ASSERT_EQ(Find("cat", 0).size(), 1u);
}

TEST_F(EngineTest, FindSeesDocumentsIndexedAfterTheOpen) {
  TempDir scratch;
  auto first = WriteFile(scratch.path() / "img/00000001/00000001.TXT", "zebra\n");
  BuildOrFail(scratch.path() / "isys", {first});
  ScopedInstance instance;
  ErrorRecord error{};
  Open_Database((scratch.path() / "isys").c_str(), 0, error);
  ASSERT_EQ(Find("zebra", 0).size(), 1u);
  auto second = WriteFile(scratch.path() / "img/00000001/00000002.TXT", "another zebra\n");
  // The second build lists only the new file, so finding two documents also shows that building
  // adds to an existing index.
  BuildOrFail(scratch.path() / "isys", {second});
  // No reopening in between: the find itself must pick up the newer state of the index.
  EXPECT_EQ(Find("zebra", 0).size(), 2u);
}

TEST_F(EngineTest, InstancesInterleaveOnOneThread) {
  TempDir other;
  // Both documents hold "cat", so the same query gives two hits here and one in the shared corpus,
  // which tells the instances apart.
  BuildOrFail(other.path() / "isys", {WriteFile(other.path() / "img/00000009/00000901.TXT", "cat\n"),
                                      WriteFile(other.path() / "img/00000009/00000902.TXT", "cat cat\n")});
  ScopedInstance a, b;
  a.MakeCurrent();
  OpenIndex();
  b.MakeCurrent();
  ErrorRecord error{};
  Open_Database((other.path() / "isys").c_str(), 0, error);
  ASSERT_EQ(Message(error), "");

  ISYSFoundList found{};
  a.MakeCurrent();
  Perform_Find("cat", 0, 0, found, error);
  EXPECT_EQ(found.FoundCount, 1);
  b.MakeCurrent();
  Perform_Find("cat", 0, 0, found, error);
  EXPECT_EQ(found.FoundCount, 2);
  a.MakeCurrent();
  // The find made in b must not have replaced a's found list.
  EXPECT_EQ(Records(1), std::vector<std::string>({k102}));
  ISYSDocumentRecord record{};
  // b's list does have a second document, so this would succeed if the instances shared a list.
  Get_Document_Record(2, record, error);
  EXPECT_EQ(Message(error), "Document 2 is not in the found list of 1 documents.");
  b.MakeCurrent();
  // The document with two cats ranks first, though it was indexed second.
  EXPECT_EQ(Records(2), std::vector<std::string>({"00000009\\00000902.TXT", "00000009\\00000901.TXT"}));
}

TEST_F(EngineTest, HandleWorksFromAnotherThreadWithItsOwnCurrentInstance) {
  ScopedInstance shared;
  OpenIndex();
  ScopedInstance mine;  // current on this thread
  // A new thread starts without a current instance, whatever is current on the thread that made
  // it. It can then use the shared handle, which was opened elsewhere.
  std::thread([&] {
    ErrorRecord error{};
    ISYSFoundList found{};
    Perform_Find("cat", 0, 0, found, error);
    EXPECT_EQ(Message(error), "No instance is current.");
    shared.MakeCurrent();
    EXPECT_EQ(Find("cat", 0), std::vector<std::string>({k102}));
  }).join();
  ErrorRecord error{};
  ISYSFoundList found{};
  // Back on the first thread, "mine" is still current and has no index. Had the other thread's
  // switch reached here, this find would succeed.
  Perform_Find("cat", 0, 0, found, error);
  EXPECT_EQ(Message(error), "No index database is open.");

  // Several threads on their own instances and on the shared one at once.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      ScopedInstance own;
      OpenIndex();
      for (int i = 0; i < 20; ++i) {
        // Even rounds use the thread's own instance and odd rounds the shared one, so all four
        // threads meet on the shared instance.
        const ScopedInstance& use = (i % 2 == 0) ? own : shared;
        use.MakeCurrent();
        // Another thread may replace the shared found list between the find and the reading of its
        // records. "cat" and "care" both find exactly one document, the same one, so the count
        // holds for either list. A query with another count would make this test unreliable.
        if (Find(t % 2 ? "cat" : "care", 0).size() != 1u) ++failures;
        // Only the number of lines is checked, since the marks depend on which thread's find came
        // last.
        if (Lines(Stored("img/00000001/00000102.TXT")).size() != 3u) ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(EngineTest, CloseInstanceLeavesNoCurrentInstance) {
  ErrorRecord error{};
  ISYSInitRecord init{};
  std::int16_t handle = 0;
  // The null path is accepted, as the empty one is elsewhere.
  Init_Instance(0, nullptr, init, handle, error);
  OpenIndex();
  Close_Instance(error);
  EXPECT_EQ(Message(error), "");
  // The first close leaves the thread without an instance and does not fall back to another, so
  // the second has nothing to close.
  Close_Instance(error);
  EXPECT_EQ(Message(error), "No instance is current.");
  error = {};
  Switch_Instance(handle, error);
  EXPECT_EQ(Message(error), "Instance " + std::to_string(handle) + " is not open.");
}

}  // namespace
}  // namespace nw::fulltext
