/*
 * Prepares a sample registry for action tests and reads back what a completed action left in its
 * record files. Setup edits the registry's folder directly: fixture records, the relay port in the
 * ini file and one byte of a CONF record. Complete then makes the call under test through the
 * registry's bus and connection, and Dates checks the FACT records. Each helper opens its own FCB
 * and closes it before returning, except FactLock, which keeps one open for its lifetime.
 */
#include "attachments/action_fixture.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "automation/convert.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/fixture.h"
#include "platform/recfile/io.h"
#include "record_files/binary_date.h"
#include "tools/sample_record_files.h"

namespace nw::test {

namespace {

constexpr int kNoticeFlagOffset = 384;
constexpr int kActivatedOffset = 143;
constexpr int kDueOffset = 24;
constexpr int16_t kLockNoWait = 2;

// The four added blanks pad a short code to the name field. A failed open is only reported, since
// ASSERT_ cannot be used in a function that returns a value, and the FCB is returned regardless.
recfile::FCB OpenFile(const std::string& root, std::string_view dir, std::string_view prefix, const char* code) {
  recfile::FCB fcb;
  std::memset(&fcb, 0, sizeof fcb);
  std::memcpy(fcb.Name, (std::string(code) + "    ").data(), recfile::kNameSize);
  EXPECT_EQ(recfile::OpenAt(recfile::Location{root, std::string(dir), std::string(prefix)}, fcb), 0) << code;
  return fcb;
}

std::string DateAt(const recfile::FCB& fcb, int offset) {
  Variant d = recordfiles::BinaryToDate(std::string_view(fcb.Buffer + offset, 4));
  return d.isString() ? "" : Format(d, "yyyy-mm-dd");
}

}  // namespace

void PrintTo(const ActionDates& d, std::ostream* os) { *os << "{" << d.activated << ", " << d.due << "}"; }

ActionRegistry::ActionRegistry(char engine) : reg_(engine, kDatabasePassword) {}

void ActionRegistry::Load(const std::string& text) {
  recfile::FixtureResult r = recfile::LoadFixture(reg_.dir(), tools::ExpandCalendars(text));
  ASSERT_TRUE(r.ok) << r.error;
}

void ActionRegistry::SetRelayPort(int port) {
  const std::string path = reg_.dir() + "/setupNW.ini";
  std::stringstream in;
  in << std::ifstream(path).rdbuf();
  std::string text = in.str();
  const std::string key = "SmtpPort=";
  const size_t at = text.find(key);
  ASSERT_NE(at, std::string::npos);
  // Only the digits are replaced, so the rest of the line stays. With the number at the very end
  // of the text this is npos, and replace cuts the oversized count to what is left.
  const size_t digits = text.find_first_not_of("0123456789", at + key.size());
  text.replace(at + key.size(), digits - at - key.size(), std::to_string(port));
  std::ofstream(path, std::ios::trunc) << text;
}

void ActionRegistry::SetNoticeFlag(std::string_view dir, std::string_view prefix, char flag) {
  recfile::FCB fcb = OpenFile(reg_.dir(), dir, prefix, "CONF");
  std::memset(fcb.Buffer, ' ', recfile::kBufferSize);
  std::memcpy(fcb.Buffer, "C00", 3);
  // The read fills the buffer with the stored record, so the rewrite changes only the flag byte.
  ASSERT_EQ(recfile::io_read(fcb, 0, 0), 0);
  fcb.Buffer[kNoticeFlagOffset] = flag;
  ASSERT_EQ(recfile::io_rewrite(fcb), 0);
  recfile::io_close(fcb);
}

ActionDates ActionRegistry::Dates(std::string_view dir, std::string_view prefix, int32_t bookmark) {
  recfile::FCB fcb = OpenFile(reg_.dir(), dir, prefix, "FACT");
  // Differs from the empty dates of a waiting action, so a failed read cannot pass for one.
  ActionDates dates{"(no record)", ""};
  if (recfile::io_readrec(fcb, bookmark, 0) == 0)
    dates = {DateAt(fcb, kActivatedOffset), DateAt(fcb, kDueOffset)};
  recfile::io_close(fcb);
  return dates;
}

bool ActionRegistry::Complete(std::string_view prefix, std::string_view bookmark, std::string_view date,
                              std::string* error) {
  Variant text;
  bool ok = bus().UpdateActionRecord(std::string(prefix), std::string(bookmark), std::string(date), "1.0", conn(),
                                     &text);
  if (error) *error = text.isString() ? text.str() : "";
  return ok;
}

FactLock::FactLock(const std::string& root, std::string_view dir, std::string_view prefix, int32_t bookmark)
    : fcb_(OpenFile(root, dir, prefix, "FACT")) {
  // Reading by bookmark first puts the record's own key in the buffer, which the locking read then
  // looks up.
  EXPECT_EQ(recfile::io_readrec(fcb_, bookmark, 0), 0);
  EXPECT_EQ(recfile::io_read(fcb_, 0, kLockNoWait), 0);
}

FactLock::~FactLock() { recfile::io_close(fcb_); }

}  // namespace nw::test
