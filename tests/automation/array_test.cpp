#include <gtest/gtest.h>

#include "calvexinary/error.h"
#include "calvexinary/variant.h"

namespace nw {
namespace {

TEST(SafeArray, BoundsPerDimension) {
  SafeArray a = SafeArray::Matrix(1, 3, 0, 1);
  EXPECT_EQ(a.dims(), 2);
  EXPECT_EQ(a.lbound(1), 1);
  EXPECT_EQ(a.ubound(1), 3);
  EXPECT_EQ(a.lbound(2), 0);
  EXPECT_EQ(a.ubound(2), 1);
  a.at({3, 1}) = Variant("x");
  EXPECT_EQ(a.at({3, 1}).str(), "x");
  EXPECT_THROW(a.at({0, 0}), ComError);
  EXPECT_THROW(a.at({1}), ComError);
  EXPECT_THROW(a.ubound(3), ComError);
}

TEST(SafeArray, RedimPreserveKeepsContentsOfEveryColumn) {
  SafeArray a = SafeArray::Matrix(0, 2, 0, 0);
  for (int c = 0; c <= 2; ++c) a.at({c, 0}) = Variant(int16_t(c));
  a.RedimPreserve(4);
  EXPECT_EQ(a.ubound(2), 4);
  for (int c = 0; c <= 2; ++c) EXPECT_EQ(a.at({c, 0}), Variant(int16_t(c)));
  EXPECT_TRUE(a.at({2, 4}).isEmpty());
  a.RedimPreserve(0);
  EXPECT_EQ(a.at({1, 0}), Variant(int16_t(1)));
  EXPECT_THROW(a.at({1, 1}), ComError);
}

TEST(Variant, KeepsItsTagAndCopiesArraysByValue) {
  EXPECT_EQ(Variant(int16_t{1}).type(), VarType::kInteger);
  EXPECT_EQ(Variant(int32_t{1}).type(), VarType::kLong);
  EXPECT_NE(Variant(int16_t{1}), Variant(int32_t{1}));
  EXPECT_EQ(Variant("a").type(), VarType::kString);
  EXPECT_EQ(Variant::Missing().typeName(), "Error");
  Variant a(SafeArray::Vector(0, 1));
  Variant b = a;
  b.array().at({0}) = Variant("changed");
  EXPECT_TRUE(a.array().at({0}).isEmpty());
  EXPECT_THROW(Variant("x").integer(), ComError);
}

}  // namespace
}  // namespace nw
