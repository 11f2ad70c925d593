// The record sort as the first-page methods use it.
#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sort/sort.h"

namespace nw::sort {
namespace {

// Reads the calling thread's sort until sort_return gives 0, which ends the loop without adding a
// record. The buffer is wider than the records sorted here, so only the first len bytes are kept;
// len has to equal the length given to sort_begin.
std::vector<std::string> Drain(size_t len) {
  std::vector<std::string> out;
  std::string buf(208, ' ');
  while (sort_return(buf) != 0) out.push_back(buf.substr(0, len));
  return out;
}

TEST(SortTest, OrdersWholeRecordsAscendingOrDescending) {
  struct Case {
    int16_t order;
    std::vector<std::string> expected;
  };
  // "AA" and "BB" appear twice with different digits, so their order is settled only if the
  // comparison runs on past the letters: "AA  00000003" comes before "AA  00000009". The blank key
  // comes first ascending, as a blank is below any letter.
  const std::vector<std::string> input = {"BB  00000002", "AA  00000009", "    00000005",
                                          "BB  00000001", "AA  00000003"};
  const Case cases[] = {
      {0, {"    00000005", "AA  00000003", "AA  00000009", "BB  00000001", "BB  00000002"}},
      {-1, {"    00000005", "AA  00000003", "AA  00000009", "BB  00000001", "BB  00000002"}},
      {1, {"BB  00000002", "BB  00000001", "AA  00000009", "AA  00000003", "    00000005"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    ASSERT_EQ(sort_begin(12, c.order), 0);
    // Each record is longer than the 12 bytes the sort was opened with and is still accepted; a
    // record that is too short is refused with 3, as RefusalsAndTheEnd checks.
    for (const std::string& r : input) ASSERT_EQ(sort_release(r + "tail beyond the length"), 0);
    EXPECT_EQ(Drain(12), c.expected);
    EXPECT_EQ(sort_end(), 0);
  }
}

// Records equal over the sort's length are indistinguishable, so what can go wrong with them
// is losing copies; beside that, bytes compare unsigned (Windows-1252 letters above 0x7F
// sort after ASCII) and a NUL byte is a byte like any other, not the end of the record.
TEST(SortTest, KeepsEveryCopyAndComparesEveryByteUnsigned) {
  // The explicit length 3 keeps the bytes after the NUL, where a plain literal would end at "A".
  // The literal is split so that the digit is not read as part of the octal escape.
  const std::string nul_low("A\0" "1", 3), nul_high("A\0" "2", 3);
  const std::vector<std::string> input = {"B1 ", "\xE9" "1 ", "B1 ", nul_high, "A1 ", "B1 ", nul_low, "\x7F" "1 "};
  const std::vector<std::string> ascending = {nul_low, nul_high, "A1 ", "B1 ", "B1 ", "B1 ", "\x7F" "1 ", "\xE9" "1 "};
  for (int16_t order : {0, 1}) {
    SCOPED_TRACE(order);
    ASSERT_EQ(sort_begin(3, order), 0);
    for (const std::string& r : input) ASSERT_EQ(sort_release(r), 0);
    std::vector<std::string> expected = ascending;
    // Equal records cannot be told apart, so the plain reverse of the ascending list is the exact
    // descending result.
    if (order == 1) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Drain(3), expected);
    sort_end();
  }
}

TEST(SortTest, RefusalsAndTheEnd) {
  EXPECT_EQ(sort_begin(0, 0), 1) << "a selector outside the table gives length 0";
  EXPECT_EQ(sort_release("00000001"), 1) << "no sort to take it";
  std::string buf(16, ' ');
  EXPECT_EQ(sort_return(buf), 0);
  EXPECT_EQ(sort_begin(4097, 0), 1);

  ASSERT_EQ(sort_begin(16, 0), 0);
  // Five bytes where 16 are needed: the record is refused and not stored, since the reads below
  // find only the KEY record before the end.
  EXPECT_EQ(sort_release("short"), 3);
  ASSERT_EQ(sort_release("KEY     00000001"), 0);
  std::string small;
  ASSERT_EQ(sort_return(small), 1);
  EXPECT_EQ(small, "KEY     00000001") << "a short buffer grows";
  EXPECT_EQ(sort_release("KEY     00000002"), 1) << "no releases once reading began";
  EXPECT_EQ(sort_return(small), 0);
  EXPECT_EQ(sort_end(), 0);
  EXPECT_EQ(sort_end(), 0) << "harmless when none is open";
  // This sort is ended with its one record unread, to show that sort_end discards what is left.
  ASSERT_EQ(sort_begin(8, 0), 0);
  ASSERT_EQ(sort_release("00000001"), 0);
  sort_end();
  EXPECT_EQ(sort_return(buf), 0) << "nothing comes back after the end";
}

TEST(SortTest, EachThreadHasItsOwnSort) {
  ASSERT_EQ(sort_begin(8, 0), 0);
  ASSERT_EQ(sort_release("00000002"), 0);
  // The first thread's sort is open with a record waiting, yet this thread finds nothing to read
  // and can open, fill and end a sort of its own.
  std::thread other([] {
    std::string buf(8, ' ');
    EXPECT_EQ(sort_return(buf), 0);
    EXPECT_EQ(sort_begin(8, 0), 0);
    EXPECT_EQ(sort_release("00000009"), 0);
    sort_end();
  });
  other.join();
  EXPECT_EQ(Drain(8), (std::vector<std::string>{"00000002"}));
  sort_end();
}

}  // namespace
}  // namespace nw::sort
