// The frame conversion's one table of paths, and the choice of the fastest that this CPU runs.
#include "front/core/frame_paths.hpp"

#include "front/core/frame.hpp"

namespace korvanel::front {

namespace {

bool Always() {
  return true;
}

using namespace frame_paths;

constexpr FrameConversion kConversions[] = {
    {"portable", Always, ConvertPortable, ConvertPortable},
#if KORVANEL_FRAME_X86
    {"avx2", RunsAvx2, ConvertAvx2, ConvertAvx2},
    {"avx2-gfni", RunsAvx2Gfni, ConvertAvx2Gfni, ConvertAvx2Gfni},
    {"avx512-vbmi", RunsAvx512, ConvertAvx512, ConvertAvx512},
#endif
};

// The fastest conversion this CPU runs.
const FrameConversion& Best() {
  static const FrameConversion& best = [&]() -> const FrameConversion& {
    const FrameConversion* chosen = &kConversions[0];
    for (const FrameConversion& c : kConversions)
      if (c.runs()) chosen = &c;
    return *chosen;
  }();
  return best;
}

}  // namespace

std::span<const FrameConversion> FrameConversions() {
  return kConversions;
}

void ConvertFrame(const pc::ScreenView& view, RgbFrame out) {
  Best().rgb(view, out);
}

void ConvertFrame(const pc::ScreenView& view, XrgbFrame out) {
  Best().xrgb(view, out);
}

}  // namespace korvanel::front
