// Dumps of the CGA's 640 x 200 two-colour screen: 16 KB from B800:0000, even rows then odd
// rows 8 KB apart, 80 bytes a row, one bit a pixel, white on black.
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"
#include "image/screen_kind.hpp"

namespace korvanel::image {

namespace {

class Cga2Screen final : public ScreenKind {
 public:
  std::string_view name() const override { return "cga2-screen"; }
  std::string_view title() const override {
    return "CGA 2-colour screen dump (SCREEN 2, B800, 16384 bytes)";
  }
  const ScreenLayout& layout() const override {
    static constexpr ScreenLayout kLayout{0xB800, 640, 200, 1, 2, 0x2000, 80, 16384, "SCREEN 2"};
    return kLayout;
  }
  Palette DefaultPalette(const CgaPalette&) const override {
    const Palette c = EgaDefaultColours();
    return {c[0], c[15]};
  }
};

}  // namespace

const Kind& Cga2ScreenKind() {
  static const Cga2Screen kind;
  return kind;
}

}  // namespace korvanel::image
