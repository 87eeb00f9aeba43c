/*
 * Parses palette lists and turns true-colour pixels into colour numbers. MapToPalette first
 * settles the pixels that are fixed or match a palette colour exactly, then sends the rest through
 * plain nearest matching, an ordered threshold pattern or error diffusion. All three choose
 * through one Matcher, which holds the palette converted once to linear light and to OKLab:
 * distances are measured in OKLab, while mixing and errors are reckoned in linear light.
 */
#include "image/colour_map.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/bsave_file.hpp"
#include "image/small_sort.hpp"

namespace korvanel::image {

namespace {

struct Linear {
  float r, g, b;
};
struct Lab {
  float l, a, b;
};

// The sRGB decoding curve, from 0-255 to 0-1: a straight piece near black and a power above it.
float ToLinear(float srgb) {
  const float c = srgb / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Built on the first call and shared after that, so pow runs 256 times and not for every pixel.
// Initialising a function's static is thread-safe in C++.
const std::array<float, 256>& LinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = ToLinear(static_cast<float>(i));
    return t;
  }();
  return table;
}

Linear ToLinear(const Rgb& c) {
  const auto& t = LinearTable();
  return {t[c.r], t[c.g], t[c.b]};
}

// The cube root in plain arithmetic, no library call: the C libraries' cbrtf differ in the
// last bit (glibc's and the web page's), and a last bit can tip a colour between two
// palette entries, so that the page would make another file than bax. From a first guess
// off by a few percent (the exponent divided by three), three Newton steps in double reach
// well below a float's precision; every step is one IEEE operation, the same everywhere.
float CubeRoot(float x) {
  if (!(x > 0) || !(x < INFINITY)) return x;  // 0, negatives (never asked), NaN, infinity
  double scale = 1;
  // Below the normal floats the guess is off by far more; a power of two, taken out, is exact.
  if (x < 1e-30f) {
    // The cube root of 2^90 is 2^30, so the factor taken in here is undone by scale, 2^-30, at the
    // end.
    x *= 0x1p90f;
    scale = 0x1p-30;
  }
  std::uint32_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  // Read as an integer, a float's bits grow roughly with its logarithm, so a third of them plus a
  // constant lies near the bits of the cube root. For 1.0, 0x3F800000 / 3 + 0x2A508C2D =
  // 0x3F7B36D7, about 0.981; one Newton step brings that to about 1.0004.
  bits = bits / 3 + 0x2A508C2D;
  float guess = 0;
  std::memcpy(&guess, &bits, sizeof guess);
  const double a = x;
  double y = guess;
  for (int step = 0; step < 3; ++step) y = (2 * y + a / (y * y)) / 3;
  return static_cast<float>(y * scale);
}

// The weights in each of the first three rows add up to 1, so a grey gives equal l, m and s. The
// last two rows of the result add up to about 0, which puts greys at a and b near 0.
Lab ToOkLab(const Linear& c) {
  const float l = CubeRoot(0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b);
  const float m = CubeRoot(0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b);
  const float s = CubeRoot(0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// The palette ready for matching: linear[i] and lab[i] belong to palette[i]. The span is borrowed,
// so the caller's palette must outlive the Matcher, and it needs at least one colour, since
// Nearest answers 0 even for none.
struct Matcher {
  std::span<const Rgb> palette;
  std::vector<Lab> lab;
  std::vector<Linear> linear;

  explicit Matcher(std::span<const Rgb> p) : palette(p) {
    for (const Rgb& c : p) {
      linear.push_back(ToLinear(c));
      lab.push_back(ToOkLab(linear.back()));
    }
  }
  int size() const { return static_cast<int>(palette.size()); }
  // The lowest colour number wins where the palette holds a colour twice; -1 means it is not
  // there.
  int Exact(const Rgb& c) const {
    for (int i = 0; i < size(); ++i)
      if (palette[static_cast<std::size_t>(i)] == c) return i;
    return -1;
  }
  int Nearest(const Linear& c) const {
    const Lab want = ToOkLab(c);
    int best = 0;
    float best_distance = INFINITY;
    for (int i = 0; i < size(); ++i) {
      const Lab& p = lab[static_cast<std::size_t>(i)];
      // The squared distance orders colours as the distance itself does, so no root is taken.
      const float d = (want.l - p.l) * (want.l - p.l) + (want.a - p.a) * (want.a - p.a) +
                      (want.b - p.b) * (want.b - p.b);
      // Strictly less, so the first of equally near colours is kept.
      if (d < best_distance) {
        best_distance = d;
        best = i;
      }
    }
    return best;
  }
};

// The 8x8 Bayer matrix: thresholds 0-63 spread so that every level is a dispersed pattern.
constexpr std::array<std::array<int, 8>, 8> kBayer{{{0, 32, 8, 40, 2, 34, 10, 42},
                                                    {48, 16, 56, 24, 50, 18, 58, 26},
                                                    {12, 44, 4, 36, 14, 46, 6, 38},
                                                    {60, 28, 52, 20, 62, 30, 54, 22},
                                                    {3, 35, 11, 43, 1, 33, 9, 41},
                                                    {51, 19, 59, 27, 49, 17, 57, 25},
                                                    {15, 47, 7, 39, 13, 45, 5, 37},
                                                    {63, 31, 55, 23, 61, 29, 53, 21}}};

// Ordered dithering for a palette of any shape: a mix of 16 palette colours whose mean in
// linear light is the wanted colour (each pick the nearest to the wanted colour plus the
// error so far), ordered by luminance; the threshold map picks one of them.
int OrderedPick(const Linear& goal, int threshold, const Matcher& matcher) {
  constexpr int kMix = 16;
  std::array<int, kMix> mix{};
  Linear error{0, 0, 0};
  for (int& pick : mix) {
    // The goal plus the carried error can leave 0-1, where no colour lies, so the attempt is
    // clamped. The error itself is carried on unclamped.
    const Linear attempt{std::clamp(goal.r + error.r, 0.0f, 1.0f),
                         std::clamp(goal.g + error.g, 0.0f, 1.0f),
                         std::clamp(goal.b + error.b, 0.0f, 1.0f)};
    pick = matcher.Nearest(attempt);
    const Linear& p = matcher.linear[static_cast<std::size_t>(pick)];
    // The running sum of goal minus pick. For a linear grey of 0.5 with black and white, the first
    // pick is white (error -0.5), the second black (error 0), and so on: 8 of each in the mix.
    error = {error.r + goal.r - p.r, error.g + goal.g - p.g, error.b + goal.b - p.b};
  }
  auto luminance = [&matcher](int colour) {
    const Linear& p = matcher.linear[static_cast<std::size_t>(colour)];
    return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b;
  };
  // From dark to light, so that a higher threshold gives a lighter pick and neighbouring
  // thresholds give similar ones.
  StableSortFew(mix.begin(), mix.end(), [&](int a, int b) { return luminance(a) < luminance(b); });
  // Thresholds 0-63 map to 0-15, four to each place in the mix. In the grey example 0-31 give
  // black and 32-63 white.
  return mix[static_cast<std::size_t>(threshold * kMix / 64)];
}

// One neighbour's share of a pixel's error: offset ahead (mirrored on right-to-left rows),
// offset down, weight.
struct Share {
  int ahead, down;
  float weight;
};
// The weights add up to 16/16: the whole error is passed on.
constexpr std::array<Share, 4> kFloyd{
    {{1, 0, 7 / 16.0f}, {-1, 1, 3 / 16.0f}, {0, 1, 5 / 16.0f}, {1, 1, 1 / 16.0f}}};
// Six shares of 1/8: a quarter of the error is dropped, which leaves more contrast in light and
// dark areas.
constexpr std::array<Share, 6> kAtkinson{{{1, 0, 1 / 8.0f},
                                          {2, 0, 1 / 8.0f},
                                          {-1, 1, 1 / 8.0f},
                                          {0, 1, 1 / 8.0f},
                                          {1, 1, 1 / 8.0f},
                                          {0, 2, 1 / 8.0f}}};

// Walks the rows in alternating directions and spreads each pixel's error to pixels not yet
// visited. wanted and given must both hold width x height entries, row by row.
void Diffuse(int width, int height, std::span<const Rgb> wanted, std::span<const int> given,
             const Matcher& matcher, std::span<const Share> shares, Picture& out) {
  // Each entry is the pixel's own colour plus the error it has received so far.
  std::vector<Linear> work(wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) work[i] = ToLinear(wanted[i]);
  for (int y = 0; y < height; ++y) {
    const bool forward = y % 2 == 0;
    for (int step = 0; step < width; ++step) {
      const int x = forward ? step : width - 1 - step;
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (given[i] >= 0) {
        out.at(x, y) = static_cast<std::uint8_t>(given[i]);
        continue;
      }
      // The error below is taken from this clamped colour, so an excess outside 0-1 is dropped
      // here and does not build up along a row.
      const Linear c{std::clamp(work[i].r, 0.0f, 1.0f), std::clamp(work[i].g, 0.0f, 1.0f),
                     std::clamp(work[i].b, 0.0f, 1.0f)};
      const int chosen = matcher.Nearest(c);
      out.at(x, y) = static_cast<std::uint8_t>(chosen);
      const Linear& p = matcher.linear[static_cast<std::size_t>(chosen)];
      const Linear error{c.r - p.r, c.g - p.g, c.b - p.b};
      for (const Share& share : shares) {
        // On a right-to-left row ahead means to the left: from x = 5, a share with ahead 1 goes to
        // x = 4.
        const int nx = x + (forward ? share.ahead : -share.ahead);
        const int ny = y + share.down;
        // down is never negative, so ny needs no lower bound. A share that falls off the picture
        // is lost, not given to another neighbour.
        if (nx < 0 || nx >= width || ny >= height) continue;
        const std::size_t n = static_cast<std::size_t>(ny) * width + nx;
        if (given[n] >= 0) continue;
        work[n].r += error.r * share.weight;
        work[n].g += error.g * share.weight;
        work[n].b += error.b * share.weight;
      }
    }
  }
}

}  // namespace

PaletteValues DefaultPaletteValues() {
  return kEgaDefaultPalette;
}

Palette PaletteFrom(std::span<const std::uint8_t> values) {
  Palette palette;
  for (const std::uint8_t value : values) palette.push_back(EgaColour(value));
  return palette;
}

// ParsePaletteList succeeds with exactly 16 values, so the copy fills the array and cannot run
// past it.
Result<PaletteValues> ParsePaletteValues(std::string_view text) {
  const Result<std::vector<std::uint8_t>> parsed = ParsePaletteList(text, 16);
  if (!parsed) return parsed.error();
  const std::vector<std::uint8_t>& list = *parsed;
  PaletteValues values{};
  std::copy(list.begin(), list.end(), values.begin());
  return values;
}

Result<std::vector<std::uint8_t>> ParsePaletteList(std::string_view text, std::size_t wanted) {
  std::vector<std::uint8_t> values;
  std::size_t count = 0;
  std::size_t at = 0;
  while (true) {
    // find gives npos when no comma is left; min turns that into the end of the text, which also
    // ends the loop.
    const std::size_t comma = std::min(text.find(',', at), text.size());
    std::string_view item = text.substr(at, comma - at);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // One or two decimal digits and nothing else, so stoi cannot throw. Signs, hex and empty
    // items, such as the one after a trailing comma, become -1 and are refused; "07" is 7.
    const bool digits =
        !item.empty() && item.size() <= 2 &&
        std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int value = digits ? std::stoi(std::string(item)) : -1;
    if (value < 0 || value > 63)
      return Error("--palette: \"" + std::string(item) + "\" is not a palette value 0-63");
    // Stops at the first value too many; too few can be known only after the loop.
    if (count == wanted) return Error("--palette: more than " + std::to_string(wanted) + " values");
    values.push_back(static_cast<std::uint8_t>(value));
    ++count;
    if (comma == text.size()) break;
    at = comma + 1;
  }
  if (count != wanted)
    return Error("--palette: " + std::to_string(count) + " values, " + std::to_string(wanted) +
                 " needed");
  return values;
}

// Converts the whole palette on each call, so for many pixels one Matcher kept across them, as in
// MapToPalette, is cheaper.
int NearestColour(const Rgb& colour, std::span<const Rgb> palette) {
  const Matcher matcher(palette);
  const int exact = matcher.Exact(colour);
  return exact >= 0 ? exact : matcher.Nearest(ToLinear(colour));
}

// wanted must hold width x height colours, and fixed must be empty or just as long.
Picture MapToPalette(int width, int height, std::span<const Rgb> wanted,
                     std::span<const std::int16_t> fixed, std::span<const Rgb> palette,
                     Dither dither) {
  const Matcher matcher(palette);
  Picture out(width, height);
  // Colour numbers settled before any mapping: the fixed ones, then exact palette colours.
  std::vector<int> given(wanted.size());
  // A fixed number goes before an exact match; -1 marks the pixels still to be mapped.
  for (std::size_t i = 0; i < wanted.size(); ++i)
    given[i] = !fixed.empty() && fixed[i] >= 0 ? fixed[i] : matcher.Exact(wanted[i]);
  // The two diffusions need the whole picture in order, because each pixel depends on earlier
  // ones. The other two treat every pixel on its own in the loop below.
  switch (dither) {
    case Dither::kFloyd:
      Diffuse(width, height, wanted, given, matcher, kFloyd, out);
      return out;
    case Dither::kAtkinson:
      Diffuse(width, height, wanted, given, matcher, kAtkinson, out);
      return out;
    case Dither::kNone:
    case Dither::kOrdered:
      break;
  }
  const auto& t = LinearTable();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (given[i] >= 0) {
        out.at(x, y) = static_cast<std::uint8_t>(given[i]);
        continue;
      }
      const Linear c{t[wanted[i].r], t[wanted[i].g], t[wanted[i].b]};
      // The threshold depends on the position alone, so the pattern repeats every 8 pixels both
      // ways.
      const int chosen =
          dither == Dither::kNone
              ? matcher.Nearest(c)
              : OrderedPick(
                    c, kBayer[static_cast<std::size_t>(y % 8)][static_cast<std::size_t>(x % 8)],
                    matcher);
      out.at(x, y) = static_cast<std::uint8_t>(chosen);
    }
  return out;
}

}  // namespace korvanel::image
