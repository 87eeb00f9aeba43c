// The reader of zlib streams: the two-byte header, deflate blocks (stored, fixed codes,
// codes of their own) and the Adler-32 after them. Every count and code is checked against
// what the format allows and what the stream holds, so that no input makes it read or write
// outside its buffers or unpack without bound.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "image/bsave_file.hpp"
#include "image/png_deflate_format.hpp"
#include "image/png_zlib.hpp"

namespace korvanel::image {

namespace {

using namespace deflate;

// A stream may unpack to this much beyond the bytes wanted (some writers add a little);
// anything more is refused rather than unpacked without bound.
constexpr std::size_t kExtraAllowed = 64 << 10;
// The most bytes one byte of a stream can unpack to: a 258-byte match is at its shortest a
// one-bit length code and a one-bit distance code, four of them to a byte.
constexpr std::size_t kMostBytesPerByte = 4 * kMaxMatch;

std::string Num(std::uint64_t n) {
  return std::to_string(n);
}

// The words of a refusal, put together out of line so that its many places stay small.
[[noreturn]] void Fail(std::initializer_list<std::string_view> parts) {
  std::string text = "the compressed data ";
  for (const std::string_view part : parts) text += part;
  throw Error(text);
}

// Bits from the least significant end of each byte, as deflate packs them.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}

  std::uint32_t Bits(int n) {
    Fill(n);
    if (count_ < n) Fail({"is cut short"});
    const auto value = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << n) - 1));
    buffer_ >>= n;
    count_ -= n;
    return value;
  }

  // The next n bits, zeros past the end of the stream; Drop says whether they were there.
  std::uint32_t Peek(int n) {
    Fill(n);
    return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << n) - 1));
  }
  void Drop(int n) {
    if (count_ < n) Fail({"is cut short"});
    buffer_ >>= n;
    count_ -= n;
  }

  void AlignToByte() { Drop(count_ % 8); }

  // After AlignToByte: `n` whole bytes, those already in the bit buffer first.
  void CopyBytes(std::uint8_t* to, std::size_t n) {
    for (; n > 0 && count_ >= 8; --n) *to++ = static_cast<std::uint8_t>(Bits(8));
    if (n == 0) return;  // an empty block's place may be no memory at all
    if (in_.size() - at_ < n) Fail({"is cut short"});
    std::memcpy(to, in_.data() + at_, n);
    at_ += n;
  }

 private:
  void Fill(int n) {
    while (count_ < n && at_ < in_.size()) {
      buffer_ |= static_cast<std::uint64_t>(in_[at_++]) << count_;
      count_ += 8;
    }
  }

  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
};

// A canonical Huffman code, decoded through a table of its codes of up to kFastBits bits and
// bit by bit beyond that (the long codes are the rare symbols).
class Huffman {
 public:
  enum class Shape { kCode, kLengthCode };

  // The code of `lengths` (0: the symbol has none). A code may not have more codes of a
  // length than it has room for; it must use all the room there is, but for a literal or
  // distance code of a single one-bit code (a block that has one distance), or none at all.
  void Build(std::span<const std::uint8_t> lengths, Shape shape, const char* what) {
    counts_.fill(0);
    for (const std::uint8_t length : lengths) ++counts_[length];
    counts_[0] = 0;
    int left = 1;
    int used = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
      left = left * 2 - counts_[bits];
      used += counts_[bits];
      if (left < 0) Fail({"has a ", what, " code with more codes than room"});
    }
    const bool single = used == 1 && counts_[1] == 1;
    if (left > 0 && used > 0 && (shape == Shape::kLengthCode || !single))
      Fail({"has an incomplete ", what, " code"});

    std::array<std::uint16_t, kMaxCodeBits + 2> offsets{};
    for (int bits = 1; bits <= kMaxCodeBits; ++bits)
      offsets[bits + 1] = static_cast<std::uint16_t>(offsets[bits] + counts_[bits]);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
      if (lengths[symbol] != 0)
        symbols_[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);

    // Codes of each length follow one another in the order of their symbols; the table is
    // indexed by the code's bits as they come, first bit lowest.
    fast_.fill(0);
    std::uint32_t code = 0;
    std::size_t index = 0;
    for (int bits = 1; bits <= kFastBits; ++bits) {
      for (int i = 0; i < counts_[bits]; ++i, ++code, ++index) {
        std::uint32_t reversed = 0;
        for (int b = 0; b < bits; ++b) reversed |= ((code >> b) & 1) << (bits - 1 - b);
        const auto entry = static_cast<std::uint16_t>(symbols_[index] << 4 | bits);
        for (std::uint32_t fill = reversed; fill < fast_.size(); fill += 1u << bits)
          fast_[fill] = entry;
      }
      code <<= 1;
    }
  }

  int Decode(BitReader& in) const {
    const std::uint16_t entry = fast_[in.Peek(kFastBits)];
    if (entry != 0) {
      in.Drop(entry & 15);
      return entry >> 4;
    }
    int code = 0, first = 0, index = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
      code |= static_cast<int>(in.Bits(1));
      const int count = counts_[bits];
      if (code - first < count) return symbols_[static_cast<std::size_t>(index + code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    Fail({"holds a code that stands for nothing"});
  }

 private:
  static constexpr int kFastBits = 9;
  std::array<std::uint16_t, kMaxCodeBits + 1> counts_{};
  std::array<std::uint16_t, kLiteralSymbols> symbols_{};
  std::array<std::uint16_t, 1 << kFastBits> fast_{};
};

// The unpacked bytes, grown as they come, never beyond `limit`.
class Output {
 public:
  Output(std::size_t limit, std::size_t expect) : limit_(limit) { bytes_.resize(expect); }

  std::uint8_t* Grow(std::size_t n) {
    if (n > limit_ - size_) Fail({"holds more than the picture"});
    if (size_ + n > bytes_.size())
      bytes_.resize(std::min(limit_, std::max(size_ + n, bytes_.size() * 2 + 4096)));
    std::uint8_t* at = bytes_.data() + size_;
    size_ += n;
    return at;
  }
  void Put(std::uint8_t byte) { *Grow(1) = byte; }
  void Copy(std::size_t distance, std::size_t length) {
    if (distance > size_) Fail({"refers back before its start"});
    std::uint8_t* to = Grow(length);
    const std::uint8_t* from = to - distance;
    for (std::size_t i = 0; i < length; ++i) to[i] = from[i];  // may overlap: byte by byte
  }
  std::size_t size() const { return size_; }
  std::vector<std::uint8_t> Take() {
    bytes_.resize(size_);
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t size_ = 0;
  std::size_t limit_;
};

struct FixedCodes {
  Huffman literals, distances;
  FixedCodes() {
    std::array<std::uint8_t, kLiteralSymbols> lengths{};
    for (int s = 0; s < kLiteralSymbols; ++s)
      lengths[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(FixedLiteralBits(s));
    literals.Build(lengths, Huffman::Shape::kCode, "literal");
    std::array<std::uint8_t, kDistanceSymbols> distance{};
    distance.fill(kFixedDistanceBits);
    distances.Build(distance, Huffman::Shape::kCode, "distance");
  }
};

void ReadDynamicCodes(BitReader& in, Huffman& literals, Huffman& distances) {
  const int literal_count = static_cast<int>(in.Bits(5)) + 257;
  const int distance_count = static_cast<int>(in.Bits(5)) + 1;
  const int length_code_count = static_cast<int>(in.Bits(4)) + 4;
  if (literal_count > kEndOfBlock + 1 + kLengthCodes || distance_count > kDistanceCodes)
    Fail({"has a block with more codes than there are symbols"});
  std::array<std::uint8_t, 19> length_lengths{};
  for (int i = 0; i < length_code_count; ++i)
    length_lengths[kLengthCodeOrder[static_cast<std::size_t>(i)]] =
        static_cast<std::uint8_t>(in.Bits(3));
  Huffman length_code;
  length_code.Build(length_lengths, Huffman::Shape::kLengthCode, "code-length");

  // The literal and distance lengths are one sequence; a run may go from one into the other.
  std::array<std::uint8_t, kEndOfBlock + 1 + kLengthCodes + kDistanceCodes> lengths{};
  const int total = literal_count + distance_count;
  for (int i = 0; i < total;) {
    const int symbol = length_code.Decode(in);
    if (symbol < 16) {
      lengths[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t value = 0;
    int repeat = 0;
    if (symbol == 16) {
      if (i == 0) Fail({"repeats a code length before the first"});
      value = lengths[static_cast<std::size_t>(i - 1)];
      repeat = 3 + static_cast<int>(in.Bits(2));
    } else if (symbol == 17) {
      repeat = 3 + static_cast<int>(in.Bits(3));
    } else {
      repeat = 11 + static_cast<int>(in.Bits(7));
    }
    if (repeat > total - i) Fail({"repeats code lengths beyond the last"});
    for (; repeat > 0; --repeat) lengths[static_cast<std::size_t>(i++)] = value;
  }
  if (lengths[kEndOfBlock] == 0) Fail({"has a block with no end-of-block code"});
  const std::span<const std::uint8_t> all(lengths.data(), static_cast<std::size_t>(total));
  literals.Build(all.first(static_cast<std::size_t>(literal_count)), Huffman::Shape::kCode,
                 "literal");
  distances.Build(all.subspan(static_cast<std::size_t>(literal_count)), Huffman::Shape::kCode,
                  "distance");
}

void ReadCodedBlock(BitReader& in, Output& out, const Huffman& literals, const Huffman& distances) {
  for (;;) {
    const int symbol = literals.Decode(in);
    if (symbol < kEndOfBlock) {
      out.Put(static_cast<std::uint8_t>(symbol));
      continue;
    }
    if (symbol == kEndOfBlock) return;
    const auto code = static_cast<std::size_t>(symbol - kEndOfBlock - 1);
    if (code >= kLengthCodes) Fail({"holds a length code that stands for nothing"});
    const std::size_t length = kLengthBase[code] + in.Bits(kLengthExtra[code]);
    const auto distance_code = static_cast<std::size_t>(distances.Decode(in));
    if (distance_code >= kDistanceCodes) Fail({"holds a distance code that stands for nothing"});
    const std::size_t distance =
        kDistanceBase[distance_code] + in.Bits(kDistanceExtra[distance_code]);
    out.Copy(distance, length);
  }
}

}  // namespace

std::vector<std::uint8_t> ZlibInflate(std::span<const std::uint8_t> stream, std::size_t wanted,
                                      bool check_adler) {
  if (stream.size() < 2) Fail({"is cut short"});
  const std::uint8_t method = stream[0];
  const std::uint8_t flags = stream[1];
  if ((method & 0x0F) != 8) Fail({"is not deflate (zlib method ", Num(method & 15), ")"});
  if ((method >> 4) > 7) Fail({"has a window larger than deflate's"});
  if ((method << 8 | flags) % 31 != 0) Fail({"has a bad header check"});
  if ((flags & 0x20) != 0) Fail({"needs a preset dictionary"});

  const std::size_t limit = wanted + kExtraAllowed;
  const std::size_t body = stream.size() - 2;
  const std::size_t most = body > limit / kMostBytesPerByte ? limit : body * kMostBytesPerByte;
  Output out(limit, std::min(wanted, most));
  BitReader in(stream.subspan(2));
  static const FixedCodes fixed;
  Huffman literals, distances;
  bool last = false;
  while (!last) {
    last = in.Bits(1) != 0;
    switch (in.Bits(2)) {
      case 0: {
        in.AlignToByte();
        const std::uint32_t length = in.Bits(16);
        if ((in.Bits(16) ^ 0xFFFF) != length) Fail({"has a stored block with a bad length"});
        in.CopyBytes(out.Grow(length), length);
        break;
      }
      case 1:
        ReadCodedBlock(in, out, fixed.literals, fixed.distances);
        break;
      case 2:
        ReadDynamicCodes(in, literals, distances);
        ReadCodedBlock(in, out, literals, distances);
        break;
      default:
        Fail({"has a block of a type deflate does not have"});
    }
  }
  in.AlignToByte();
  std::uint32_t adler = 0;
  for (int i = 0; i < 4; ++i) adler = adler << 8 | in.Bits(8);
  if (out.size() < wanted)
    Fail({"holds ", Num(out.size()), " bytes of the ", Num(wanted), " the picture needs"});
  std::vector<std::uint8_t> bytes = out.Take();
  if (check_adler && Adler32(bytes) != adler) Fail({"fails its Adler-32 check"});
  return bytes;
}

}  // namespace korvanel::image
