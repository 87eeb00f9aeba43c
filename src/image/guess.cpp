#include "image/guess.hpp"

#include <algorithm>
#include <cmath>

#include "image/block_kind.hpp"
#include "image/kinds/kinds.hpp"
#include "image/number_text.hpp"
#include "image/picture_bits.hpp"
#include "image/small_sort.hpp"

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

std::string Score(double score) {
  return FixedTwo(score);
}

// "vga256, tandy16 or cga4".
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

// Why a file is no picture: what its length, segment and offset say against each family of
// kinds, and the kinds that would read it by hand.
std::string WhyNoPicture(const BsaveFile& file, const std::vector<Candidate>& refused,
                         const ReadOptions& options) {
  auto reason = [&refused](auto&& fits) -> std::string {
    for (const Candidate& candidate : refused)
      if (fits(*candidate.kind)) return candidate.fit.why;
    return {};
  };
  std::string why;
  if (IsScreenSegment(file.segment)) {
    // The display memory: a screen saved from there says why.
    const std::uint16_t segment = file.segment == 0xB000 ? 0xB800 : file.segment;
    why = reason([segment](const Kind& kind) { return kind.segment() == segment; });
  } else {
    why = std::to_string(file.data.size()) + " bytes from " + Hex(file.segment) + ":" +
          Hex(file.offset).substr(2) + ": as GET blocks, " +
          reason([](const Kind& kind) { return &kind == &Ega16Kind(); }) +
          "; no screen's whole length (64000, 32768 or 16384 bytes) saved from elsewhere; " +
          reason([](const Kind& kind) { return &kind == &PaletteFileKind(); });
  }
  ReadOptions by_hand = options;
  by_hand.forced = true;
  std::vector<std::string> takers;
  for (const Kind* kind : Kinds())
    if (kind->Identify(file, by_hand).possible) takers.emplace_back(kind->name());
  if (takers.empty()) return why + "; no --mode reads it either";
  return why + "; --mode " + Listed(takers) + " would read it by hand";
}

// Of the characters of a text reading that match the one above them or the one two rows
// up, the share that match only the latter: a screen of 80 columns read as 40 shows its
// lines' halves so, each row like the one two up (both left halves, or both right ones).
double RowPairShare(const Reading& reading) {
  std::uint64_t above = 0, apart = 0;
  for (std::size_t i = 0; i < reading.cells.size(); i += 2) {
    const Picture& characters = reading.cells[i];
    for (int y = 2; y < characters.height; ++y)
      for (int x = 0; x < characters.width; ++x) {
        const std::uint8_t c = characters.at(x, y);
        if (c == characters.at(x, y - 1))
          ++above;
        else if (c == characters.at(x, y - 2))
          ++apart;
      }
  }
  return above + apart > 0 ? static_cast<double>(apart) / static_cast<double>(above + apart) : 0;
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
  // A block cut short keeps a quarter of itself at least (as much as a reading of its header
  // at a quarter of the bits a pixel would take); a screen is whole or a part, and lacks
  // little.
  bits.AddMissing(reading.missing, needed, kind.is_block() ? kBlockMayLack : kScreenMayLack);
  return bits.bits() / static_cast<double>(std::max<std::size_t>(1, file.data.size()));
}

double PairShare(const Reading& reading) {
  std::uint64_t beside = 0, apart = 0;
  for (const Image& image : reading.images) {
    const Picture& p = image.picture;
    for (int y = 0; y < p.height; ++y)
      for (int x = 2; x < p.width; ++x) {
        const std::uint8_t v = p.at(x, y);
        if (v == p.at(x - 1, y))
          ++beside;
        else if (v == p.at(x - 2, y))
          ++apart;
      }
  }
  return beside + apart > 0 ? static_cast<double>(apart) / static_cast<double>(beside + apart) : 0;
}

double PairedPixels(const Kind& kind, const Reading& reading) {
  PictureBits plain, paired(true);
  for (const Image& image : reading.images) {
    plain.AddPicture(image.picture, kind.bits_per_pixel());
    paired.AddPicture(image.picture, kind.bits_per_pixel());
  }
  return plain.bits() > 0 ? (plain.bits() - paired.bits()) / plain.bits() : 0;
}

Result<Guess> GuessKind(const BsaveFile& file, const ReadOptions& options, const Kind* forced) {
  Guess guess;
  if (forced != nullptr) {
    ReadOptions by_hand = options;
    by_hand.forced = true;
    const Identification fit = forced->Identify(file, by_hand);
    if (!fit.possible)
      return Error("cannot be read as " + std::string(forced->name()) + ": " + fit.why);
    guess.kind = forced;
    guess.forced = true;
    Result<Reading> reading = forced->Read(file, by_hand);
    if (!reading) return reading.error();
    guess.reading = std::move(*reading);
    guess.candidates.push_back({forced, fit, 0});
    guess.rule = "--mode";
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
    Result<Reading> reading = kind->Read(file, options);
    if (!reading) return reading.error();
    readings.push_back(std::move(*reading));
  }
  if (guess.candidates.empty())
    return Error("not a picture: " + WhyNoPicture(file, refused, options));
  std::vector<Candidate>& candidates = guess.candidates;
  std::size_t best = 0;
  guess.rule = "the only kind it can be";
  const double bytes = static_cast<double>(std::max<std::size_t>(1, file.data.size()));
  if (candidates.size() > 1) {
    guess.guessed = true;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      candidates[i].score = ReadingScore(*candidates[i].kind, file, readings[i]);
      if (candidates[i].score < candidates[best].score) best = i;
    }
    guess.rule = "the fewest bits";
    // From the fewest bits to smaller pixels of the same bytes, while those are no halves and
    // no noise.
    for (bool smaller = true; smaller;) {
      smaller = false;
      const Kind& larger = *candidates[best].kind;
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Kind& kind = *candidates[i].kind;
        if (!kind.packed() || !larger.packed() ||
            kind.bits_per_pixel() * 2 != larger.bits_per_pixel() ||
            kind.is_block() != larger.is_block() || !SameBytes(readings[i], readings[best]))
          continue;
        if (candidates[i].score <= candidates[best].score + kNearBits &&
            PairShare(readings[i]) < kPairedShare &&
            PairedPixels(kind, readings[i]) < kPairedBits) {
          guess.rule = "smaller pixels of the same bytes as " + std::string(larger.name()) +
                       "'s, " + Score(candidates[i].score - candidates[best].score) +
                       " bits a byte dearer, which show no pairs";
          best = i;
          smaller = true;
        }
        break;
      }
    }
    // Text of 40 columns whose rows come in pairs is text of 80.
    if (candidates[best].kind->name() == "text40" && RowPairShare(readings[best]) >= kPairedShare)
      for (std::size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].kind->name() == "text80") {
          guess.rule = "80 columns, though " + Score(candidates[i].score - candidates[best].score) +
                       " bits a byte dearer: read as 40, the rows come in pairs, halves of lines";
          best = i;
          break;
        }
    // A block whose headers account for every byte, over a reading that does not.
    if (!readings[best].exact) {
      std::optional<std::size_t> exact;
      for (std::size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].kind->is_block() && readings[i].exact &&
            (!exact || candidates[i].score < candidates[*exact].score))
          exact = i;
      if (exact &&
          candidates[*exact].score <= std::max(kExactNear * candidates[best].score,
                                               candidates[best].score + kExactBits / bytes)) {
        guess.rule = "its block headers account for every byte, " +
                     std::string(candidates[best].kind->name()) +
                     "'s do not, and it costs at most a fifth more";
        best = *exact;
      }
    }
  }
  // The tutorial's own kind, whenever it is nearly as likely: a file too small to tell is
  // taken as it always was.
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (i != best && candidates[i].kind == &Ega16Kind() &&
        (readings[i].exact || !readings[best].exact) &&
        candidates[i].score <= std::max(kTutorialKindNear * candidates[best].score,
                                        candidates[best].score + kTutorialKindBits / bytes)) {
      guess.rule = "the tutorial's own kind, at most a fifth dearer than " +
                   std::string(candidates[best].kind->name());
      best = i;
    }
  guess.kind = candidates[best].kind;
  guess.reading = std::move(readings[best]);
  StableSortFew(candidates.begin(), candidates.end(),
                [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  return guess;
}

std::string GuessRule() {
  return "the likeliest reading tells the file's bytes in the fewest bits: each bit of a "
         "pixel foretold by the pixels to its left and above; a byte left unread costs 8 bits "
         "(a 0 almost nothing), and so does each byte a block lacks beyond three quarters of "
         "what it needs (a screen, beyond an eighth). Of two readings of the same bytes, one with "
         "twice "
         "the bits a pixel of the other, the smaller pixels win if they cost at most 1 bit a "
         "byte more and show no pairs: fewer than 3 in 100 of their pixels that match the one "
         "beside them or the one two to their left match only the latter, and knowing a "
         "pixel's place in its pair saves under 2.5% of their bits; text read as 40 "
         "columns whose rows come in pairs so is text of 80. A block whose "
         "headers account for every byte of the file wins over a reading that leaves bytes or "
         "lacks some, if it costs at most a fifth more, or 64 bits more in all; and 16-colour "
         "planar blocks, the tutorial's own, win by the same margin over any reading, unless "
         "that one accounts for every byte and they do not";
}

}  // namespace korvanel::image
