// The zlib streams inside PNG files: deflate compression and its inverse, with the checksums
// both formats carry. Plain portable C++ over byte spans, so that a native program and the
// WebAssembly page make and read exactly the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/result.hpp"

namespace korvanel::image {

// CRC-32 as PNG chunks carry it; `crc` continues an earlier run over the bytes before.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// Adler-32 as a zlib stream ends with it; `adler` continues an earlier run.
std::uint32_t Adler32(std::span<const std::uint8_t> bytes, std::uint32_t adler = 1);

// Unpacks a zlib stream that should hold `wanted` bytes. Error (its text in the words
// of what is wrong with the stream: a bad header, a bad block, a bad code, data cut short, a
// wrong Adler-32 unless `check_adler` is off) and refuses a stream that holds fewer bytes, or
// more than a little beyond them. Memory grows with the bytes unpacked, never ahead of what
// the stream can hold. The result may hold some bytes after the wanted ones.
Result<std::vector<std::uint8_t>> ZlibInflate(std::span<const std::uint8_t> stream,
                                              std::size_t wanted, bool check_adler = true);

enum class DeflateEffort {
  kSmall,  // lazy matching over long hash chains: files about as small as zlib's default
  kQuick,  // first match over short chains: a large part of the size for little of the time
};

// A zlib stream of `data`: deflate blocks, each stored, with the fixed codes or with codes of
// its own, whichever is smallest.
std::vector<std::uint8_t> ZlibDeflate(std::span<const std::uint8_t> data, DeflateEffort effort);

}  // namespace korvanel::image
