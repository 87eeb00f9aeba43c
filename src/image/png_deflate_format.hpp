// The numbers of the deflate format that its reader and its writer share: how match lengths
// and distances become codes with extra bits, and the order code lengths are sent in.
#pragma once

#include <array>
#include <cstdint>

namespace korvanel::image::deflate {

inline constexpr int kMaxCodeBits = 15;       // the longest literal, length or distance code
inline constexpr int kMaxLengthCodeBits = 7;  // the longest code of the code-length code
inline constexpr int kEndOfBlock = 256;
inline constexpr int kLengthCodes = 29;      // symbols 257 to 285
inline constexpr int kLiteralSymbols = 288;  // with the two the fixed code has but never uses
inline constexpr int kDistanceCodes = 30;
inline constexpr int kDistanceSymbols = 32;  // the fixed code's, two of them never used
inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 258;
inline constexpr int kWindow = 32768;
inline constexpr int kStoredMax = 65535;  // the most bytes one stored block holds

// Length codes 257 + i: the shortest length and the extra bits that add to it.
inline constexpr std::array<std::uint16_t, kLengthCodes> kLengthBase{
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<std::uint8_t, kLengthCodes> kLengthExtra{
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

inline constexpr std::array<std::uint16_t, kDistanceCodes> kDistanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<std::uint8_t, kDistanceCodes> kDistanceExtra{
    0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The code-length code's symbols in the order a dynamic block's header gives their lengths.
inline constexpr std::array<std::uint8_t, 19> kLengthCodeOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// The fixed code's lengths: literals 0-143 at 8 bits, 144-255 at 9, 256-279 at 7, the rest 8;
// every distance at 5.
constexpr int FixedLiteralBits(int symbol) {
  return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
}
inline constexpr int kFixedDistanceBits = 5;

}  // namespace korvanel::image::deflate
