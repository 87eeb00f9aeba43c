// Which kind a file is: every kind says whether the file can be one; where several can, the
// likeliest is the reading that tells the file's bytes in the fewest bits (picture_bits.hpp),
// unless its pixels are too large (kPairedPixels), and the file is said to be guessed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/kind.hpp"

namespace korvanel::image {

// A reading whose pixels are too large merges true pixels in pairs and may still look smooth
// and cost fewer bits; one whose pixels are too small splits true pixels in two, and shows
// it: knowing whether a pixel is the first or the second of its pair saves bits. So of two
// readings of the same bytes, one with twice the bits a pixel of the other, the larger
// pixels are taken when they cost fewer bits unless the smaller show no pairs (knowing each
// pixel's place in its pair saves them less than kPairedPixels of their bits) and are no
// noise either (they cost at most kNearBits a byte more).
inline constexpr double kPairedPixels = 0.025;
inline constexpr double kNearBits = 1.0;
// The tutorial's kind, 16-colour planar blocks, is taken when it costs at most this many
// times the likeliest's bits, or this many bits more in all.
inline constexpr double kTutorialKindNear = 1.2;
inline constexpr double kTutorialKindBits = 64;

struct Candidate {
  const Kind* kind = nullptr;
  Identification fit;
  double score = 0;  // bits a byte; fewest is likeliest
};

struct Guess {
  const Kind* kind = nullptr;
  Reading reading;
  std::vector<Candidate> candidates;  // every kind the file can be, likeliest first
  bool guessed = false;               // more than one could be
  bool forced = false;                // --mode chose it
};

// The kind of the file and its reading: `forced` when --mode names one (Error when the file
// cannot be it even so); otherwise the only or the likeliest of the kinds it can be. Throws
// Error "not a picture: ..." when it can be none.
Guess GuessKind(const BsaveFile& file, const ReadOptions& options, const Kind* forced = nullptr);

// The rule, in words, for info and --help.
std::string GuessRule();

// The bits a byte that a reading of the file tells its bytes in.
double ReadingScore(const Kind& kind, const BsaveFile& file, const Reading& reading);
// The share of its bits that a reading's pixels are told in fewer when each one's place in a
// pair is known.
double PairedPixels(const Kind& kind, const Reading& reading);

}  // namespace korvanel::image
