#include "bax/view.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "front/core/screen_host.hpp"
#include "image/convert.hpp"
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

// An 80-column colour text screen on the PC's own text screen, its cursor hidden.
void PutText(const Shown& shown, pc::TextScreen& text) {
  const std::span<const std::uint8_t> data = shown.file.data;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      const std::size_t at = static_cast<std::size_t>(row * 80 + column) * 2;
      text.Put(row, column,
               {at < data.size() ? data[at] : std::uint8_t{0},
                at + 1 < data.size() ? data[at + 1] : std::uint8_t{0}});
    }
  text.SetCursorShape({0x20, 0});
}

// The picture as the frontend shows it in place of the PC's screen: on its mode's screen (a
// block in the middle, as a program puts it there), and that screen over the whole frame,
// each of its rows and columns repeated to fill it.
std::vector<std::uint8_t> Frame(const Shown& shown) {
  const Picture& image = shown.reading.images.front().picture;
  const ScreenShape screen = shown.kind->screen();
  Picture canvas = shown.kind->is_block() ? Picture(screen.width, screen.height) : image;
  if (shown.kind->is_block()) {
    const int left = std::max(0, (screen.width - image.width) / 2);
    const int top = std::max(0, (screen.height - image.height) / 2);
    for (int y = 0; y < image.height && top + y < screen.height; ++y)
      for (int x = 0; x < image.width && left + x < screen.width; ++x)
        canvas.at(left + x, top + y) = image.at(x, y);
  }
  return PictureFrame(canvas, shown.palette);
}

// The picture until a key: a 16-colour block put on the graphics screen, a colour text
// screen on the text screen, anything else a frame shown in place of the PC's screen.
void Show(front::ScreenHost& host, const Shown& shown, const runtime::ImageBuffer* block) {
  pc::Pc machine(pc::PcConfig{}, host);
  runtime::Runtime rt(machine);
  std::vector<std::uint8_t> frame;
  if (block == nullptr && IsColourText(shown)) {
    PutText(shown, machine.text());
  } else if (block == nullptr) {
    frame = Frame(shown);
    host.ShowFrame(front::ConstRgbFrame(frame.data(), frame.size()));
  }
  try {
    if (block != nullptr) {
      const Picture& picture = shown.reading.images.front().picture;
      rt.SetMode(9);
      rt.PutBlock(static_cast<std::int16_t>((kMaxPictureWidth - picture.width) / 2),
                  static_cast<std::int16_t>((kMaxPictureHeight - picture.height) / 2), *block,
                  runtime::PutPset);
    }
    rt.WaitKey();
    host.ShowFrame(std::nullopt);  // the end shows the PC's own screen
    rt.EndProgram();
  } catch (const pc::ProgramEnd&) {
    // A key, the window's close button or the terminal going away end the view alike.
  }
  host.ShowFrame(std::nullopt);
  host.Leave(machine);
}

}  // namespace

std::vector<std::uint8_t> PictureFrame(const Picture& picture, const Palette& palette) {
  std::vector<std::uint8_t> frame(front::kFramePixels * 3);
  const Rgb none = palette.empty() ? Rgb{0, 0, 0} : palette.front();
  for (int y = 0; y < front::kFrameHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * picture.height / front::kFrameHeight) *
                            static_cast<std::size_t>(picture.width);
    for (int x = 0; x < front::kFrameWidth; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x * picture.width / front::kFrameWidth);
      const std::uint8_t index = at < picture.pixels.size() ? picture.pixels[at] : 0;
      const Rgb c = index < palette.size() ? palette[index] : none;
      std::uint8_t* p = frame.data() + static_cast<std::size_t>(y * front::kFrameWidth + x) * 3;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
  return frame;
}

void View(const std::filesystem::path& file, const Shown& shown, const ViewOptions& options,
          std::ostream& err) {
  std::string warning;
  for (const std::string& line : shown.reading.warnings)
    warning += "bax: warning: " + file.string() + ": " + line + "\n";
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
  Show(*screen.host, shown, put);
  screen.host.reset();
  if (!in_window) err << warning << std::flush;
}

}  // namespace korvanel::bax
