// 16-colour GET blocks of the Tandy 1000 and PCjr (SCREEN 5, 320 x 200, and SCREEN 3): the
// width field is in bits, four to a pixel.
#include "image/block_kind.hpp"
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"

namespace korvanel::image {

namespace {

class Tandy16Blocks final : public PackedBlockKind {
 public:
  std::string_view name() const override { return "tandy16"; }
  std::string_view title() const override {
    return "Tandy and PCjr 16-colour GET blocks (SCREEN 3 and 5): four bits a pixel";
  }
  PackedMode mode() const override { return {4, 320, 200}; }
  Palette DefaultPalette(const CgaPalette&) const override { return EgaDefaultColours(); }
  std::string_view screen_statement() const override { return "SCREEN 5"; }
};

}  // namespace

const Kind& Tandy16BlocksKind() {
  static const Tandy16Blocks kind;
  return kind;
}

}  // namespace korvanel::image
