#include "bax/view.hpp"

#include <algorithm>
#include <string>

#include "bax/convert.hpp"
#include "front/window.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"

namespace korvanel::bax {

void ViewInWindow(const std::filesystem::path& file) {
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
  // The block again from its pixels, so a tail missing from the file is put as colour 0.
  const std::vector<std::uint8_t> block = EncodeBlock(picture);
  runtime::ImageBuffer buffer((block.size() + 1) / 2);
  std::copy(block.begin(), block.end(), buffer.bytes().begin());

  std::string error;
  std::unique_ptr<front::WindowHost> window = front::WindowHost::Open({}, error);
  if (!window) throw Error(error);
  pc::PcConfig config;
  pc::Pc machine(config, *window);
  runtime::Runtime rt(machine);
  try {
    rt.SetMode(9);
    rt.PutBlock(static_cast<std::int16_t>((kMaxPictureWidth - picture.width) / 2),
                static_cast<std::int16_t>((kMaxPictureHeight - picture.height) / 2), buffer,
                runtime::PutPset);
    rt.WaitKey();
    rt.EndProgram();
  } catch (const pc::ProgramEnd&) {
    // A key or the window's close button ends the view alike.
  }
}

}  // namespace korvanel::bax
