/*
 * Reads BSAVE files into BsaveFile records, builds their bytes and puts finished files on disk.
 * ReadBsaveFile reads at most one header plus the largest data block, has ParseBsave take that
 * buffer apart, then corrects the trailing count from the real file size. ReadFileBytes uses the
 * same opening and reading helpers but refuses input over its limit. SerializeBsave lays out the
 * header fields that ParseBsave reads back, and WriteFilesAtomically completes every temporary
 * file before it renames the first. Failures are thrown as Error; ParseBsave knows no path, so
 * ReadBsaveFile puts it in front.
 */
#include "bax/bsave_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace korvanel::bax {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Low byte first: the bytes 2A 01 give 0x012A, which is 298. Nothing is bounds-checked here, so
// the caller must make sure that at + 1 lies inside bytes.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::string Reason() {
  return std::strerror(errno);
}

File OpenForReading(const std::filesystem::path& path) {
  std::error_code ec;
  // On Linux fopen can open a directory for reading and only the read fails, so directories are
  // refused by name first. With ec a missing path does not throw here; it goes on to fopen, which
  // gives the reason.
  if (std::filesystem::is_directory(path, ec)) throw Error(path.string() + ": is a directory");
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw Error(path.string() + ": cannot open: " + Reason());
  return file;
}

// Reads up to max_bytes from file; returns what arrived.
std::vector<std::uint8_t> ReadUpTo(std::FILE* file, const std::filesystem::path& path,
                                   std::size_t max_bytes) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  while (bytes.size() < max_bytes) {
    const std::size_t want = std::min(sizeof chunk, max_bytes - bytes.size());
    const std::size_t got = std::fread(chunk, 1, want, file);
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < want) {
      if (std::ferror(file)) throw Error(path.string() + ": cannot read: " + Reason());
      break;
    }
  }
  return bytes;
}

}  // namespace

BsaveFile ParseBsave(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) throw Error("empty file, not a BSAVE file");
  if (bytes[0] != kBsaveMagic) {
    char text[80];
    std::snprintf(text, sizeof text, "not a BSAVE file (first byte 0x%02X, not 0xFD)", bytes[0]);
    throw Error(text);
  }
  if (bytes.size() < kBsaveHeaderBytes)
    throw Error("BSAVE header cut short: " + std::to_string(bytes.size()) + " of 7 bytes");
  BsaveFile file;
  file.segment = Word(bytes, 1);
  file.offset = Word(bytes, 3);
  file.length = Word(bytes, 5);
  const std::size_t present = bytes.size() - kBsaveHeaderBytes;
  // A short file is accepted: a header length of 100 with 60 bytes present gives 60 data bytes and
  // no trailing ones, while file.length stays 100, so the difference remains visible to the
  // caller.
  const std::size_t taken = std::min(file.length, present);
  file.data.assign(bytes.begin() + kBsaveHeaderBytes,
                   bytes.begin() + static_cast<std::ptrdiff_t>(kBsaveHeaderBytes + taken));
  file.trailing = present - taken;
  file.end_of_file_mark = file.trailing == 1 && bytes.back() == kEndOfFileMark;
  return file;
}

std::vector<std::uint8_t> SerializeBsave(std::uint16_t segment, std::uint16_t offset,
                                         std::span<const std::uint8_t> data) {
  if (data.size() > kBsaveMaxData)
    throw Error(std::to_string(data.size()) + " bytes do not fit one BSAVE file (65535 at most)");
  const auto length = static_cast<std::uint16_t>(data.size());
  std::vector<std::uint8_t> bytes{kBsaveMagic,
                                  static_cast<std::uint8_t>(segment & 0xFF),
                                  static_cast<std::uint8_t>(segment >> 8),
                                  static_cast<std::uint8_t>(offset & 0xFF),
                                  static_cast<std::uint8_t>(offset >> 8),
                                  static_cast<std::uint8_t>(length & 0xFF),
                                  static_cast<std::uint8_t>(length >> 8)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::size_t max_bytes) {
  File file = OpenForReading(path);
  std::vector<std::uint8_t> bytes = ReadUpTo(file.get(), path, max_bytes);
  // A file of exactly max_bytes is allowed; only one more readable byte shows that it is too
  // large.
  if (bytes.size() == max_bytes && std::fgetc(file.get()) != EOF)
    throw Error(path.string() + ": larger than " + std::to_string(max_bytes) + " bytes");
  return bytes;
}

BsaveFile ReadBsaveFile(const std::filesystem::path& path) {
  File file = OpenForReading(path);
  const std::vector<std::uint8_t> bytes =
      ReadUpTo(file.get(), path, kBsaveHeaderBytes + kBsaveMaxData);
  BsaveFile parsed;
  try {
    parsed = ParseBsave(bytes);
  } catch (const Error& error) {
    throw Error(path.string() + ": " + error.what());
  }
  // Count what lies beyond the data without reading it.
  if (std::fseek(file.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file.get());
    const std::size_t used = kBsaveHeaderBytes + parsed.data.size();
    if (size > 0 && static_cast<std::size_t>(size) > used) {
      parsed.trailing = static_cast<std::size_t>(size) - used;
      // ParseBsave saw only the capped buffer, so a lone last byte there may have been the first
      // of many. When the file size shows another count than one, the mark is withdrawn.
      if (parsed.trailing != 1) parsed.end_of_file_mark = false;
    }
  }
  return parsed;
}

void WriteFilesAtomically(std::span<const OutputFile> files) {
  std::vector<std::filesystem::path> temporaries;
  auto remove_temporaries = [&temporaries] {
    std::error_code ec;
    for (const auto& temporary : temporaries) std::filesystem::remove(temporary, ec);
  };
  for (const OutputFile& out : files) {
    std::filesystem::path temporary = out.path;
    temporary += ".part" + std::to_string(::getpid());
    // Recorded before the file is opened, so the clean-up after a failed write covers this one
    // too.
    temporaries.push_back(temporary);
    File file(std::fopen(temporary.c_str(), "wb"));
    bool written = file != nullptr;
    if (written && !out.bytes.empty())
      written = std::fwrite(out.bytes.data(), 1, out.bytes.size(), file.get()) == out.bytes.size();
    if (written) written = std::fflush(file.get()) == 0;
    const std::string reason = Reason();
    // fclose stands before written in the test so that the file is closed even after a failed
    // write; release keeps FileCloser from closing it again.
    if (file) written = std::fclose(file.release()) == 0 && written;
    if (!written) {
      remove_temporaries();
      throw Error(out.path.string() + ": cannot write: " + reason);
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::error_code ec;
    // The temporary lies in the folder of its target, so the rename stays within one folder.
    std::filesystem::rename(temporaries[i], files[i].path, ec);
    if (ec) {
      // Entries before i have already been renamed to their targets and stay there; only the rest
      // are still temporaries to remove.
      temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<std::ptrdiff_t>(i));
      remove_temporaries();
      throw Error(files[i].path.string() + ": cannot write: " + ec.message());
    }
  }
}

}  // namespace korvanel::bax
