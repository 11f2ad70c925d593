// How nwcall shows an array whose dimension ends at the largest Long: the walk over the
// dimension stops at its upper bound instead of stepping past it.
#include "tools/render.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace nw::tools {
namespace {

using json = nlohmann::ordered_json;

constexpr int32_t kTop = std::numeric_limits<int32_t>::max();

TEST(Render, ArraysEndingAtTheLargestLong) {
  SafeArray list = SafeArray::Vector(kTop - 1, kTop);
  list.at({kTop}) = Variant(std::string("last"));
  const Variant v(std::move(list));
  EXPECT_EQ(ToReadable(v), "Array(2147483646 To 2147483647)\n  [2147483646] Empty\n  [2147483647] last\n");
  EXPECT_EQ(ToJson(v)["items"], (json::array({{{"type", "Empty"}}, {{"type", "String"}, {"value", "last"}}})));

  SafeArray grid = SafeArray::Matrix(kTop, kTop, kTop - 1, kTop);
  grid.at({kTop, kTop}) = Variant(int16_t{7});
  const Variant g(std::move(grid));
  const std::string shown = ToReadable(g);
  EXPECT_EQ(shown.substr(0, shown.find('\n')), "Array(2147483647 To 2147483647, 2147483646 To 2147483647)");
  EXPECT_NE(shown.find("2147483647 | Empty      | 7"), std::string::npos) << shown;
  const json row = json::array({{{"type", "Empty"}}, {{"type", "Integer"}, {"value", 7}}});
  EXPECT_EQ(ToJson(g)["items"], json::array({row}));
}

// A text shows control characters as the JSON form writes them, so a value with a line end
// or a tab is read as one value on the terminal; other characters are as they are.
TEST(Render, TextsShowControlCharactersAsJsonDoes) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"two\nlines", R"(two\nlines)"},
      {"cr\rlf\ntab\t", R"(cr\rlf\ntab\t)"},
      {std::string("nul\0pad", 7), R"(nul\u0000pad)"},
      {"esc\x1B[2J", R"(esc\u001b[2J)"},
      {"C:\\dir \"q\" caf\xE9", "C:\\dir \"q\" caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const Variant v(c.text);
    EXPECT_EQ(ToReadable(v), "String \"" + c.shown + "\"");
    SafeArray list = SafeArray::Vector(0, 0);
    list.at({0}) = v;
    EXPECT_EQ(ToReadable(Variant(std::move(list))), "Array(0 To 0)\n  [0] " + c.shown + "\n");
    // The JSON form of the same text escapes the same control characters.
    const std::string json_text = ToJson(v)["value"].dump();
    for (const char* escape : {"\\n", "\\r", "\\t", "\\u0000", "\\u001b"}) {
      EXPECT_EQ(c.shown.find(escape) != std::string::npos, json_text.find(escape) != std::string::npos) << escape;
    }
  }
}

}  // namespace
}  // namespace nw::tools
