#include "bax/view.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "bax/convert.hpp"
#include "front/core/screen_host.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"

namespace korvanel::bax {

namespace {

// The file's first block as PUT takes it, checked to fit the screen.
runtime::ImageBuffer ScreenBlock(const std::filesystem::path& file, int& width, int& height,
                                 std::string& warning) {
  const BsaveFile bsave = ReadBsaveFile(file);
  std::vector<BlockPicture> pictures;
  try {
    pictures = PicturesOf(bsave);
  } catch (const Error& error) {
    throw Error(file.string() + ": " + error.what());
  }
  const Picture& picture = pictures.front().picture;
  if (picture.width > kMaxPictureWidth || picture.height > kMaxPictureHeight)
    throw Error(file.string() + ": a " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + " block does not fit the 640x350 screen");
  width = picture.width;
  height = picture.height;
  warning = ShortBlockWarning(file.string(), pictures.front().place);
  // The block again from its pixels, so a tail missing from the file is put as colour 0.
  const std::vector<std::uint8_t> block = EncodeBlock(picture);
  runtime::ImageBuffer buffer((block.size() + 1) / 2);
  std::copy(block.begin(), block.end(), buffer.bytes().begin());
  return buffer;
}

// The block centred on the graphics screen, until a key.
void Show(pc::Pc& machine, const runtime::ImageBuffer& buffer, int width, int height) {
  runtime::Runtime rt(machine);
  try {
    rt.SetMode(9);
    rt.PutBlock(static_cast<std::int16_t>((kMaxPictureWidth - width) / 2),
                static_cast<std::int16_t>((kMaxPictureHeight - height) / 2), buffer,
                runtime::PutPset);
    rt.WaitKey();
    rt.EndProgram();
  } catch (const pc::ProgramEnd&) {
    // A key, the window's close button or the terminal going away end the view alike.
  }
}

}  // namespace

void View(const std::filesystem::path& file, front::Frontend frontend, std::ostream& err) {
  int width = 0, height = 0;
  std::string warning;
  const runtime::ImageBuffer buffer = ScreenBlock(file, width, height, warning);
  const pc::PcConfig config;

  front::ScreenOptions options;
  options.frontend = frontend;
  options.title = "bax view " + file.string();
  front::OpenedScreen screen = front::OpenScreenHost(options);
  switch (screen.failure) {
    case front::OpenedScreen::Failure::kNone:
      break;
    case front::OpenedScreen::Failure::kWindow:
      throw NoDisplay(screen.error + "; bax topng draws the block into a PNG instead");
    case front::OpenedScreen::Failure::kTerminal:
      throw NoDisplay(screen.error);
    case front::OpenedScreen::Failure::kNowhere:
      throw NoDisplay(
          "view needs a display for its window or a terminal to run in; bax topng draws the "
          "block into a PNG instead");
  }
  // A window shows the warning at once; the terminal's screen would clear it away, so there
  // it comes after the view.
  const bool in_window = screen.frontend == front::Frontend::kWindow;
  if (in_window) err << warning << std::flush;
  {
    pc::Pc machine(config, *screen.host);
    Show(machine, buffer, width, height);
    screen.host->Leave(machine);
  }
  screen.host.reset();
  if (!in_window) err << warning << std::flush;
}

}  // namespace korvanel::bax
