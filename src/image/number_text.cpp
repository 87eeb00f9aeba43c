/*
 * Turns numbers into text by integer arithmetic alone. FixedTwo splits a double's bits into sign,
 * mantissa and exponent, then takes one of two paths: a value from 2^52 up is whole and is built
 * in base 10^9 by repeated doubling, while a smaller one becomes a count of hundredths through a
 * single 64-bit shift. No state is kept between calls.
 */
#include "image/number_text.hpp"

#include <cmath>
#include <cstring>
#include <vector>

namespace korvanel::image {

std::string HexDigits(std::uint32_t value, int digits, bool upper_case) {
  const char* const symbols = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  // The test comes last so that 0 still gives one digit.
  do {
    text.insert(text.begin(), symbols[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits)
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

namespace {

// A whole number of any size, in base 10^9, least significant part first.
using Decimal = std::vector<std::uint32_t>;
constexpr std::uint32_t kPart = 1000000000;

// The carry is 0 or 1, so the number grows by at most one part: {999999999} becomes {999999998,
// 1}.
void Double(Decimal& number) {
  std::uint32_t carry = 0;
  for (std::uint32_t& part : number) {
    const std::uint64_t twice = std::uint64_t{part} * 2 + carry;
    part = static_cast<std::uint32_t>(twice % kPart);
    carry = static_cast<std::uint32_t>(twice / kPart);
  }
  if (carry != 0) number.push_back(carry);
}

// Parts below the top one need their leading zeros: {5, 1} gives "1000000005". The number must not
// be empty.
std::string Digits(const Decimal& number) {
  std::string text = std::to_string(number.back());
  for (std::size_t i = number.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(number[i]);
    text += std::string(9 - part.size(), '0') + part;
  }
  return text;
}

}  // namespace

std::string FixedTwo(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // Read from the bit, as a comparison with 0 would lose the sign of -0.0.
  const std::string sign = bits >> 63 ? "-" : "";
  if (std::isnan(value)) return sign + "nan";
  if (std::isinf(value)) return sign + "inf";
  // value = mantissa * 2^exponent exactly.
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  // Subnormals keep this exponent and have no implicit leading bit.
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  if (exponent >= 0) {  // a whole number, from 2^52 up
    Decimal whole{static_cast<std::uint32_t>(mantissa % kPart),
                  static_cast<std::uint32_t>(mantissa / kPart % kPart),
                  static_cast<std::uint32_t>(mantissa / kPart / kPart)};
    while (whole.size() > 1 && whole.back() == 0) whole.pop_back();
    for (int i = 0; i < exponent; ++i) Double(whole);
    return sign + Digits(whole) + ".00";
  }
  // Hundredths: mantissa * 100 / 2^-exponent, rounded to the nearest, a tie to the even.
  // mantissa * 100 < 2^60; from a shift of 62 on, the quotient is 0 and the rest under half.
  const std::uint64_t scaled = mantissa * 100;
  const int shift = -exponent;
  std::uint64_t hundredths = 0;
  if (shift < 62) {
    hundredths = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    // 0.125 is 12.5 hundredths and stays 12; 0.375 is 37.5 and becomes 38.
    if (rest > half || (rest == half && (hundredths & 1) != 0)) ++hundredths;
  }
  const std::string cents = std::to_string(hundredths % 100);
  return sign + std::to_string(hundredths / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

}  // namespace korvanel::image
