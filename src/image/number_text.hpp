// Numbers as the reports write them, without the printf family (which would bring its whole
// formatter, floating point included, into the web page's module).
#pragma once

#include <cstdint>
#include <string>

namespace korvanel::image {

// `value` in hexadecimal, zero-padded to at least `digits` digits: HexDigits(0x1a, 4) "001A".
std::string HexDigits(std::uint32_t value, int digits, bool upper_case = true);

// `value` with two decimals, as printf's "%.2f" writes it: the exact binary value rounded to
// the nearest hundredth, a tie to the even one ("inf", "nan" and signs as printf writes them).
std::string FixedTwo(double value);

}  // namespace korvanel::image
