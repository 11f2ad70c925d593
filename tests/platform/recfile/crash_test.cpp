// A writer killed in the middle of adds leaves every committed record whole and no partial one.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "platform/recfile/admin.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "platform/recfile/test_store.h"

namespace nw::recfile {
namespace {

using testing::MakeFcb;
using testing::TempRoot;

// Forks a child that adds numbered records to a new store without end and sends each number down a
// pipe once its add has returned. The parent kills it after sixty, drains the pipe for the last
// number sent, then checks the database and walks the records. Since a record can be rebuilt from
// its sequence alone, the parent needs no other copy to compare with.
constexpr int kRecLen = 94;  // AUD

// Record n: sequence at 20/6 and every other byte derived from n, so a torn record shows.
std::string RecordFor(int n) {
  std::string rec(kRecLen, ' ');
  char seq[7];
  std::snprintf(seq, sizeof seq, "%06d", n);
  // For n = 1 byte 0 is 'B' and byte 25 wraps round to 'A'. The sequence is copied in afterwards,
  // as this loop fills its six bytes too.
  for (int i = 0; i < kRecLen; ++i) rec[i] = static_cast<char>('A' + (n + i) % 26);
  std::memcpy(rec.data() + 20, seq, 6);
  return rec;
}

TEST(CrashTest, KilledWriterLeavesOnlyWholeRecords) {
  TempRoot root;
  Location loc{root.path(), "", "abc"};
  ASSERT_EQ(CreateFile(loc, "AUD", 0), kOk);
  int acks[2];
  ASSERT_EQ(::pipe(acks), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(acks[0]);
    FCB f = MakeFcb("AUD");
    if (OpenAt(loc, f) != kOk) ::_exit(1);
    for (int n = 1;; ++n) {
      std::string rec = RecordFor(n);
      std::memcpy(f.Buffer, rec.data(), rec.size());
      if (io_add(f) != kOk) ::_exit(2);
      // Sent only after the add succeeded, so a number in the pipe stands for an acknowledged
      // record.
      if (::write(acks[1], &n, sizeof n) != sizeof n) ::_exit(3);
    }
  }
  ::close(acks[1]);
  int acked = 0;
  while (acked < 60) {
    ASSERT_EQ(::read(acks[0], &acked, sizeof acked), static_cast<ssize_t>(sizeof acked));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
  int n = 0;
  while (::read(acks[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) acked = n;
  ::close(acks[0]);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((root.path() + "/abc.zdb").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);

  FCB f = MakeFcb("AUD");
  ASSERT_EQ(OpenAt(loc, f), kOk);
  std::memset(f.Buffer, ' ', kBufferSize);
  std::memcpy(f.Buffer + 20, "000000", 6);
  ASSERT_EQ(io_start(f, 0, 0, 1), kOk);
  std::set<int> found;
  while (io_next(f, 0) == kOk) {
    int seq = std::atoi(std::string(f.Buffer + 20, 6).c_str());
    EXPECT_EQ(std::string(f.Buffer, kRecLen), RecordFor(seq)) << "record " << seq << " is torn";
    found.insert(seq);
  }
  io_endstart(f);
  io_close(f);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(*found.begin(), 1);
  // The set is sorted and starts at 1, so its size equals its largest member only without gaps: 1,
  // 2, 4 would give 3 against 4.
  EXPECT_EQ(static_cast<int>(found.size()), *found.rbegin()) << "no gaps";
  EXPECT_GE(*found.rbegin(), acked) << "an acknowledged add was lost";
  // The kill may land between an add and its report, which leaves one record more than was
  // acknowledged.
  EXPECT_LE(*found.rbegin(), acked + 1);
}

}  // namespace
}  // namespace nw::recfile
