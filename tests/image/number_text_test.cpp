// The reports' numbers, written without printf, held against printf itself.
#include "image/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace korvanel::image {
namespace {

std::string Printf(const char* format, double value) {
  char text[400];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

TEST(NumberTextTest, TwoDecimalsAreWhatPrintfWrites) {
  // Ties that are exact in binary go to the even hundredth; decimal "ties" that are not
  // exact in binary go the way their binary value lies; and the far ends of the doubles.
  const double edges[] = {0.0,
                          -0.0,
                          0.005,
                          0.015,
                          0.125,
                          0.375,
                          1.005,
                          2.675,
                          0.995,
                          9.995,
                          99.995,
                          1.125,
                          -1.125,
                          0.625,
                          4.0,
                          7.5,
                          1e-320,
                          DBL_MIN,
                          DBL_TRUE_MIN,
                          1e15,
                          4503599627370495.5,
                          4503599627370496.0,
                          9007199254740993.0,
                          1e22,
                          1e300,
                          DBL_MAX,
                          -DBL_MAX,
                          123456.785,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (const double value : edges) EXPECT_EQ(FixedTwo(value), Printf("%.2f", value)) << value;
  // Scores as the guess gives them (bits a byte, 0 to 16) and any double at all.
  std::mt19937_64 random(26);
  std::uniform_real_distribution<double> score(0.0, 16.0);
  for (int i = 0; i < 20000; ++i) {
    const double value = score(random);
    ASSERT_EQ(FixedTwo(value), Printf("%.2f", value)) << value;
    const double any = std::bit_cast<double>(random());
    ASSERT_EQ(FixedTwo(any), Printf("%.2f", any)) << any;
    // Hundredths and their halves, where the rounding is decided.
    const double near = static_cast<double>(random() % 200000) / 200.0;
    ASSERT_EQ(FixedTwo(near), Printf("%.2f", near)) << near;
  }
}

TEST(NumberTextTest, HexDigitsArePaddedAndInEitherCase) {
  struct Case {
    std::uint32_t value;
    int digits;
    bool upper;
    std::string text;
  };
  const Case cases[] = {{0, 4, true, "0000"},        {0x1A, 4, true, "001A"},
                        {0xFD, 2, true, "FD"},       {0x7, 2, true, "07"},
                        {0xBEEF, 4, false, "beef"},  {0x1F, 4, false, "001f"},
                        {0x12345, 4, true, "12345"}, {0xFFFFFFFF, 1, true, "FFFFFFFF"}};
  for (const Case& c : cases) EXPECT_EQ(HexDigits(c.value, c.digits, c.upper), c.text);
}

}  // namespace
}  // namespace korvanel::image
