#include "bax/view.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "front/core/screen_host.hpp"
#include "image/convert.hpp"
#include "image/kinds/kinds.hpp"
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

// An 80-column colour text screen on the PC's own text screen, its cursor hidden: the cells
// of the first page, at the rows they were saved from.
void PutText(const Shown& shown, pc::TextScreen& text) {
  const Picture& characters = shown.reading.cells[0];
  const Picture& attributes = shown.reading.cells[1];
  const int top = shown.reading.images.front().top / 14;
  for (int row = 0; row < characters.height && top + row < 25; ++row)
    for (int column = 0; column < characters.width && column < 80; ++column)
      text.Put(top + row, column, {characters.at(column, row), attributes.at(column, row)});
  text.SetCursorShape({0x20, 0});
}

// The picture as the frontend shows it in place of the PC's screen: on its mode's screen (a
// block in the middle, as a program puts it there; a part of a screen at its place), and
// that screen over the whole frame, each of its rows and columns repeated to fill it. A
// palette's colours fill it alone.
std::vector<std::uint8_t> Frame(const Shown& shown) {
  const Image& image = shown.reading.images.front();
  if (shown.kind == &PaletteFileKind()) return PictureFrame(image.picture, shown.palette);
  const ScreenShape screen =
      shown.reading.screen.width > 0 ? shown.reading.screen : shown.kind->screen();
  Picture canvas(screen.width, std::max(screen.height, image.picture.height));
  const int left =
      shown.kind->is_block() ? std::max(0, (screen.width - image.picture.width) / 2) : image.left;
  const int top =
      shown.kind->is_block() ? std::max(0, (screen.height - image.picture.height) / 2) : image.top;
  for (int y = 0; y < image.picture.height && top + y < canvas.height; ++y)
    for (int x = 0; x < image.picture.width && left + x < canvas.width; ++x)
      canvas.at(left + x, top + y) = image.picture.at(x, y);
  return PictureFrame(canvas, shown.palette);
}

// The picture until a key: a 16-colour block put on the graphics screen, a colour text
// screen on the text screen, anything else a frame shown in place of the PC's screen.
void Show(front::ScreenHost& host, const Shown& shown, const runtime::ImageBuffer* block) {
  pc::Pc machine(pc::PcConfig{}, host);
  runtime::Runtime rt(machine);
  std::vector<std::uint8_t> frame;
  if (block == nullptr && IsColourText(shown) && shown.reading.cells.size() >= 2) {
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
  Show(*screen.host, shown, put);
  screen.host.reset();
  if (!in_window) err << warning << std::flush;
}

}  // namespace korvanel::bax
