// Dumps of the CGA's 320 x 200 four-colour screen: 16 KB from B800:0000, the even rows in
// the first 8 KB and the odd rows in the second, 80 bytes a row, two bits a pixel.
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"
#include "image/screen_kind.hpp"

namespace korvanel::image {

namespace {

class Cga4Screen final : public ScreenKind {
 public:
  std::string_view name() const override { return "cga4-screen"; }
  std::string_view title() const override {
    return "CGA 4-colour screen dump (SCREEN 1, B800, 16384 bytes)";
  }
  const ScreenLayout& layout() const override {
    static constexpr ScreenLayout kLayout{0xB800, 320, 200, 2, 2, 0x2000, 80, 16384, "SCREEN 1"};
    return kLayout;
  }
  Palette DefaultPalette(const CgaPalette& cga) const override { return CgaFourColours(cga); }
};

}  // namespace

const Kind& Cga4ScreenKind() {
  static const Cga4Screen kind;
  return kind;
}

}  // namespace korvanel::image
