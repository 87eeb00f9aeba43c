// The writer of zlib streams: LZ77 matches found through hash chains over the last 32 KB,
// then, block by block, the smallest of a stored block, the fixed codes and codes of the
// block's own (optimal lengths of at most 15 bits, by package-merge). Everything it decides
// depends only on the bytes, so that every build writes the same stream for the same data.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "image/png_deflate_format.hpp"
#include "image/png_zlib.hpp"

namespace korvanel::image {

namespace {

using namespace deflate;

struct Effort {
  int chain;   // the most earlier places tried for a match
  int lazy;    // a match shorter than this is held back to see if the next place has a longer
  int good;    // at a held match this long, a quarter of the chain is tried for the next
  int nice;    // a match this long ends the search
  int insert;  // the longest match whose places are all entered in the chains (greedy only)
};
// Close to zlib's levels 6 and 2, which these take the place of.
constexpr Effort kSmallEffort{128, 16, 8, 128, kMaxMatch};
constexpr Effort kQuickEffort{8, 0, 0, 32, 6};

constexpr int kHashBits = 15;
// The most symbols a block holds before its codes are made: codes follow the data's changes,
// a header is paid once for many symbols.
constexpr std::size_t kBlockSymbols = 16384;

class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // `bits` of `value`, lowest first; at most 32.
  void Put(std::uint32_t value, int bits) {
    buffer_ |= static_cast<std::uint64_t>(value) << count_;
    count_ += bits;
    if (count_ >= 32) {
      for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(buffer_ >> (8 * i)));
      buffer_ >>= 32;
      count_ -= 32;
    }
  }
  void AlignToByte() {
    for (; count_ > 0; count_ -= 8) {
      out_.push_back(static_cast<std::uint8_t>(buffer_));
      buffer_ >>= 8;
    }
    count_ = 0;
  }
  int PendingBits() const { return count_; }
  std::vector<std::uint8_t>& bytes() { return out_; }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
};

// Code lengths of at most `most` bits for the symbols of nonzero frequency, the smallest
// total among such codes, by package-merge: `most` lists of items, the deepest the symbols
// by weight, each list above them merged with the pairs of the one below; the first 2n - 2
// items of the top list give each symbol one bit for every list it is picked in.
void LimitedLengths(std::span<const std::uint32_t> frequencies, int most,
                    std::span<std::uint8_t> lengths) {
  std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});
  struct Leaf {
    std::uint32_t weight;
    std::uint16_t symbol;
  };
  std::vector<Leaf> leaves;
  for (std::size_t s = 0; s < frequencies.size(); ++s)
    if (frequencies[s] != 0) leaves.push_back({frequencies[s], static_cast<std::uint16_t>(s)});
  if (leaves.size() < 2) {
    // One symbol has a one-bit code; another gets the other bit, so that the code is
    // complete, as strict readers want it.
    const std::uint16_t used = leaves.empty() ? 0 : leaves[0].symbol;
    lengths[used] = 1;
    lengths[used == 0 ? 1 : 0] = 1;
    return;
  }
  std::sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) {
    return a.weight != b.weight ? a.weight < b.weight : a.symbol < b.symbol;
  });
  const std::size_t n = leaves.size();
  const std::size_t keep = 2 * n - 2;
  // An item is a leaf (its index in `leaves`) or a package of the next two of the list below.
  struct Item {
    std::uint64_t weight;
    std::int32_t leaf;  // -1: a package
  };
  std::vector<std::vector<Item>> lists(static_cast<std::size_t>(most));
  for (std::size_t i = 0; i < n; ++i)
    lists[0].push_back({leaves[i].weight, static_cast<std::int32_t>(i)});
  for (std::size_t level = 1; level < lists.size(); ++level) {
    const std::vector<Item>& below = lists[level - 1];
    std::vector<Item>& list = lists[level];
    std::size_t leaf = 0, pair = 0;
    while (list.size() < keep && (leaf < n || pair + 1 < below.size())) {
      const bool package_next =
          pair + 1 < below.size() &&
          (leaf == n || below[pair].weight + below[pair + 1].weight < leaves[leaf].weight);
      if (package_next) {
        list.push_back({below[pair].weight + below[pair + 1].weight, -1});
        pair += 2;
      } else {
        list.push_back({leaves[leaf].weight, static_cast<std::int32_t>(leaf)});
        ++leaf;
      }
    }
  }
  // The packages picked in a list are its first ones, so each list below is picked from the
  // start too: twice as many items as there were packages.
  std::size_t picked = keep;
  for (std::size_t level = lists.size(); level-- > 0 && picked > 0;) {
    std::size_t packages = 0;
    for (std::size_t i = 0; i < picked && i < lists[level].size(); ++i) {
      const Item& item = lists[level][i];
      if (item.leaf < 0)
        ++packages;
      else
        ++lengths[leaves[static_cast<std::size_t>(item.leaf)].symbol];
    }
    picked = 2 * packages;
  }
}

// The codes of canonical lengths, bit-reversed so that they go out lowest bit first.
template <std::size_t N>
std::array<std::uint16_t, N> CodesOf(const std::array<std::uint8_t, N>& lengths) {
  std::array<int, kMaxCodeBits + 1> counts{};
  for (const std::uint8_t length : lengths) ++counts[length];
  counts[0] = 0;
  std::array<std::uint32_t, kMaxCodeBits + 1> next{};
  std::uint32_t code = 0;
  for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
    code = (code + static_cast<std::uint32_t>(counts[bits - 1])) << 1;
    next[bits] = code;
  }
  std::array<std::uint16_t, N> codes{};
  for (std::size_t s = 0; s < N; ++s) {
    const int bits = lengths[s];
    if (bits == 0) continue;
    const std::uint32_t c = next[bits]++;
    std::uint32_t reversed = 0;
    for (int b = 0; b < bits; ++b) reversed |= ((c >> b) & 1) << (bits - 1 - b);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
  return codes;
}

// A literal (distance 0) or a match, as the block's symbols hold it.
struct Symbol {
  std::uint16_t length_or_literal;
  std::uint16_t distance;
};

constexpr std::array<std::uint8_t, kMaxMatch + 1> MakeLengthCodes() {
  std::array<std::uint8_t, kMaxMatch + 1> codes{};
  for (std::size_t c = 0; c < kLengthCodes; ++c)
    for (int length = kLengthBase[c]; length < (c + 1 < kLengthCodes ? kLengthBase[c + 1] : 259);
         ++length)
      codes[static_cast<std::size_t>(length)] = static_cast<std::uint8_t>(c);
  return codes;
}
constexpr auto kLengthCodeOf = MakeLengthCodes();

// Distance codes come in pairs that share their extra bits, one more bit a pair: past the
// first four, the code of distance d is twice the place of the highest bit of d - 1, plus
// the bit below that one.
int DistanceCode(int distance) {
  const auto d = static_cast<unsigned>(distance - 1);
  if (d < 4) return static_cast<int>(d);
  const int high = std::bit_width(d) - 1;
  return 2 * high + static_cast<int>((d >> (high - 1)) & 1);
}

// The lengths of one code as a dynamic block's header sends them: runs of zeros (17, 18) and
// repeats of the last length (16) where they save room.
struct LengthRun {
  std::uint8_t symbol;
  std::uint8_t extra;
};

std::vector<LengthRun> RunsOf(std::span<const std::uint8_t> lengths) {
  std::vector<LengthRun> runs;
  for (std::size_t i = 0; i < lengths.size();) {
    const std::uint8_t value = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == value) ++run;
    i += run;
    if (value == 0) {
      while (run >= 11) {
        const std::size_t take = std::min<std::size_t>(run, 138);
        runs.push_back({18, static_cast<std::uint8_t>(take - 11)});
        run -= take;
      }
      if (run >= 3) {
        runs.push_back({17, static_cast<std::uint8_t>(run - 3)});
        run = 0;
      }
    } else {
      runs.push_back({value, 0});
      --run;
      while (run >= 3) {
        const std::size_t take = std::min<std::size_t>(run, 6);
        runs.push_back({16, static_cast<std::uint8_t>(take - 3)});
        run -= take;
      }
    }
    for (; run > 0; --run) runs.push_back({value, 0});
  }
  return runs;
}

constexpr std::array<int, 19> kRunExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 2, 3, 7};

class BlockWriter {
 public:
  BlockWriter(BitWriter& out, std::span<const std::uint8_t> data) : out_(out), data_(data) {
    symbols_.reserve(kBlockSymbols);
  }

  void Literal(std::uint8_t byte) {
    symbols_.push_back({byte, 0});
    if (symbols_.size() == kBlockSymbols) Flush(false);
  }
  void Match(int length, int distance) {
    symbols_.push_back({static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)});
    if (symbols_.size() == kBlockSymbols) Flush(false);
  }

  // Ends the block of the symbols so far, in whichever form is smallest.
  void Flush(bool last) {
    std::array<std::uint32_t, kLiteralSymbols> literal_counts{};
    std::array<std::uint32_t, kDistanceSymbols> distance_counts{};
    std::size_t bytes = 0;
    std::uint64_t extra_bits = 0;
    for (const Symbol& s : symbols_) {
      if (s.distance == 0) {
        ++literal_counts[s.length_or_literal];
        ++bytes;
        continue;
      }
      const int length_code = kLengthCodeOf[s.length_or_literal];
      const int distance_code = DistanceCode(s.distance);
      ++literal_counts[static_cast<std::size_t>(kEndOfBlock + 1 + length_code)];
      ++distance_counts[static_cast<std::size_t>(distance_code)];
      extra_bits += kLengthExtra[static_cast<std::size_t>(length_code)] +
                    kDistanceExtra[static_cast<std::size_t>(distance_code)];
      bytes += s.length_or_literal;
    }
    literal_counts[kEndOfBlock] = 1;

    std::array<std::uint8_t, kLiteralSymbols> literal_lengths{};
    std::array<std::uint8_t, kDistanceSymbols> distance_lengths{};
    LimitedLengths(std::span(literal_counts).first(kEndOfBlock + 1 + kLengthCodes), kMaxCodeBits,
                   std::span(literal_lengths).first(kEndOfBlock + 1 + kLengthCodes));
    LimitedLengths(std::span(distance_counts).first(kDistanceCodes), kMaxCodeBits,
                   std::span(distance_lengths).first(kDistanceCodes));
    std::size_t literal_count = kEndOfBlock + 1 + kLengthCodes;
    while (literal_lengths[literal_count - 1] == 0) --literal_count;
    std::size_t distance_count = kDistanceCodes;
    while (distance_lengths[distance_count - 1] == 0) --distance_count;
    std::vector<std::uint8_t> all(
        literal_lengths.begin(),
        literal_lengths.begin() + static_cast<std::ptrdiff_t>(literal_count));
    all.insert(all.end(), distance_lengths.begin(),
               distance_lengths.begin() + static_cast<std::ptrdiff_t>(distance_count));
    const std::vector<LengthRun> runs = RunsOf(all);
    std::array<std::uint32_t, 19> run_counts{};
    for (const LengthRun& run : runs) ++run_counts[run.symbol];
    std::array<std::uint8_t, 19> run_lengths{};
    LimitedLengths(run_counts, kMaxLengthCodeBits, run_lengths);
    std::size_t length_code_count = 19;
    while (length_code_count > 4 && run_lengths[kLengthCodeOrder[length_code_count - 1]] == 0)
      --length_code_count;

    std::uint64_t dynamic_bits = 3 + 5 + 5 + 4 + 3 * length_code_count + extra_bits;
    for (const LengthRun& run : runs)
      dynamic_bits += run_lengths[run.symbol] + static_cast<unsigned>(kRunExtraBits[run.symbol]);
    std::uint64_t fixed_bits = 3 + extra_bits;
    for (std::size_t s = 0; s < kEndOfBlock + 1 + kLengthCodes; ++s) {
      dynamic_bits += std::uint64_t{literal_counts[s]} * literal_lengths[s];
      fixed_bits += std::uint64_t{literal_counts[s]} *
                    static_cast<unsigned>(FixedLiteralBits(static_cast<int>(s)));
    }
    for (std::size_t s = 0; s < kDistanceCodes; ++s) {
      dynamic_bits += std::uint64_t{distance_counts[s]} * distance_lengths[s];
      fixed_bits += std::uint64_t{distance_counts[s]} * kFixedDistanceBits;
    }
    // Stored: each block of up to 65535 bytes a header, the bits to the next byte, and its
    // length twice.
    const std::size_t stored_blocks =
        std::max<std::size_t>(1, (bytes + kStoredMax - 1) / kStoredMax);
    const std::uint64_t stored_bits =
        3 + static_cast<unsigned>((8 - (out_.PendingBits() + 3) % 8) % 8) + 32 + 8 * bytes +
        (stored_blocks - 1) * (3 + 5 + 32);

    if (stored_bits < fixed_bits && stored_bits < dynamic_bits) {
      WriteStored(bytes, last);
    } else if (fixed_bits <= dynamic_bits) {
      std::array<std::uint8_t, kLiteralSymbols> fixed_literals{};
      for (int s = 0; s < kLiteralSymbols; ++s)
        fixed_literals[static_cast<std::size_t>(s)] =
            static_cast<std::uint8_t>(FixedLiteralBits(s));
      std::array<std::uint8_t, kDistanceSymbols> fixed_distances{};
      fixed_distances.fill(kFixedDistanceBits);
      out_.Put(last ? 1 : 0, 1);
      out_.Put(1, 2);
      WriteSymbols(fixed_literals, fixed_distances);
    } else {
      out_.Put(last ? 1 : 0, 1);
      out_.Put(2, 2);
      out_.Put(static_cast<std::uint32_t>(literal_count - 257), 5);
      out_.Put(static_cast<std::uint32_t>(distance_count - 1), 5);
      out_.Put(static_cast<std::uint32_t>(length_code_count - 4), 4);
      for (std::size_t i = 0; i < length_code_count; ++i)
        out_.Put(run_lengths[kLengthCodeOrder[i]], 3);
      const std::array<std::uint16_t, 19> run_codes = CodesOf(run_lengths);
      for (const LengthRun& run : runs) {
        out_.Put(run_codes[run.symbol], run_lengths[run.symbol]);
        if (kRunExtraBits[run.symbol] > 0) out_.Put(run.extra, kRunExtraBits[run.symbol]);
      }
      WriteSymbols(literal_lengths, distance_lengths);
    }
    block_start_ += bytes;
    symbols_.clear();
  }

 private:
  void WriteSymbols(const std::array<std::uint8_t, kLiteralSymbols>& literal_lengths,
                    const std::array<std::uint8_t, kDistanceSymbols>& distance_lengths) {
    const std::array<std::uint16_t, kLiteralSymbols> literal_codes = CodesOf(literal_lengths);
    const std::array<std::uint16_t, kDistanceSymbols> distance_codes = CodesOf(distance_lengths);
    for (const Symbol& s : symbols_) {
      if (s.distance == 0) {
        out_.Put(literal_codes[s.length_or_literal], literal_lengths[s.length_or_literal]);
        continue;
      }
      const std::size_t length_code = kLengthCodeOf[s.length_or_literal];
      const std::size_t symbol = kEndOfBlock + 1 + length_code;
      out_.Put(literal_codes[symbol], literal_lengths[symbol]);
      out_.Put(s.length_or_literal - kLengthBase[length_code], kLengthExtra[length_code]);
      const auto distance_code = static_cast<std::size_t>(DistanceCode(s.distance));
      out_.Put(distance_codes[distance_code], distance_lengths[distance_code]);
      out_.Put(s.distance - kDistanceBase[distance_code], kDistanceExtra[distance_code]);
    }
    out_.Put(literal_codes[kEndOfBlock], literal_lengths[kEndOfBlock]);
  }

  void WriteStored(std::size_t bytes, bool last) {
    std::size_t at = block_start_;
    do {
      const std::size_t take = std::min<std::size_t>(bytes, kStoredMax);
      bytes -= take;
      out_.Put(last && bytes == 0 ? 1 : 0, 1);
      out_.Put(0, 2);
      out_.AlignToByte();
      out_.Put(static_cast<std::uint32_t>(take), 16);
      out_.Put(static_cast<std::uint32_t>(take ^ 0xFFFF), 16);
      out_.AlignToByte();
      std::vector<std::uint8_t>& to = out_.bytes();
      to.insert(to.end(), data_.begin() + static_cast<std::ptrdiff_t>(at),
                data_.begin() + static_cast<std::ptrdiff_t>(at + take));
      at += take;
    } while (bytes > 0);
  }

  BitWriter& out_;
  std::span<const std::uint8_t> data_;
  std::vector<Symbol> symbols_;
  std::size_t block_start_ = 0;  // the first byte of the data the block's symbols stand for
};

// Earlier places of the same three bytes, newest first: `head` by hash, `previous` by place
// within the window.
class Matcher {
 public:
  Matcher(std::span<const std::uint8_t> data, const Effort& effort)
      : data_(data),
        effort_(effort),
        head_(std::size_t{1} << kHashBits, -1),
        previous_(kWindow, -1) {}

  struct Found {
    int length = 0;
    int distance = 0;
  };

  // The longest earlier match at `at`, longer than `better_than`; `at` and the places before
  // it are entered in the chains.
  Found Find(std::size_t at, int better_than, int chain) {
    EnterUpTo(at);
    Found found;
    if (data_.size() - at < kMinMatch) return found;
    const int most = static_cast<int>(std::min<std::size_t>(kMaxMatch, data_.size() - at));
    const std::uint8_t* here = data_.data() + at;
    int best = std::max(better_than, kMinMatch - 1);
    if (best >= most) {
      Enter(at);
      return found;
    }
    const auto oldest = static_cast<std::int64_t>(at) - (kWindow - 1);
    for (std::int32_t place = head_[Hash(at)]; place >= 0 && place >= oldest && chain-- > 0;) {
      const std::uint8_t* there = data_.data() + place;
      if (there[best] == here[best] && there[0] == here[0]) {
        const int length = CommonLength(here, there, most);
        if (length > best) {
          best = length;
          found = {length, static_cast<int>(at - static_cast<std::size_t>(place))};
          if (length >= effort_.nice || length == most) break;
        }
      }
      const std::int32_t next = previous_[static_cast<std::size_t>(place) & (kWindow - 1)];
      if (next >= place) break;
      place = next;
    }
    Enter(at);
    return found;
  }

  // The places up to `end` are not entered: a long match's inside, at the quick effort.
  void SkipTo(std::size_t end) { entered_ = std::max(entered_, end); }

 private:
  std::uint32_t Hash(std::size_t at) const {
    const std::uint32_t three = static_cast<std::uint32_t>(data_[at]) |
                                static_cast<std::uint32_t>(data_[at + 1]) << 8 |
                                static_cast<std::uint32_t>(data_[at + 2]) << 16;
    return (three * 2654435761u) >> (32 - kHashBits);
  }
  void Enter(std::size_t at) {
    if (at >= entered_) {
      if (data_.size() - at >= kMinMatch) {
        const std::uint32_t hash = Hash(at);
        previous_[at & (kWindow - 1)] = head_[hash];
        head_[hash] = static_cast<std::int32_t>(at);
      }
      entered_ = at + 1;
    }
  }
  void EnterUpTo(std::size_t at) {
    while (entered_ < at) Enter(entered_);
  }
  static int CommonLength(const std::uint8_t* a, const std::uint8_t* b, int most) {
    int n = 0;
    if constexpr (std::endian::native == std::endian::little) {
      while (n + 8 <= most) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + std::countr_zero(x ^ y) / 8;
        n += 8;
      }
    }
    while (n < most && a[n] == b[n]) ++n;
    return n;
  }

  std::span<const std::uint8_t> data_;
  const Effort& effort_;
  std::vector<std::int32_t> head_;
  std::vector<std::int32_t> previous_;
  std::size_t entered_ = 0;
};

void Compress(std::span<const std::uint8_t> data, const Effort& effort, BlockWriter& blocks) {
  Matcher matcher(data, effort);
  std::size_t at = 0;
  while (at < data.size()) {
    Matcher::Found match = matcher.Find(at, 0, effort.chain);
    if (match.length == 0) {
      blocks.Literal(data[at++]);
      continue;
    }
    // Lazy: while the next place has a longer match, this place goes out as a literal.
    while (match.length < effort.lazy && at + 1 < data.size()) {
      const int chain = match.length >= effort.good ? effort.chain / 4 : effort.chain;
      const Matcher::Found next = matcher.Find(at + 1, match.length, chain);
      if (next.length <= match.length) break;
      blocks.Literal(data[at++]);
      match = next;
    }
    blocks.Match(match.length, match.distance);
    if (effort.lazy == 0 && match.length > effort.insert) matcher.SkipTo(at + match.length);
    at += static_cast<std::size_t>(match.length);
  }
  blocks.Flush(true);
}

}  // namespace

std::vector<std::uint8_t> ZlibDeflate(std::span<const std::uint8_t> data, DeflateEffort effort) {
  std::vector<std::uint8_t> out;
  out.reserve(data.size() / 8 + 64);
  // Deflate with a 32 KB window; the level field says which effort, for those who read it.
  const std::uint8_t method = 0x78;
  const std::uint8_t level = effort == DeflateEffort::kSmall ? 2 : 1;
  const auto flags = static_cast<std::uint8_t>(level << 6);
  out.push_back(method);
  out.push_back(static_cast<std::uint8_t>(flags + (31 - (method << 8 | flags) % 31) % 31));
  BitWriter bits(out);
  BlockWriter blocks(bits, data);
  Compress(data, effort == DeflateEffort::kSmall ? kSmallEffort : kQuickEffort, blocks);
  bits.AlignToByte();
  const std::uint32_t adler = Adler32(data);
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(adler >> shift));
  return out;
}

}  // namespace korvanel::image
