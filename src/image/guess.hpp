// Which kind a file is: every kind says whether the file can be one; where several can, the
// likeliest is the reading that tells the file's bytes in the fewest bits (picture_bits.hpp),
// weighed by what else the file shows, and the file is said to be guessed. GuessRule() says
// the rule in words, and Guess::rule which part of it chose.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/kind.hpp"

namespace korvanel::image {

// A reading whose pixels are too large merges true pixels in pairs and may still look smooth
// and cost fewer bits; one whose pixels are too small splits true pixels in two, and shows
// it: many of its pixels match the one two to their left but not the one beside them (the
// same half of the next true pixel), where true pixels seldom do. So of two readings of the
// same bytes, one with twice the bits a pixel of the other, the smaller pixels are taken
// when they cost fewer bits, or at most kNearBits a byte more if fewer than kPairedShare of
// their pixels that match the one beside them or the one two to the left match only the
// latter, and knowing each pixel's place in its pair saves them less than kPairedBits of
// their bits (halves of pixels whose larger ones alternate show so, rather than by matches).
inline constexpr double kPairedShare = 0.03;
inline constexpr double kPairedBits = 0.025;
// The share of what it needs that a reading may lack before each byte more costs 8 bits: a
// block cut short keeps a quarter of itself at least; a screen, whole or a part, lacks
// little.
inline constexpr double kBlockMayLack = 0.75;
inline constexpr double kScreenMayLack = 0.125;
inline constexpr double kNearBits = 1.0;
// A block whose headers account for every byte of the file is taken over a cheaper reading
// that leaves bytes unread or lacks some, when it costs at most this many times that one's
// bits, or this many bits more in all.
inline constexpr double kExactNear = 1.2;
inline constexpr double kExactBits = 64;
// The tutorial's kind, 16-colour planar blocks, is taken when it costs at most this many
// times the likeliest's bits, or this many bits more in all, unless the likeliest accounts
// for every byte and it does not.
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
  std::vector<Candidate> candidates;  // every kind the file can be, cheapest first
  bool guessed = false;               // more than one could be
  bool forced = false;                // --mode chose it
  std::string rule;                   // which part of the rule took it: "the fewest bits", ...
};

// The kind of the file and its reading: `forced` when --mode names one (Error when the file
// cannot be it even so); otherwise the only or the likeliest of the kinds it can be.
// Error "not a picture: ..." when it can be none, naming what the file's length, segment and
// offset say and the kinds --mode would read it as.
Result<Guess> GuessKind(const BsaveFile& file, const ReadOptions& options,
                        const Kind* forced = nullptr);

// The rule, in words, for info and --help.
std::string GuessRule();

// The bits a byte that a reading of the file tells its bytes in.
double ReadingScore(const Kind& kind, const BsaveFile& file, const Reading& reading);
// Of a reading's pixels that match the one beside them or the one two to their left, the
// share that match only the latter.
double PairShare(const Reading& reading);
// The share of its bits that a reading's pixels are told in fewer when each one's place in a
// pair is known.
double PairedPixels(const Kind& kind, const Reading& reading);

}  // namespace korvanel::image
