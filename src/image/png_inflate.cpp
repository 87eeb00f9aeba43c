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

// The first thing wrong with the stream. Once it is found the reading goes on only as far
// as the loop it is in, on zeros, and then stops: what comes after it is never told.
class Refusal {
 public:
  bool failed() const { return !text_.empty(); }
  // The words of a refusal, put together out of line so that its many places stay small.
  void Fail(std::initializer_list<std::string_view> parts) {
    if (failed()) return;
    text_ = "the compressed data ";
    for (const std::string_view part : parts) text_ += part;
  }
  Error error() const { return Error(text_); }

 private:
  std::string text_;
};

// Bits from the least significant end of each byte, as deflate packs them; zeros past the
// end of the stream, once that is refused.
class BitReader {
 public:
  BitReader(std::span<const std::uint8_t> in, Refusal& refusal) : in_(in), refusal_(refusal) {}

  Refusal& refusal() { return refusal_; }
  bool failed() const { return refusal_.failed(); }

  std::uint32_t Bits(int n) {
    Fill(n);
    if (count_ < n) {
      refusal_.Fail({"is cut short"});
      return 0;
    }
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
    if (count_ < n) {
      refusal_.Fail({"is cut short"});
      return;
    }
    buffer_ >>= n;
    count_ -= n;
  }

  void AlignToByte() { Drop(count_ % 8); }

  // After AlignToByte: `n` whole bytes, those already in the bit buffer first.
  void CopyBytes(std::uint8_t* to, std::size_t n) {
    for (; n > 0 && count_ >= 8; --n) *to++ = static_cast<std::uint8_t>(Bits(8));
    if (n == 0) return;  // an empty block's place may be no memory at all
    if (in_.size() - at_ < n) return refusal_.Fail({"is cut short"});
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
  Refusal& refusal_;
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
  void Build(std::span<const std::uint8_t> lengths, Shape shape, const char* what,
             Refusal& refusal) {
    counts_.fill(0);
    for (const std::uint8_t length : lengths) ++counts_[length];
    counts_[0] = 0;
    int left = 1;
    int used = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
      left = left * 2 - counts_[bits];
      used += counts_[bits];
      if (left < 0) return refusal.Fail({"has a ", what, " code with more codes than room"});
    }
    const bool single = used == 1 && counts_[1] == 1;
    if (left > 0 && used > 0 && (shape == Shape::kLengthCode || !single))
      return refusal.Fail({"has an incomplete ", what, " code"});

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

  // A symbol; after a refusal, any.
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
    in.refusal().Fail({"holds a code that stands for nothing"});
    return 0;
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
  Output(std::size_t limit, std::size_t expect, Refusal& refusal)
      : limit_(limit), refusal_(refusal) {
    bytes_.resize(expect);
  }

  // Room for n more bytes; nullptr, refused, beyond the limit.
  std::uint8_t* Grow(std::size_t n) {
    if (n > limit_ - size_) {
      refusal_.Fail({"holds more than the picture"});
      return nullptr;
    }
    if (size_ + n > bytes_.size())
      bytes_.resize(std::min(limit_, std::max(size_ + n, bytes_.size() * 2 + 4096)));
    std::uint8_t* at = bytes_.data() + size_;
    size_ += n;
    return at;
  }
  void Put(std::uint8_t byte) {
    if (std::uint8_t* to = Grow(1)) *to = byte;
  }
  void Copy(std::size_t distance, std::size_t length) {
    if (distance > size_) return refusal_.Fail({"refers back before its start"});
    std::uint8_t* to = Grow(length);
    if (to == nullptr) return;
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
  Refusal& refusal_;
};

struct FixedCodes {
  Huffman literals, distances;
  FixedCodes() {
    Refusal none;  // the fixed codes are complete
    std::array<std::uint8_t, kLiteralSymbols> lengths{};
    for (int s = 0; s < kLiteralSymbols; ++s)
      lengths[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(FixedLiteralBits(s));
    literals.Build(lengths, Huffman::Shape::kCode, "literal", none);
    std::array<std::uint8_t, kDistanceSymbols> distance{};
    distance.fill(kFixedDistanceBits);
    distances.Build(distance, Huffman::Shape::kCode, "distance", none);
  }
};

void ReadDynamicCodes(BitReader& in, Huffman& literals, Huffman& distances) {
  Refusal& refusal = in.refusal();
  const int literal_count = static_cast<int>(in.Bits(5)) + 257;
  const int distance_count = static_cast<int>(in.Bits(5)) + 1;
  const int length_code_count = static_cast<int>(in.Bits(4)) + 4;
  if (literal_count > kEndOfBlock + 1 + kLengthCodes || distance_count > kDistanceCodes)
    return refusal.Fail({"has a block with more codes than there are symbols"});
  std::array<std::uint8_t, 19> length_lengths{};
  for (int i = 0; i < length_code_count; ++i)
    length_lengths[kLengthCodeOrder[static_cast<std::size_t>(i)]] =
        static_cast<std::uint8_t>(in.Bits(3));
  Huffman length_code;
  length_code.Build(length_lengths, Huffman::Shape::kLengthCode, "code-length", refusal);
  if (refusal.failed()) return;

  // The literal and distance lengths are one sequence; a run may go from one into the other.
  std::array<std::uint8_t, kEndOfBlock + 1 + kLengthCodes + kDistanceCodes> lengths{};
  const int total = literal_count + distance_count;
  for (int i = 0; i < total;) {
    const int symbol = length_code.Decode(in);
    if (refusal.failed()) return;
    if (symbol < 16) {
      lengths[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t value = 0;
    int repeat = 0;
    if (symbol == 16) {
      if (i == 0) return refusal.Fail({"repeats a code length before the first"});
      value = lengths[static_cast<std::size_t>(i - 1)];
      repeat = 3 + static_cast<int>(in.Bits(2));
    } else if (symbol == 17) {
      repeat = 3 + static_cast<int>(in.Bits(3));
    } else {
      repeat = 11 + static_cast<int>(in.Bits(7));
    }
    if (refusal.failed()) return;
    if (repeat > total - i) return refusal.Fail({"repeats code lengths beyond the last"});
    for (; repeat > 0; --repeat) lengths[static_cast<std::size_t>(i++)] = value;
  }
  if (lengths[kEndOfBlock] == 0) return refusal.Fail({"has a block with no end-of-block code"});
  const std::span<const std::uint8_t> all(lengths.data(), static_cast<std::size_t>(total));
  literals.Build(all.first(static_cast<std::size_t>(literal_count)), Huffman::Shape::kCode,
                 "literal", refusal);
  if (refusal.failed()) return;
  distances.Build(all.subspan(static_cast<std::size_t>(literal_count)), Huffman::Shape::kCode,
                  "distance", refusal);
}

void ReadCodedBlock(BitReader& in, Output& out, const Huffman& literals, const Huffman& distances) {
  for (;;) {
    const int symbol = literals.Decode(in);
    if (in.failed()) return;
    if (symbol < kEndOfBlock) {
      out.Put(static_cast<std::uint8_t>(symbol));
      continue;
    }
    if (symbol == kEndOfBlock) return;
    const auto code = static_cast<std::size_t>(symbol - kEndOfBlock - 1);
    if (code >= kLengthCodes)
      return in.refusal().Fail({"holds a length code that stands for nothing"});
    const std::size_t length = kLengthBase[code] + in.Bits(kLengthExtra[code]);
    const auto distance_code = static_cast<std::size_t>(distances.Decode(in));
    if (in.failed()) return;
    if (distance_code >= kDistanceCodes)
      return in.refusal().Fail({"holds a distance code that stands for nothing"});
    const std::size_t distance =
        kDistanceBase[distance_code] + in.Bits(kDistanceExtra[distance_code]);
    if (in.failed()) return;
    out.Copy(distance, length);
  }
}

}  // namespace

Result<std::vector<std::uint8_t>> ZlibInflate(std::span<const std::uint8_t> stream,
                                              std::size_t wanted, bool check_adler) {
  Refusal refusal;
  const auto refused = [&refusal](std::initializer_list<std::string_view> parts) {
    refusal.Fail(parts);
    return refusal.error();
  };
  if (stream.size() < 2) return refused({"is cut short"});
  const std::uint8_t method = stream[0];
  const std::uint8_t flags = stream[1];
  if ((method & 0x0F) != 8) return refused({"is not deflate (zlib method ", Num(method & 15), ")"});
  if ((method >> 4) > 7) return refused({"has a window larger than deflate's"});
  if ((method << 8 | flags) % 31 != 0) return refused({"has a bad header check"});
  if ((flags & 0x20) != 0) return refused({"needs a preset dictionary"});

  const std::size_t limit = wanted + kExtraAllowed;
  const std::size_t body = stream.size() - 2;
  const std::size_t most = body > limit / kMostBytesPerByte ? limit : body * kMostBytesPerByte;
  Output out(limit, std::min(wanted, most), refusal);
  BitReader in(stream.subspan(2), refusal);
  static const FixedCodes fixed;
  Huffman literals, distances;
  bool last = false;
  while (!last && !refusal.failed()) {
    last = in.Bits(1) != 0;
    switch (in.Bits(2)) {
      case 0: {
        in.AlignToByte();
        const std::uint32_t length = in.Bits(16);
        if (refusal.failed()) break;
        if ((in.Bits(16) ^ 0xFFFF) != length) {
          refusal.Fail({"has a stored block with a bad length"});
          break;
        }
        if (std::uint8_t* to = out.Grow(length)) in.CopyBytes(to, length);
        break;
      }
      case 1:
        ReadCodedBlock(in, out, fixed.literals, fixed.distances);
        break;
      case 2:
        ReadDynamicCodes(in, literals, distances);
        if (!refusal.failed()) ReadCodedBlock(in, out, literals, distances);
        break;
      default:
        refusal.Fail({"has a block of a type deflate does not have"});
    }
  }
  if (refusal.failed()) return refusal.error();
  in.AlignToByte();
  std::uint32_t adler = 0;
  for (int i = 0; i < 4; ++i) adler = adler << 8 | in.Bits(8);
  if (refusal.failed()) return refusal.error();
  if (out.size() < wanted)
    return refused(
        {"holds ", Num(out.size()), " bytes of the ", Num(wanted), " the picture needs"});
  std::vector<std::uint8_t> bytes = out.Take();
  if (check_adler && Adler32(bytes) != adler) return refused({"fails its Adler-32 check"});
  return bytes;
}

}  // namespace korvanel::image
