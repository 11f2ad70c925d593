/*
 * Checks the caption arrays that GetPrompt fills for file, document, box and space records:
 * captions read from a configuration row, the built-in ones used without such a row, and the two
 * ways a call fails here. Each test calls through Prompt, and the first two walk a table of cases,
 * reading chosen slots as text with At. A case pins the upper bound and a few telling slots, not
 * the whole array.
 */
#include <gtest/gtest.h>

#include "data_access/lookup_fixture.h"
#include "platform/host/trace.h"

namespace nw {
namespace {

namespace s = tools::sample;

class Prompts : public test::LookupTest {
 protected:
  // The result starts as a marker text, so a call that fails without touching its output can be
  // told from one that stored an array.
  Variant Prompt(const std::string& type, std::string_view prefix, Variant* error = nullptr) {
    Variant prompts("unchanged");
    bus().GetPrompt(type, std::string(prefix), conn(), prompts, error);
    return prompts;
  }
  // Keeps an Empty element apart from a zero-length caption: in a file array slot 4 reads "" while
  // slot 38 reads "<empty>".
  static std::string At(const Variant& prompts, int32_t i) {
    const Variant& v = prompts.array().at({i});
    return v.isEmpty() ? "<empty>" : CStr(v);
  }
};

TEST_P(Prompts, SlotsOfTheConfigurationRow) {
  // A caption that fills the last slot of the fourth part.
  Native("UPDATE ABC_conf SET conf_part4 = substr(conf_part4, 1, 230) || 'Caption of twenty ch' WHERE conf_key = 'C05'");
  struct Case {
    const char* type;
    std::string_view prefix;
    int32_t last;  // the array's upper bound; that element stays Empty
    std::vector<std::pair<int32_t, const char*>> slots;
  };
  // The types carry blanks and mixed case on purpose. For DOC the captions end at slot 49, slot 50
  // is a zero-length text and only 51 is Empty.
  const Case cases[] = {
      {" file ", s::kMainTablePrefix, 38, {{0, "File Folder No"}, {4, ""}, {7, "Description"}, {37, "File field 38"}}},
      // The fourth part is read whole; the row holds no more than 50 slots.
      {"DOC", s::kMainTablePrefix, 51, {{0, "File/Part No"}, {48, "Doc field 49"}, {49, "Caption of twenty ch"}, {50, ""}}},
      {"Box", s::kMainTablePrefix, 28, {{0, "Box Number"}, {19, "Barcode"}, {27, "Box field 28"}}},
      {"space", s::kMainTablePrefix, 13, {{0, "Space Number"}, {12, "Space Left"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Variant error;
    Variant prompts = Prompt(c.type, c.prefix, &error);
    EXPECT_TRUE(error.isEmpty()) << CStr(error);
    ASSERT_TRUE(prompts.isArray());
    EXPECT_EQ(prompts.array().lbound(), 0);
    // Fatal, because the slot reads below index up to this bound; a mismatch also ends the test
    // before the remaining cases.
    ASSERT_EQ(prompts.array().ubound(), c.last);
    for (const auto& [i, caption] : c.slots) EXPECT_EQ(At(prompts, i), caption) << i;
    EXPECT_EQ(At(prompts, c.last), "<empty>");
  }
}

TEST_P(Prompts, BuiltInCaptionsForAnyLetterCase) {
  // No conf rows in this database, and none in the shared table.
  Native("DELETE FROM std_conf WHERE conf_key IN ('C06', 'C07')");
  struct Case {
    const char* type;
    int32_t last;
    std::vector<std::pair<int32_t, const char*>> slots;
  };
  // Blanks inside a caption count: "Abstract  " is compared with its two trailing blanks.
  const Case cases[] = {
      {"File", 38, {{0, "File Folder No"}, {4, ""}, {25, "Series"}, {26, "<empty>"}, {37, "User Box No."}}},
      {" FILE ", 38, {{0, "File Folder No"}, {31, "Related Files"}}},
      {"doc", 51, {{7, "Abstract  "}, {8, "          "}, {32, "<empty>"}, {40, "Other Addressees"}}},
      {"BOX", 28, {{0, "User Box No"}, {19, "Barcode No"}, {20, "<empty>"}}},
      {" Space", 13, {{0, "Space No"}, {12, "Space Left"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Variant error;
    Variant prompts = Prompt(c.type, str(s::kEmptyPrefix) + "_", &error);
    EXPECT_TRUE(error.isEmpty()) << CStr(error);
    ASSERT_TRUE(prompts.isArray());
    ASSERT_EQ(prompts.array().ubound(), c.last);
    for (const auto& [i, caption] : c.slots) EXPECT_EQ(At(prompts, i), caption) << i;
    EXPECT_EQ(At(prompts, c.last), "<empty>");
  }
}

TEST_P(Prompts, AnUnknownTypeFailsAndLeavesTheArray) {
  host::TraceCapture trace;
  Variant error;
  EXPECT_EQ(Prompt("FOLDER", s::kMainTablePrefix, &error), Variant("unchanged"));
  EXPECT_NE(CStr(error).find(" GetPrompt:"), std::string::npos) << CStr(error);
  EXPECT_TRUE(trace.contains("Prompt: FOLDER, database: ABC_, SQL : select    "));
  // Cleared so that the last check sees only what the second call reports. FILE is a known type,
  // which leaves the prefix as the cause.
  error = Variant();
  Prompt("FILE", "AB;C_", &error);
  EXPECT_NE(CStr(error).find(" GetPrompt:Invalid database prefix"), std::string::npos) << CStr(error);
}

// No expectation above depends on the engine, so both must give identical captions.
INSTANTIATE_TEST_SUITE_P(BothEngines, Prompts, ::testing::Values('S', 'O'), test::EngineName);

}  // namespace
}  // namespace nw
