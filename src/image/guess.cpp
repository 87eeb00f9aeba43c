#include "image/guess.hpp"

#include <algorithm>
#include <cmath>

#include "image/block_kind.hpp"
#include "image/kinds/kinds.hpp"
#include "image/picture_bits.hpp"

namespace korvanel::image {

namespace {

// Two readings of the same bytes: the same pictures in the same places, lacking the same.
bool SameBytes(const Reading& a, const Reading& b) {
  return a.missing == b.missing && a.images.size() == b.images.size() &&
         a.explained.size() == b.explained.size() &&
         std::equal(
             a.explained.begin(), a.explained.end(), b.explained.begin(),
             [](const Span& x, const Span& y) { return x.begin == y.begin && x.end == y.end; });
}

// Why a file is no picture: the reason of the kind its segment points to.
std::string WhyNoPicture(const BsaveFile& file, const std::vector<Candidate>& refused) {
  const bool screen = IsScreenSegment(file.segment);
  for (const Candidate& candidate : refused) {
    if (candidate.kind->is_block() == screen) continue;
    const std::string& why = candidate.fit.why;
    if (screen && (why.find("is saved from") != std::string::npos)) continue;
    return why;
  }
  return refused.empty() ? std::string("no kind fits") : refused.front().fit.why;
}

}  // namespace

double ReadingScore(const Kind& kind, const BsaveFile& file, const Reading& reading) {
  PictureBits bits;
  if (reading.cells.empty()) {
    for (const Image& image : reading.images) bits.AddPicture(image.picture, kind.bits_per_pixel());
  } else {
    for (const Picture& cells : reading.cells) bits.AddPicture(cells, 8);
  }
  std::vector<bool> read(file.data.size(), false);
  for (const Span& span : reading.explained)
    std::fill(read.begin() + static_cast<std::ptrdiff_t>(std::min(span.begin, read.size())),
              read.begin() + static_cast<std::ptrdiff_t>(std::min(span.end, read.size())), true);
  std::vector<std::uint8_t> unread;
  for (std::size_t i = 0; i < read.size(); ++i)
    if (!read[i]) unread.push_back(file.data[i]);
  bits.AddUnread(unread);
  std::size_t needed = reading.missing;
  for (const Span& span : reading.explained) needed += span.end - span.begin;
  bits.AddMissing(reading.missing, needed);
  return bits.bits() / static_cast<double>(std::max<std::size_t>(1, file.data.size()));
}

double PairedPixels(const Kind& kind, const Reading& reading) {
  PictureBits plain, paired(true);
  for (const Image& image : reading.images) {
    plain.AddPicture(image.picture, kind.bits_per_pixel());
    paired.AddPicture(image.picture, kind.bits_per_pixel());
  }
  return plain.bits() > 0 ? (plain.bits() - paired.bits()) / plain.bits() : 0;
}

Guess GuessKind(const BsaveFile& file, const ReadOptions& options, const Kind* forced) {
  Guess guess;
  if (forced != nullptr) {
    ReadOptions by_hand = options;
    by_hand.forced = true;
    const Identification fit = forced->Identify(file, by_hand);
    if (!fit.possible)
      throw Error("cannot be read as " + std::string(forced->name()) + ": " + fit.why);
    guess.kind = forced;
    guess.forced = true;
    guess.reading = forced->Read(file, by_hand);
    guess.candidates.push_back({forced, fit, 0});
    return guess;
  }
  std::vector<Candidate> refused;
  std::vector<Reading> readings;
  for (const Kind* kind : Kinds()) {
    Identification fit = kind->Identify(file, options);
    if (!fit.possible) {
      refused.push_back({kind, std::move(fit), 0});
      continue;
    }
    guess.candidates.push_back({kind, std::move(fit), 0});
    readings.push_back(kind->Read(file, options));
  }
  if (guess.candidates.empty()) throw Error("not a picture: " + WhyNoPicture(file, refused));
  std::size_t best = 0;
  if (guess.candidates.size() > 1) {
    guess.guessed = true;
    for (std::size_t i = 0; i < guess.candidates.size(); ++i) {
      guess.candidates[i].score = ReadingScore(*guess.candidates[i].kind, file, readings[i]);
      if (guess.candidates[i].score < guess.candidates[best].score) best = i;
    }
    // From the fewest bits to smaller pixels of the same bytes, while those are no halves and
    // no noise.
    for (bool smaller = true; smaller;) {
      smaller = false;
      const Kind& larger = *guess.candidates[best].kind;
      for (std::size_t i = 0; i < guess.candidates.size(); ++i) {
        const Kind& kind = *guess.candidates[i].kind;
        if (kind.bits_per_pixel() * 2 != larger.bits_per_pixel() ||
            kind.is_block() != larger.is_block() || !readings[i].cells.empty() ||
            !SameBytes(readings[i], readings[best]))
          continue;
        if (guess.candidates[i].score <= guess.candidates[best].score + kNearBits &&
            PairedPixels(kind, readings[i]) < kPairedPixels) {
          best = i;
          smaller = true;
        }
        break;
      }
    }
  }
  // The tutorial's own kind, whenever it is nearly as likely: a file too small to tell is
  // taken as it always was.
  const double bytes = static_cast<double>(std::max<std::size_t>(1, file.data.size()));
  for (std::size_t i = 0; i < guess.candidates.size(); ++i)
    if (guess.candidates[i].kind == &Ega16Kind() &&
        guess.candidates[i].score <=
            std::max(kTutorialKindNear * guess.candidates[best].score,
                     guess.candidates[best].score + kTutorialKindBits / bytes))
      best = i;
  guess.kind = guess.candidates[best].kind;
  guess.reading = std::move(readings[best]);
  // The chosen first, then the others by their scores.
  std::swap(guess.candidates[0], guess.candidates[best]);
  std::stable_sort(guess.candidates.begin() + 1, guess.candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  return guess;
}

std::string GuessRule() {
  return "the likeliest reading tells the file's bytes in the fewest bits: each bit of a "
         "pixel foretold by the pixels to its left and above; a byte left unread costs 8 bits "
         "(a 0 almost nothing), and so does each byte a reading lacks beyond an eighth of what "
         "it needs. Of two readings of the same bytes, one with twice the bits a pixel of the "
         "other, the smaller pixels win if they cost at most 1 bit a byte more and show no "
         "pairs (knowing a pixel's place in its pair saves under 2.5% of their bits); and "
         "16-colour planar blocks, the tutorial's own, win if they cost at most a fifth more "
         "than the likeliest, or 64 bits more in all";
}

}  // namespace korvanel::image
