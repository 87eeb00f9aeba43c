// Dumps of the 320 x 200 16-colour screen of the Tandy 1000 and PCjr (SCREEN 5): 32 KB from
// B800:0000 in four banks of 8 KB (row y in bank y mod 4), 160 bytes a row, four bits a
// pixel. Their BASIC needs 32 KB of video memory for it first (CLEAR , , , 32768).
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"
#include "image/screen_kind.hpp"

namespace korvanel::image {

namespace {

class Tandy320Screen final : public ScreenKind {
 public:
  std::string_view name() const override { return "tandy320-screen"; }
  std::string_view title() const override {
    return "Tandy and PCjr 320x200 16-colour screen dump (SCREEN 5, B800, 32768 bytes)";
  }
  const ScreenLayout& layout() const override {
    static constexpr ScreenLayout kLayout{
        0xB800, 320, 200, 4, 4, 0x2000, 160, 32768, "CLEAR , , , 32768: SCREEN 5"};
    return kLayout;
  }
  Palette DefaultPalette(const CgaPalette&) const override { return EgaDefaultColours(); }
};

}  // namespace

const Kind& Tandy320ScreenKind() {
  static const Tandy320Screen kind;
  return kind;
}

}  // namespace korvanel::image
