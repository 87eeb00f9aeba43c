/*
 * Picks the first of three folders that holds a wanted tutorial picture: the current one, one
 * placed relative to the running executable, then the configured one. Names are compared in
 * capitals, so a picture is found whatever the case of its name on disk.
 */
#include "front/core/picture_folder.hpp"

#include <algorithm>

#include "script/pictures.hpp"

namespace korvanel::front {

namespace {

namespace fs = std::filesystem;

std::string UpperCase(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return name;
}

// Whether the folder holds any of the pictures that are not given otherwise.
bool HoldsImageFiles(const fs::path& dir, std::span<const std::string> given) {
  // A folder that is missing or cannot be read sets ec and counts as holding no picture, so the
  // search goes on to the next.
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = UpperCase(it->path().filename().string());
    for (const script::TutorialPicture& picture : script::kPictures)
      if (name == picture.file && std::find(given.begin(), given.end(), name) == given.end())
        return true;
  }
  return false;
}

}  // namespace

fs::path DefaultPictureFolder(std::span<const std::string> given) {
  if (HoldsImageFiles(".", given)) return ".";
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = (program.parent_path() / KORVANEL_DATA_FROM_BIN).lexically_normal();
    if (HoldsImageFiles(beside, given)) return beside;
  }
  const fs::path installed = KORVANEL_DATA_DIR;
  if (HoldsImageFiles(installed, given)) return installed;
  return ".";
}

}  // namespace korvanel::front
