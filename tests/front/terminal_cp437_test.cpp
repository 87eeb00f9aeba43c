// Code page 437 and Unicode, both ways.
#include <gtest/gtest.h>

#include "front/core/cp437.hpp"

namespace korvanel::front {
namespace {

TEST(Cp437Test, EveryCodeHasOneCharacterAndBack) {
  for (int code = 0x01; code < 0xFF; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // the euro sign is not on the PC
}

}  // namespace
}  // namespace korvanel::front
