// A directory holding the five image files as tiny valid pictures, for runs of the flow.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/pictures.hpp"

namespace korvanel::testing {

// An image file holding a width x height block of one colour.
inline std::vector<char> TinyImageFile(int width, int height, int colour) {
  // The bytes one plane takes for a row, rounded up: 16 pixels give 2, 17 give 3.
  const int plane_row = (width + 7) / 8;
  std::vector<char> block{static_cast<char>(width & 0xFF), static_cast<char>(width >> 8),
                          static_cast<char>(height & 0xFF), static_cast<char>(height >> 8)};
  for (int y = 0; y < height; ++y)
    for (int p = 0; p < 4; ++p)
      for (int b = 0; b < plane_row; ++b) {
        // The last byte of a row keeps only its leftmost pixels when the width is no multiple of
        // 8: width 10 leaves 2 pixels there, so 0xFF << 6 cut to a byte is 0xC0.
        const int bits = b == plane_row - 1 && width % 8 ? (0xFF << (8 - width % 8)) & 0xFF : 0xFF;
        // Plane p is filled where bit p of the colour is set: colour 5 fills planes 0 and 2 and
        // leaves 1 and 3 zero.
        block.push_back(static_cast<char>(colour & (1 << p) ? bits : 0));
      }
  const auto length = block.size();
  // The 7-byte BSAVE header: the mark 0xFD, segment and offset zero, then the length, low byte
  // first. The length has 16 bits, so the block must stay below 65536 bytes.
  std::vector<char> file{'\xFD',
                         '\x00',
                         '\x00',
                         '\x00',
                         '\x00',
                         static_cast<char>(length & 0xFF),
                         static_cast<char>(length >> 8)};
  file.insert(file.end(), block.begin(), block.end());
  return file;
}

class TinyImageDir {
 public:
  // A file name given in `without` leaves that picture out, for a run that meets a missing file.
  explicit TinyImageDir(const std::string& without = "") {
    dir_ = std::filesystem::temp_directory_path() /
           ("korvanel-tiny-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dir_);
    for (const script::TutorialPicture& picture : script::kPictures) {
      const std::string name(picture.file);
      if (without == name) continue;
      // 16 x 4 pixels take 4 + 4 rows x 4 planes x 2 bytes = 36 bytes of block.
      const auto data = TinyImageFile(16, 4, 15);
      std::ofstream(dir_ / name, std::ios::binary)
          .write(data.data(), static_cast<std::streamsize>(data.size()));
    }
  }
  ~TinyImageDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& path() const { return dir_; }

 private:
  static int& counter() {
    // One count shared by all objects in the process, so two directories alive together get
    // different names.
    static int n = 0;
    return n;
  }
  std::filesystem::path dir_;
};

}  // namespace korvanel::testing
