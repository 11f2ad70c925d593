// Caller numbers that become zero-filled keys: whole numbers that fit, or a clear refusal.
#include <gtest/gtest.h>

#include "attachments/digit_key.h"
#include "calvexinary/error.h"

namespace nw {
namespace {

// The width belongs to each case: "  12 " at 4 digits loses its spaces and becomes "0012", while
// "99999999" already fills its 8 and passes unchanged.
TEST(DigitKey, WholeNumbersThatFitAreZeroFilled) {
  struct Case {
    Variant value;
    int digits;
    const char* key;
  } cases[] = {
      {Variant("1234"), 8, "00001234"},
      {Variant("  12 "), 4, "0012"},
      {Variant("00001234"), 8, "00001234"},
      {Variant("99999999"), 8, "99999999"},
      {Variant("0"), 6, "000000"},
      {Variant(int16_t{7}), 4, "0007"},
      {Variant(int32_t{123456}), 6, "123456"},
      {Variant(3.0), 4, "0003"},
  };
  for (const auto& c : cases) EXPECT_EQ(DigitKey(c.value, c.digits, "atts_no"), c.key) << c.key;
}

// Length counts, not value: "000012345" is refused at 8 digits although 12345 would fit. Empty,
// null and boolean variants are refused too, not read as 0 or 1.
TEST(DigitKey, AnythingElseIsRefusedWithItsName) {
  const Variant refused[] = {
      Variant("123456789"), Variant("000012345"), Variant(""),   Variant("   "),  Variant("12a"),
      Variant("-1"),        Variant("+1"),        Variant("1.5"), Variant("1e3"), Variant("1 2"),
      Variant("\t12"),      Variant("１２"),      Variant(-3.0), Variant(2.5),   Variant(int32_t{123456789}),
      Variant(),            Variant::Null(),      Variant(true),
  };
  for (const auto& v : refused) {
    try {
      DigitKey(v, 8, "vers_docintno");
      // Reached only when DigitKey returns; ADD_FAILURE records the failure without leaving the
      // test, so the remaining values are still tried.
      ADD_FAILURE() << "accepted a " << v.typeName();
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), kErrInvalidProcCall);
      EXPECT_EQ(e.description(), "vers_docintno must be a whole number of at most 8 digits");
    }
  }
}

}  // namespace
}  // namespace nw
