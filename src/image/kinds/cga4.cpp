// Four-colour GET blocks of the CGA's 320 x 200 mode (SCREEN 1): the width field is in bits,
// two to a pixel.
#include "image/block_kind.hpp"
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"

namespace korvanel::image {

namespace {

class Cga4Blocks final : public PackedBlockKind {
 public:
  std::string_view name() const override { return "cga4"; }
  std::string_view title() const override {
    return "CGA 4-colour GET blocks (SCREEN 1): two bits a pixel";
  }
  PackedMode mode() const override { return {2, 320, 200}; }
  Palette DefaultPalette(const CgaPalette& cga) const override { return CgaFourColours(cga); }
  std::string_view screen_statement() const override { return "SCREEN 1"; }
};

}  // namespace

const Kind& Cga4BlocksKind() {
  static const Cga4Blocks kind;
  return kind;
}

}  // namespace korvanel::image
