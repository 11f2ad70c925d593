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

}  // namespace
}  // namespace nw::tools
