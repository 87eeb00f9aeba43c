// Dumps of the 160 x 200 16-colour screen of the PCjr and Tandy 1000 (SCREEN 3): 16 KB from
// B800:0000 in the CGA's two banks, 80 bytes a row, four bits a pixel. Its size and segment
// are the CGA's; only its pixels tell it apart.
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"
#include "image/screen_kind.hpp"

namespace korvanel::image {

namespace {

class Tandy160Screen final : public ScreenKind {
 public:
  std::string_view name() const override { return "tandy160-screen"; }
  std::string_view title() const override {
    return "Tandy and PCjr 160x200 16-colour screen dump (SCREEN 3, B800, 16384 bytes)";
  }
  const ScreenLayout& layout() const override {
    static constexpr ScreenLayout kLayout{0xB800, 160, 200, 4, 2, 0x2000, 80, 16384, "SCREEN 3"};
    return kLayout;
  }
  Palette DefaultPalette(const CgaPalette&) const override { return EgaDefaultColours(); }
};

}  // namespace

const Kind& Tandy160ScreenKind() {
  static const Tandy160Screen kind;
  return kind;
}

}  // namespace korvanel::image
