// Image files: a 7-byte header (0xFD, then the segment, offset and length it was saved
// from, little-endian), then length data bytes, which go straight into the buffer.
#include <array>

#include "runtime/runtime.hpp"

namespace korvanel::runtime {

namespace {

constexpr std::uint8_t kImageFileMagic = 0xFD;
constexpr pc::FileError kBadFile = pc::error::kBadFileMode;

pc::FileError Load(pc::Files& files, std::string_view name, ImageBuffer& buffer) {
  pc::File file;
  if (const pc::FileError error = files.OpenForReading(name, file)) return error;
  std::array<std::uint8_t, 7> header{};
  std::size_t count = 0;
  if (const pc::FileError error = file.Read(header, count)) return error;
  if (count < header.size() || header[0] != kImageFileMagic) return kBadFile;
  // The stored segment and offset are ignored: the buffer names the destination.
  const std::size_t length = static_cast<std::size_t>(header[5] | header[6] << 8);
  // Data that would run past the buffer is refused as a bad file before a byte is written.
  if (length > buffer.capacity()) return kBadFile;
  if (const pc::FileError error = file.Read(buffer.bytes().first(length), count)) return error;
  if (count < length) return kBadFile;
  return 0;
}  // the file is closed here, on every path, before any error is reported

}  // namespace

void Runtime::LoadImageFile(std::string_view name, ImageBuffer& buffer, CallSite site) {
  if (const pc::FileError error = Load(pc_.files(), name, buffer)) RaiseRunTimeError(error, site);
}

}  // namespace korvanel::runtime
