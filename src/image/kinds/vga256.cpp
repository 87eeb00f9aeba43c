// 256-colour GET blocks of the 320 x 200 mode (SCREEN 13): the width field is 8 times the
// pixels, one byte a pixel.
#include "image/block_kind.hpp"
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"

namespace korvanel::image {

namespace {

class Vga256Blocks final : public PackedBlockKind {
 public:
  std::string_view name() const override { return "vga256"; }
  std::string_view title() const override {
    return "256-colour GET blocks (SCREEN 13): one byte a pixel";
  }
  PackedMode mode() const override { return {8, 320, 200}; }
  Palette DefaultPalette(const CgaPalette&) const override { return Vga256DefaultPalette(); }
  std::string_view screen_statement() const override { return "SCREEN 13"; }
};

}  // namespace

const Kind& Vga256BlocksKind() {
  static const Vga256Blocks kind;
  return kind;
}

}  // namespace korvanel::image
