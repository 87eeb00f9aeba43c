// Two-colour GET blocks of the CGA's 640 x 200 mode (SCREEN 2): one bit a pixel, white on
// black.
#include "image/block_kind.hpp"
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"

namespace korvanel::image {

namespace {

class Cga2Blocks final : public PackedBlockKind {
 public:
  std::string_view name() const override { return "cga2"; }
  std::string_view title() const override {
    return "CGA 2-colour GET blocks (SCREEN 2): one bit a pixel";
  }
  PackedMode mode() const override { return {1, 640, 200}; }
  Palette DefaultPalette(const CgaPalette&) const override {
    const Palette c = EgaDefaultColours();
    return {c[0], c[15]};
  }
  std::string_view screen_statement() const override { return "SCREEN 2"; }
};

}  // namespace

const Kind& Cga2BlocksKind() {
  static const Cga2Blocks kind;
  return kind;
}

}  // namespace korvanel::image
