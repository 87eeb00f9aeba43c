// Dumps of the 80-column text screen: 80 x 25 cells, 4000 bytes.
#include "image/kinds/kinds.hpp"
#include "image/text_kind.hpp"

namespace korvanel::image {

namespace {

class Text80Screen final : public TextScreenKind {
 public:
  std::string_view name() const override { return "text80"; }
  std::string_view title() const override {
    return "80x25 text screen dump (SCREEN 0, B800 or B000, 4000 bytes)";
  }
  int columns() const override { return 80; }
};

}  // namespace

const Kind& Text80ScreenKind() {
  static const Text80Screen kind;
  return kind;
}

}  // namespace korvanel::image
