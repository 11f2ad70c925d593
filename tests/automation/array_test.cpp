/*
 * Exercises SafeArray bounds, element access and resizing, then the Variant that carries such
 * arrays. Dimensions are numbered from 1 and an element is named by one index per dimension; a
 * request outside those rules raises ComError. The cases go from ordinary bounds to the ends of
 * the 32-bit range, and each test builds its own arrays.
 */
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
  // RedimPreserve takes a new upper bound for the last dimension alone: 3 by 1 elements become 3
  // by 5, and the added ones start out Empty.
  a.RedimPreserve(4);
  EXPECT_EQ(a.ubound(2), 4);
  for (int c = 0; c <= 2; ++c) EXPECT_EQ(a.at({c, 0}), Variant(int16_t(c)));
  EXPECT_TRUE(a.at({2, 4}).isEmpty());
  a.RedimPreserve(0);
  EXPECT_EQ(a.at({1, 0}), Variant(int16_t(1)));
  EXPECT_THROW(a.at({1, 1}), ComError);
}

// Bounds at the ends of the Long range: the upper bound is read without overflow; a dimension
// a Long cannot bound, or elements that could never be held, are refused before anything is
// allocated.
TEST(SafeArray, BoundsAtTheEndsOfTheLongRange) {
  struct Case {
    std::vector<SafeArray::Bound> bounds;
    int32_t error;  // 0: made, with its last dimension's upper bound = ubound
    int32_t ubound;
  };
  const Case cases[] = {
      {{{INT32_MAX, 1}}, 0, INT32_MAX},
      {{{INT32_MAX, 0}}, 0, INT32_MAX - 1},
      {{{0, 0}, {INT32_MAX, 1}}, 0, INT32_MAX},
      {{{0, 0}, {1, INT32_MAX}}, 0, INT32_MAX},
      {{{INT32_MIN, 1}}, 0, INT32_MIN},
      {{{INT32_MIN, 0}}, kErrSubscriptRange, 0},  // its upper bound would lie below the range
      {{{INT32_MAX, 2}}, kErrSubscriptRange, 0},
      {{{0, 0}, {INT32_MAX, 2}}, kErrSubscriptRange, 0},
      {{{0, -1}}, kErrSubscriptRange, 0},
      {{{0, INT32_MAX}, {0, INT32_MAX}, {0, INT32_MAX}}, kErrOutOfMemory, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bounds.back().lbound) + " count " +
                 ::testing::PrintToString(c.bounds.back().count));
    try {
      SafeArray a(c.bounds);
      // Reached only when construction succeeds, so a row that expects an error fails here if none
      // is raised.
      EXPECT_EQ(c.error, 0);
      EXPECT_EQ(a.ubound(a.dims()), c.ubound);
      // A zero count in one dimension makes the whole array empty, so INT32_MAX in the other needs
      // no storage.
      EXPECT_LE(a.size(), 1u);
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), c.error);
    }
  }
  struct Range {
    int32_t lb, ub;
  };
  // These ranges would count 2^32, 2^31 + 1 and -1 elements, none of which is a valid Long count.
  for (const Range r : {Range{INT32_MIN, INT32_MAX}, Range{-1, INT32_MAX}, Range{0, -2}}) {
    try {
      SafeArray::Vector(r.lb, r.ub);
      ADD_FAILURE() << r.lb << " to " << r.ub;
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), kErrSubscriptRange);
    }
  }
  // The first dimension is empty, so the second can grow hugely without storing anything. From -5
  // to INT32_MAX is INT32_MAX + 6 elements; that refusal must leave the old bound in place.
  SafeArray grown = SafeArray::Matrix(0, -1, -5, -5);
  EXPECT_THROW(grown.RedimPreserve(INT32_MAX), ComError);  // more than a Long counts
  EXPECT_EQ(grown.ubound(2), -5);
  grown.RedimPreserve(INT32_MAX - 10);
  EXPECT_EQ(grown.ubound(2), INT32_MAX - 10);
}

TEST(Variant, KeepsItsTagAndCopiesArraysByValue) {
  EXPECT_EQ(Variant(int16_t{1}).type(), VarType::kInteger);
  EXPECT_EQ(Variant(int32_t{1}).type(), VarType::kLong);
  // Equality compares the tag as well as the value.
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
