// Dumps of the 256-colour mode's screen: 320 x 200 bytes from A000:0000, one a pixel, no
// palette inside (the program sets its own, or the power-on one stands).
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"
#include "image/screen_kind.hpp"

namespace korvanel::image {

namespace {

class Vga256Screen final : public ScreenKind {
 public:
  std::string_view name() const override { return "vga256-screen"; }
  std::string_view title() const override {
    return "256-colour screen dump (SCREEN 13, A000, 64000 bytes)";
  }
  const ScreenLayout& layout() const override {
    static constexpr ScreenLayout kLayout{0xA000, 320, 200, 8, 1, 0, 320, 64000, "SCREEN 13"};
    return kLayout;
  }
  Palette DefaultPalette(const CgaPalette&) const override { return Vga256DefaultPalette(); }
};

}  // namespace

const Kind& Vga256ScreenKind() {
  static const Vga256Screen kind;
  return kind;
}

}  // namespace korvanel::image
