#include "bax/view.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "front/core/screen_host.hpp"
#include "image/convert.hpp"
#include "image/kinds/kinds.hpp"
#include "pc/fonts.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"

namespace korvanel::bax {

using namespace image;

namespace {

// Text screens of 80 columns in colour are shown as the PC's own text screen.
bool IsColourText(const Shown& shown) {
  return shown.kind->name() == "text80" && shown.file.segment != 0xB000;
}

// The first block as PUT takes it, checked to fit the screen.
runtime::ImageBuffer ScreenBlock(const std::filesystem::path& file, const Picture& picture) {
  if (picture.width > kMaxPictureWidth || picture.height > kMaxPictureHeight)
    throw Error(file.string() + ": a " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + " block does not fit the 640x350 screen");
  // The block again from its pixels, so a tail missing from the file is put as colour 0.
  const std::vector<std::uint8_t> block = EncodeBlock(picture);
  runtime::ImageBuffer buffer((block.size() + 1) / 2);
  std::copy(block.begin(), block.end(), buffer.bytes().begin());
  return buffer;
}

// What the frontend is shown in place of the PC's own screen, and what it holds.
struct Display {
  pc::TextScreen text;
  Picture canvas;
  std::vector<std::uint8_t> palette;  // 3 bytes a colour
  pc::ScreenView view;
};

void Prepare(const Shown& shown, Display& display) {
  const Image& image = shown.reading.images.front();
  pc::ScreenView& view = display.view;
  view.palette = DefaultPaletteValues();
  view.font = pc::kFont8x14;
  view.font_height = 14;
  // Apart from every generation the PC's own screen has, so that the view is drawn.
  view.generation = std::uint64_t{1} << 63;
  if (IsColourText(shown) && shown.reading.cells.size() >= 2) {
    // The cells of the first page, at the rows they were saved from.
    const Picture& characters = shown.reading.cells[0];
    const Picture& attributes = shown.reading.cells[1];
    const int top = image.top / 14;
    for (int row = 0; row < characters.height && top + row < 25; ++row)
      for (int column = 0; column < characters.width && column < 80; ++column)
        display.text.Put(top + row, column,
                         {characters.at(column, row), attributes.at(column, row)});
    display.text.SetCursorShape({0x20, 0});
    view.text = &display.text;
    return;
  }
  // The picture on its mode's screen: a block in the middle, as a program puts it there; a
  // part of a screen at its place.
  const ScreenShape screen =
      shown.reading.screen.width > 0 ? shown.reading.screen : shown.kind->screen();
  display.canvas = shown.kind == &PaletteFileKind()
                       ? Picture(image.picture.width, image.picture.height)
                       : Picture(screen.width, std::max(screen.height, image.picture.height));
  const int left =
      shown.kind->is_block() ? std::max(0, (screen.width - image.picture.width) / 2) : image.left;
  const int top =
      shown.kind->is_block() ? std::max(0, (screen.height - image.picture.height) / 2) : image.top;
  for (int y = 0; y < image.picture.height && top + y < display.canvas.height; ++y)
    for (int x = 0; x < image.picture.width && left + x < display.canvas.width; ++x)
      display.canvas.at(left + x, top + y) = image.picture.at(x, y);
  for (const Rgb& c : shown.palette) display.palette.insert(display.palette.end(), {c.r, c.g, c.b});
  view.graphics = true;
  view.picture = {display.canvas.width, display.canvas.height, display.canvas.pixels,
                  display.palette};
}

// The PC's link, its screen replaced by the view.
class ShownLink final : public pc::HostLink {
 public:
  ShownLink(pc::HostLink& pc, const pc::ScreenView& view) : pc_(pc), view_(view) {}
  pc::ScreenView Screen() const override { return view_; }
  void Key(pc::KeyEvent event) override { pc_.Key(event); }
  bool KeyBufferFull() const override { return pc_.KeyBufferFull(); }
  void ReleaseKeys() override { pc_.ReleaseKeys(); }
  std::optional<std::chrono::steady_clock::time_point> SleepDeadline() const override {
    return pc_.SleepDeadline();
  }

 private:
  pc::HostLink& pc_;
  const pc::ScreenView& view_;
};

// The frontend's host, shown the view while the PC waits for its key.
class ShownHost final : public pc::Host {
 public:
  ShownHost(pc::Host& host, const pc::ScreenView& view) : host_(host), view_(view) {}
  void Idle(pc::HostLink& pc, pc::IdleKind kind) override {
    ShownLink link(pc, view_);
    host_.Idle(link, kind);
  }
  void KeyWaitBegins(pc::HostLink& pc) override {
    ShownLink link(pc, view_);
    host_.KeyWaitBegins(link);
  }
  void ProgramEnds(pc::HostLink& pc, int exit_code) override { host_.ProgramEnds(pc, exit_code); }

 private:
  pc::Host& host_;
  const pc::ScreenView& view_;
};

// The picture until a key: a 16-colour block put on the graphics screen, anything else
// shown in place of the PC's screen while the PC waits.
void Show(pc::Host& host, const Shown& shown, const runtime::ImageBuffer* block,
          const std::function<void(pc::Pc&)>& after) {
  Display display;
  std::unique_ptr<ShownHost> shown_host;
  if (block == nullptr) {
    Prepare(shown, display);
    shown_host = std::make_unique<ShownHost>(host, display.view);
  }
  pc::Pc machine(pc::PcConfig{}, shown_host ? static_cast<pc::Host&>(*shown_host) : host);
  runtime::Runtime rt(machine);
  try {
    if (block != nullptr) {
      const Picture& picture = shown.reading.images.front().picture;
      rt.SetMode(9);
      rt.PutBlock(static_cast<std::int16_t>((kMaxPictureWidth - picture.width) / 2),
                  static_cast<std::int16_t>((kMaxPictureHeight - picture.height) / 2), *block,
                  runtime::PutPset);
    }
    rt.WaitKey();
    rt.EndProgram();
  } catch (const pc::ProgramEnd&) {
    // A key, the window's close button or the terminal going away end the view alike.
  }
  after(machine);
}

}  // namespace

void View(const std::filesystem::path& file, const Shown& shown, const ViewOptions& options,
          std::ostream& err) {
  const std::string& warning = shown.warnings;
  std::optional<runtime::ImageBuffer> block;
  if (shown.kind == &TutorialKind())
    block = ScreenBlock(file, shown.reading.images.front().picture);
  const runtime::ImageBuffer* put = block ? &*block : nullptr;
  front::ScreenOptions screen_options;
  screen_options.frontend = options.frontend;
  screen_options.title = "bax view " + file.string();
  screen_options.scale = options.scale;
  front::OpenedScreen screen = front::OpenScreenHost(screen_options);
  switch (screen.failure) {
    case front::OpenedScreen::Failure::kNone:
      break;
    case front::OpenedScreen::Failure::kWindow:
      throw NoDisplay(screen.error + "; bax topng draws the picture into a PNG instead");
    case front::OpenedScreen::Failure::kTerminal:
      throw NoDisplay(screen.error);
    case front::OpenedScreen::Failure::kNowhere:
      throw NoDisplay(
          "view needs a display for its window or a terminal to run in; bax topng draws the "
          "picture into a PNG instead");
  }
  // A window shows the warning at once; the terminal's screen would clear it away, so there
  // it comes after the view.
  const bool in_window = screen.frontend == front::Frontend::kWindow;
  if (in_window) err << warning << std::flush;
  Show(*screen.host, shown, put, [&screen](pc::Pc& machine) { screen.host->Leave(machine); });
  screen.host.reset();
  if (!in_window) err << warning << std::flush;
}

}  // namespace korvanel::bax
