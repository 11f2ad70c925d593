// The audit trail on the thread's module copy over a real store: the key each action code takes
// from the buffers, the fields of an entry, the running sequence with its bounds, and two
// threads auditing at once.
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "automation/convert.h"
#include "automation/dates.h"
#include "platform/host/event_log.h"
#include "platform/host/trace.h"
#include "platform/recfile/io.h"
#include "record_files/audit_trail.h"
#include "record_files/store_fixture.h"

namespace nw::recordfiles {
namespace {

// The action code's two characters are not stored side by side: the first is at 88, the second at
// 93, with the four bytes of the part between them.
constexpr int kAudOffset0 = 0, kAudOffset64 = 64, kAudOffset88 = 88, kAudOffset89 = 89, kAudOffset93 = 93;

// Prepares the calling thread's module copy as the audit's caller does: slots on a connection
// at the store's standard location, CONF and AUD open.
void PrepareModuleCopy(int16_t handle) {
  // ModuleCopy answers with the calling thread's own object, so each thread that audits must run
  // this itself. The handle is set before the opens, which need the connection.
  Layer& m = ModuleCopy();
  m.vb_io_setAllHandles(handle);
  m.vb_io_initFileTable();
  m.vb_io_initFieldInfo();
  for (int16_t slot : {kCONF, kAUD}) {
    m.vb_io_open(slot, "");
    ASSERT_EQ(m.vb_io_erc(), 0) << slot;
  }
}

// User and detail are taken by value, so the call works on objects of its own and the caller's
// strings stay as they are.
bool Audit(const std::string& action, std::string user = "jsmith", std::string detail = "AO1") {
  Variant code(action), extra("");
  return AuditTrail_DoD5015(code, extra, user, detail);
}

class AuditTrailTest : public testing::StoreTest {
 public:
  std::string Records() const override {
    // Numbers 000142 and 005000 to 005999 are taken already.
    std::string text = "CONF 0/3=C00 378/6=n:41 903/1=Y\nAUD 20/6=n:142\n";
    for (int n = 5000; n < 6000; ++n) text += "AUD 20/6=n:" + std::to_string(n) + "\n";
    return text;
  }

  void SetUp() override {
    // The base goes first because it provides handle_. TearDown runs the other way round and
    // closes the module copy's files before the base ends.
    StoreTest::SetUp();
    PrepareModuleCopy(handle_);
  }
  void TearDown() override {
    for (int16_t slot : {kCONF, kAUD}) ModuleCopy().vb_io_close(slot);
    StoreTest::TearDown();
  }

  static Layer& m() { return ModuleCopy(); }

  static void SetConf(const std::string& sequence, const std::string& audit_switch) {
    // The record is read by its key before it is changed, so the rewrite alters these two fields
    // and keeps the rest.
    m().vb_io_setfield(Field::CONF_0_3, Variant("C00"));
    m().vb_io_read(kCONF, 0, 0);
    ASSERT_EQ(m().vb_io_erc(), 0);
    m().vb_io_setfield(Field::CONF_378_6, Variant(sequence));
    m().vb_io_setfield(Field::CONF_903_1, Variant(audit_switch));
    m().vb_io_rewrite(kCONF);
    ASSERT_EQ(m().vb_io_erc(), 0);
  }
  static std::string ConfSequence() {
    m().vb_io_setfield(Field::CONF_0_3, Variant("C00"));
    // Reads the record again, so the answer is what was stored and not what a failed audit may
    // have left in the buffer.
    m().vb_io_read(kCONF, 0, 0);
    return std::string(m().block(kCONF).Buffer + 378, 6);
  }
  // The stored entry of a sequence number, "" when there is none.
  static std::string Entry(int32_t sequence) {
    // The read replaces the AUD buffer of the module copy, and a caller may take further fields of
    // the entry from there.
    m().vb_io_setfield(Field::AUD_20_6, Variant(sequence));
    m().vb_io_read(kAUD, 0, 0);
    if (m().vb_io_erc() != 0) return "";
    return std::string(m().block(kAUD).Buffer, 94);
  }
  static void Set(Field field, const char* value) { m().vb_io_setfield(field, Variant(value)); }
};

TEST_F(AuditTrailTest, EachActionTakesItsKeyFromTheBufferItNames) {
  // The buffers as a caller leaves them; FILE holds another file's record than the document's.
  const std::pair<Field, const char*> buffers[] = {
      {Field::FILE_0_20, "F-OTHER"},   {Field::FILE_1028_4, "09"},   {Field::DOCS_0_20, "F100"},
      {Field::DOCS_615_4, "01"},       {Field::BOX_0_20, "B0001"},   {Field::BXMV_0_20, "B0002"},
      {Field::FACT_33_70, "Call the owner about it"},
      {Field::FACT_133_10, "AO1"},     {Field::BOXT_0_10, "STD"},    {Field::CODE_1_10, "GEN"},
      {Field::SACT_0_10, "SACT1"},     {Field::SEC_6_30, "INTERNAL"}, {Field::ORG_10_10, "ORG1"},
      {Field::LOCN_0_4, "L1"},         {Field::DEPT_0_4, "D1"},      {Field::SERS_0_10, "SER1"},
      {Field::CIT_0_20, "CIT-1"},      {Field::UDB_0_30, "JSMITH"},  {Field::DB_0_10, "MAINREG"},
      {Field::PHRA_19_50, "A phrase"}, {Field::BUP_0_20, "F-BUP"},   {Field::BUP_42_4, "03"},
      {Field::MOVE_0_20, "F-MOVE"},    {Field::MOVE_39_4, "04"},     {Field::DOMV_16_10, "R0000009"},
  };

  for (const auto& [field, value] : buffers) Set(field, value);
  m().vb_io_setfield(Field::DOCS_20_4, Variant(int32_t{7}));

  struct Case {
    const char* code;
    const char* registration;  // DOCS 588/10
    const char* key;           // AUD 0/20, trailing blanks aside
    const char* doc_no;        // AUD 64/4
    const char* part;          // AUD 89/4, trailing blanks aside
    const char* first;         // AUD 88/1
    const char* second;        // AUD 93/1
  };
  // Only two characters of a code are stored, so 4RX leaves the same 4 and R as 4R. Keys are cut
  // at 20 characters: "Call the owner about it" ends after "about". The document number 7 becomes
  // "0007", and only the three document actions carry it; the other entries leave those bytes
  // blank.
  const Case cases[] = {
      {"U", "", "F-OTHER", "    ", "09", "U", " "},
      {"4R", "A123", "L.D. Reg# A123", "0007", "01", "4", "R"},
      {"4RX", "R0000001", "L.D. Reg# R0000001", "0007", "01", "4", "R"},
      {"2D", "", "F100", "0007", "01", "2", "D"},
      {"0", "", "B0001", "    ", "", "0", " "},
      {"V", "", "Call the owner about", "    ", "", "V", " "},
      {"2A", "", "AO1", "    ", "", "2", "A"},
      {"1G", "", "STD", "    ", "", "1", "G"},
      {"1J", "", "GEN", "    ", "", "1", "J"},
      {"13", "", "SACT1", "    ", "", "1", "3"},
      {"16", "", "INTERNAL", "    ", "", "1", "6"},
      {"19", "", "ORG1", "    ", "", "1", "9"},
      {"2I", "", "L1", "    ", "", "2", "I"},
      {"2L", "", "D1", "    ", "", "2", "L"},
      {"22", "", "SER1", "    ", "", "2", "2"},
      {"25", "", "CIT-1", "    ", "", "2", "5"},
      {"3E", "", "JSMITH", "    ", "", "3", "E"},
      {"3G", "", "MAINREG", "    ", "", "3", "G"},
      {"3P", "", "A phrase", "    ", "", "3", "P"},
      {"35", "", "Y", "    ", "", "3", "5"},
      {"39", "", "F-BUP", "    ", "03", "3", "9"},
      {"4A", "", "F-MOVE", "    ", "04", "4", "A"},
      {"4D", "", "R0000009", "    ", "", "4", "D"},
      {"4E", "", "B0002", "    ", "", "4", "E"},
      // No key: lower case, other one-character codes, unlisted codes, groups other than 1 to 5.
      {"4r", "", "", "    ", "", "4", "r"},
      {"Y", "", "", "    ", "", "Y", " "},
      {"1N", "", "", "    ", "", "1", "N"},
      {"9Z", "", "", "    ", "", "9", "Z"},
      {"", "", "", "    ", "", " ", " "},
  };
  // The number before the first entry. Each case adds exactly one, even those without a key, so
  // the 29 cases run from 42 to 70 and stay below the taken 142.
  int32_t sequence = 41;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("action '") + c.code + "'");
    // Set for each case, so that no registration is left over from the one before.
    Set(Field::DOCS_588_10, c.registration);
    ASSERT_TRUE(Audit(c.code));
    const std::string e = Entry(++sequence);
    ASSERT_FALSE(e.empty());
    // The key is compared without its trailing blanks, while the fixed width of the document
    // number is part of the check below.
    EXPECT_EQ(RTrim(e.substr(kAudOffset0, 20)), c.key);
    EXPECT_EQ(e.substr(kAudOffset64, 4), c.doc_no);
    EXPECT_EQ(e.substr(kAudOffset88, 1), c.first);
    EXPECT_EQ(RTrim(e.substr(kAudOffset89, 4)), c.part);
    EXPECT_EQ(e.substr(kAudOffset93, 1), c.second);
  }
}

TEST_F(AuditTrailTest, EntryCarriesUserDetailDateAndTime) {
  struct Case {
    std::string user, detail, stored_user, stored_detail;
  };
  const std::string long_user(35, 'u');
  // The user is stored in upper case in 30 columns, the detail unchanged in 20; both are filled
  // with blanks or cut. The second case is too long for both fields: 35 letters become 30.
  const Case cases[] = {
      {"jsmith", "AO1", "JSMITH" + std::string(24, ' '), "AO1" + std::string(17, ' ')},
      {long_user, "a detail longer than twenty", std::string(30, 'U'), "a detail longer than"},
  };
  int32_t sequence = 41;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    // Made anew for each case, so the last line it holds belongs to this audit.
    host::TraceCapture trace;
    // The minute may change while the audit runs, so the clock is read on both sides and either
    // value is accepted.
    const std::string before = Format(Variant(Now()), "hhmm");
    ASSERT_TRUE(Audit("4R", c.user, c.detail));
    const std::string after = Format(Variant(Now()), "hhmm");
    const std::string e = Entry(++sequence);
    EXPECT_EQ(e.substr(34, 30), c.stored_user);
    EXPECT_EQ(e.substr(68, 20), c.stored_detail);
    Variant date;
    // Reads from the buffer that Entry has just filled, so it must come after that call.
    m().vb_io_getfield(Field::AUD_26_4, date);
    EXPECT_EQ(date, Variant(Today()));
    const std::string time = e.substr(30, 4);
    EXPECT_TRUE(time == before || time == after) << time;
    const std::vector<std::string> lines = trace.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AuditTrail Start"), lines.end());
    EXPECT_EQ(lines.back(), "AuditTrail Exit");
  }
}

TEST_F(AuditTrailTest, SequenceNumbersEntriesAndNeverLosesOneSilently) {
  struct Case {
    const char* name;
    const char* conf;        // CONF 378/6 before
    const char* audit_switch;
    bool conf_open;
    bool result;
    int32_t stored;          // the entry's number, 0 for none
    int32_t not_stored;      // a number that must stay free
    const char* conf_after;
    const char* logged;      // fragment of the error entry, "" for none
  };
  // With 141 in CONF the next number 142 is taken, so the entry becomes 143 and CONF follows to
  // 143. A switch that is off counts as success without an entry. From 4999 the numbers 5000 to
  // 5999 are tried, and the audit gives up although 6000 is free. Each refused audit leaves the
  // CONF number as it was and logs one error.
  const Case cases[] = {
      {"next number", "000041", "Y", true, true, 42, 0, "000042", ""},
      {"a taken number is skipped", "000141", "Y", true, true, 143, 0, "000143", ""},
      {"switch off in lower case", "000200", "n", true, true, 0, 201, "000200", ""},
      {"CONF not readable", "000300", "Y", false, false, 0, 301, "000300",
       "no entry for action \"4R\": CONF \"C00\" could not be read, status 3"},
      {"sequence at its end", "999999", "Y", true, false, 0, 0, "999999",
       "no entry for action \"4R\": the audit sequence has reached 999999"},
      {"1,000 taken numbers ahead", "004999", "Y", true, false, 0, 6000, "004999",
       "no entry for action \"4R\": 1000 numbers up to 005999 are taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetConf(c.conf, c.audit_switch);
    // Closed only after SetConf, which needs the file to write the case's values.
    if (!c.conf_open) m().vb_io_close(kCONF);
    // Capturing starts after the preparation, so only what the audit logs is counted.
    host::EventLogCapture log;
    EXPECT_EQ(Audit("4R"), c.result);
    // The file is opened again before the results are checked, because ConfSequence reads from it.
    if (!c.conf_open) StoreTest::Open(m(), kCONF);
    if (c.stored) {
      EXPECT_FALSE(Entry(c.stored).empty());
    }
    // Catches an entry written under the very number that would have been next, beside the
    // returned result.
    if (c.not_stored) {
      EXPECT_TRUE(Entry(c.not_stored).empty());
    }
    EXPECT_EQ(ConfSequence(), c.conf_after);
    const std::vector<host::EventEntry> entries = log.entries();
    if (*c.logged) {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].type, host::EventType::kError);
      EXPECT_EQ(entries[0].text, std::string("VestrolaNW error: AuditTrail_DoD5015: ") + c.logged);
    } else {
      EXPECT_TRUE(entries.empty());
    }
  }
}

TEST_F(AuditTrailTest, TwoThreadsAuditAtOnceWithoutGapsOrTwins) {
  constexpr int kPerThread = 20;
  auto worker = [&] {
    // Each thread has its own object (connection) and module copy.
    Layer object(Copy::kClass);
    int16_t handle = 0;
    object.vb_io_connect(0, handle);
    ASSERT_EQ(object.vb_io_erc(), 0);
    object.vb_io_setup(handle);
    PrepareModuleCopy(handle);
    for (int i = 0; i < kPerThread; ++i) EXPECT_TRUE(Audit("4R"));
    recfile::io_disconnect(0, handle);
  };
  // Both workers count on the same CONF record. Their 40 entries take 42 to 81, so they never meet
  // the taken 142 and any hole or double comes from the two threads.
  std::thread a(worker), b(worker);
  a.join();
  b.join();

  // Numbers from 142 on were there before.
  std::set<int> numbers;
  // The entries are read through the fixture's own object, after both threads have ended.
  Open(cls_, kAUD);
  // Starts from key 0, below every number used, and walks on until a read reports a status other
  // than 0.
  cls_.vb_io_setfield(Field::AUD_20_6, Variant(int32_t{0}));
  cls_.vb_io_start(kAUD, 0, 0, 1);
  for (cls_.vb_io_next(kAUD, 0); cls_.vb_io_erc() == 0; cls_.vb_io_next(kAUD, 0)) {
    int n = std::stoi(std::string(cls_.block(kAUD).Buffer + 20, 6));
    if (n < 142) {
      // insert answers false for a number already seen, which would be two entries with one
      // number.
      EXPECT_TRUE(numbers.insert(n).second) << n;
    }
  }
  // Comparing with the full range also finds gaps, which the check for doubles cannot.
  std::set<int> expected;
  for (int n = 42; n < 42 + 2 * kPerThread; ++n) expected.insert(n);
  EXPECT_EQ(numbers, expected);
  // 41 plus 40 entries: the stored sequence must end at 000081, the number of the last entry.
  EXPECT_EQ(ConfSequence(), Format(Variant(int32_t{41 + 2 * kPerThread}), "000000"));
}

}  // namespace
}  // namespace nw::recordfiles
