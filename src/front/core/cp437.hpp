// Code page 437, the PC's character set, and Unicode: each byte as the PC's font draws it
// (the control codes have pictures too), the way back for what a terminal types, and UTF-8
// for what is written to a terminal, a file or a page.
#pragma once

#include <cstdint>
#include <string>

namespace korvanel::front {

// The Unicode character of each code page 437 byte, as the PC's font draws it.
char32_t Cp437ToUnicode(std::uint8_t code);
// The code page 437 byte for a Unicode character; -1 when the PC has none.
int UnicodeToCp437(char32_t c);
void AppendUtf8(std::string& out, char32_t c);

}  // namespace korvanel::front
