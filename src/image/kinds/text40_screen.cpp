// Dumps of the 40-column text screen: 40 x 25 cells, 2000 bytes.
#include "image/kinds/kinds.hpp"
#include "image/text_kind.hpp"

namespace korvanel::image {

namespace {

class Text40Screen final : public TextScreenKind {
 public:
  std::string_view name() const override { return "text40"; }
  std::string_view title() const override {
    return "40x25 text screen dump (SCREEN 0, B800 or B000, 2000 bytes)";
  }
  int columns() const override { return 40; }
};

}  // namespace

const Kind& Text40ScreenKind() {
  static const Text40Screen kind;
  return kind;
}

}  // namespace korvanel::image
