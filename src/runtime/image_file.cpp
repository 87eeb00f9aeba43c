// Image files: a 7-byte header (0xFD, then the segment, offset and length it was saved
// from, little-endian), then length data bytes, which go straight into the buffer.
#include <array>
#include <string>

#include "runtime/runtime.hpp"

namespace korvanel::runtime {

namespace {

constexpr std::uint8_t kImageFileMagic = 0xFD;
constexpr pc::FileError kBadFile = pc::error::kBadFileMode;

// Loads the file (`length` its data bytes), or gives its error number with why in plain words.
pc::FileError ReadImageFile(pc::Files& files, std::string_view name, ImageBuffer& buffer,
                            std::size_t& length, std::string& why) {
  pc::File file;
  if (const pc::FileError error = files.OpenForReading(name, file)) {
    why = files.last_failure();
    return error;
  }
  std::array<std::uint8_t, 7> header{};
  std::size_t count = 0;
  if (const pc::FileError error = file.Read(header, count)) {
    why = "it cannot be read";
    return error;
  }
  if (count < header.size()) {
    why = "it is shorter than an image file's 7-byte header";
    return kBadFile;
  }
  if (header[0] != kImageFileMagic) {
    why = "it is not an image file (its first byte is not FDh)";
    return kBadFile;
  }
  // The stored segment and offset are ignored: the buffer names the destination.
  length = static_cast<std::size_t>(header[5] | header[6] << 8);
  // Data that would run past the buffer is refused as a bad file before a byte is written.
  if (length > buffer.capacity()) {
    why = "it holds " + std::to_string(length) + " bytes, more than the " +
          std::to_string(buffer.capacity()) + " of the array it is loaded into";
    return kBadFile;
  }
  if (const pc::FileError error = file.Read(buffer.bytes().first(length), count)) {
    why = "it cannot be read";
    return error;
  }
  if (count < length) {
    why = "it ends after " + std::to_string(count) + " of the " + std::to_string(length) +
          " bytes its header gives";
    return kBadFile;
  }
  return 0;
}  // the file is closed here, on every path, before any error is reported

}  // namespace

void Runtime::LoadImageFile(std::string_view name, ImageBuffer& buffer, CallSite site) {
  std::string why;
  std::size_t length = 0;
  loaded_.erase(&buffer);
  if (const pc::FileError error = ReadImageFile(pc_.files(), name, buffer, length, why)) {
    failed_load_ = FailedLoad{std::string(name), pc_.files().last_path(), std::move(why), error};
    RaiseRunTimeError(error, site);
  }
  loaded_[&buffer] = LoadedFile{std::string(name), pc_.files().last_path(), length};
  // Named as DOS names it, whatever the letter case the program gave.
  pc::BlockText text;
  for (const char c : name)
    text.file.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  buffer.set_text(std::move(text));
}

}  // namespace korvanel::runtime
