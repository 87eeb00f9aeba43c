/*
 * Reads, parses and writes BSAVE files and checks output paths before writing. ReadBsaveFile opens
 * the input with OpenForReading, takes a bounded prefix with ReadUpTo, has ParseBsave split it
 * into header, data and what follows, then corrects the trailing count from the same open handle,
 * as a prefix may end before the file does. SerializeBsave goes the other way, from data to header
 * and bytes. Failures travel as Error values in a Result, and the functions that know the path put
 * it in front of the message.
 */
#include "image/bsave_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "image/number_text.hpp"
#include "image/output_file.hpp"

namespace korvanel::image {

namespace {

// Lets File close its stream on each way out of a function. unique_ptr skips the deleter for a
// null pointer, so fclose never receives one.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Low byte first: 0x34 then 0x12 gives 0x34 | 0x12 << 8 = 0x1234. There is no range check, so the
// caller must have made sure that at + 1 lies inside the span.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::string Reason() {
  return std::strerror(errno);
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// A directory gets no hint about "-", since it cannot be read as a stream of bytes.
Error NotAFile(const std::filesystem::path& path, mode_t mode) {
  if (S_ISDIR(mode)) return Error(path.string() + ": is a directory");
  return Error(path.string() + ": is " + KindOf(mode) +
               ", not a file; give - to read standard input as a stream");
}

// A regular file, refused otherwise before it is opened and again after (the name may have
// changed hands in between); O_NONBLOCK keeps even that open of a FIFO from waiting. "-" is
// standard input, whatever it is.
Result<File> OpenForReading(const std::filesystem::path& path) {
  if (path == kStandardStream) {
    // A duplicate descriptor, so that closing the File later leaves descriptor 0 itself open.
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    File file(fd < 0 ? nullptr : ::fdopen(fd, "rb"));
    if (!file) {
      // When fdopen fails the File is null and closes nothing, so the duplicate has to be closed
      // by hand.
      if (fd >= 0) ::close(fd);
      return Error("-: cannot read standard input: " + Reason());
    }
    return file;
  }
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file passes as that file.
  if (::stat(path.c_str(), &info) != 0) return Error(path.string() + ": cannot open: " + Reason());
  if (!S_ISREG(info.st_mode)) return NotAFile(path, info.st_mode);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Error(path.string() + ": cannot open: " + Reason());
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return NotAFile(path, info.st_mode);
  }
  // From here the stream owns the descriptor: fclose closes both, and a separate close would be a
  // second one.
  File file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    return Error(path.string() + ": cannot open: " + Reason());
  }
  return file;
}

// Reads up to max_bytes from file; returns what arrived.
Result<std::vector<std::uint8_t>> ReadUpTo(std::FILE* file, const std::filesystem::path& path,
                                           std::size_t max_bytes) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  while (bytes.size() < max_bytes) {
    // The last request is cut to what is left of max_bytes. With a limit of 65542, four full
    // chunks give 65536 bytes and the fifth asks for 6.
    const std::size_t want = std::min(sizeof chunk, max_bytes - bytes.size());
    const std::size_t got = std::fread(chunk, 1, want, file);
    bytes.insert(bytes.end(), chunk, chunk + got);
    // fread comes back short at the end of the input or on an error, and ferror tells them apart.
    // A result of exactly max_bytes does not say whether more follows; callers that care must
    // probe for it.
    if (got < want) {
      if (std::ferror(file)) return Error(path.string() + ": cannot read: " + Reason());
      break;
    }
  }
  return bytes;
}

}  // namespace

// Splits bytes at the smaller of the header's length and what is present. With a length of 10 and
// 20 bytes in all, 13 follow the header: 10 become data, and 3 are trailing and go into after.
// With a length of 100 all 13 are data, and missing() gives 87.
Result<BsaveFile> ParseBsave(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Error("empty file, not a BSAVE file");
  // Tested before the header size, so a short file of another format is reported by its first byte
  // and not as a cut header.
  if (bytes[0] != kBsaveMagic)
    return Error("not a BSAVE file (first byte 0x" + HexDigits(bytes[0], 2) + ", not 0xFD)");
  if (bytes.size() < kBsaveHeaderBytes)
    return Error("BSAVE header cut short: " + std::to_string(bytes.size()) + " of 7 bytes");
  BsaveFile file;
  file.segment = Word(bytes, 1);
  file.offset = Word(bytes, 3);
  file.length = Word(bytes, 5);
  const std::size_t present = bytes.size() - kBsaveHeaderBytes;
  const std::size_t taken = std::min(file.length, present);
  file.data.assign(bytes.begin() + kBsaveHeaderBytes,
                   bytes.begin() + static_cast<std::ptrdiff_t>(kBsaveHeaderBytes + taken));
  file.trailing = present - taken;
  // taken comes from a 16-bit field and so is at most kBsaveMaxData: the subtraction cannot wrap.
  // With 16384 bytes taken and 60000 trailing, 49151 are kept.
  const std::size_t kept = std::min(file.trailing, kBsaveMaxData - taken);
  file.after.assign(bytes.begin() + static_cast<std::ptrdiff_t>(kBsaveHeaderBytes + taken),
                    bytes.begin() + static_cast<std::ptrdiff_t>(kBsaveHeaderBytes + taken + kept));
  // With exactly one trailing byte, the last byte of the input is that byte.
  file.end_of_file_mark = file.trailing == 1 && bytes.back() == kEndOfFileMark;
  return file;
}

// Needed because ParseBsave may have seen a prefix. With a length of 65534, a prefix of 65542
// bytes shows one trailing byte, which can look like the mark although the file goes on; the real
// size corrects both fields. A file_size that does not pass the data leaves the count as it was.
void CountTrailing(BsaveFile& file, std::size_t file_size) {
  const std::size_t used = kBsaveHeaderBytes + file.data.size();
  if (file_size > used) file.trailing = file_size - used;
  if (file.trailing != 1) file.end_of_file_mark = false;
}

Result<std::vector<std::uint8_t>> SerializeBsave(std::uint16_t segment, std::uint16_t offset,
                                                 std::span<const std::uint8_t> data) {
  // Must come before the cast below, which would turn 65536 into a length of 0.
  if (data.size() > kBsaveMaxData)
    return Error(std::to_string(data.size()) + " bytes do not fit one BSAVE file (65535 at most)");
  const auto length = static_cast<std::uint16_t>(data.size());
  // Low byte before high byte in all three fields, the order Word reads back: segment 0x9000 is
  // stored as 00 90.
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

Result<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                std::size_t max_bytes) {
  Result<File> file = OpenForReading(path);
  if (!file) return file.error();
  Result<std::vector<std::uint8_t>> bytes = ReadUpTo(file->get(), path, max_bytes);
  if (!bytes) return bytes.error();
  // ReadUpTo stops at the limit without looking further, so one more byte is tried: end of file
  // means the input is exactly max_bytes long and is accepted.
  if (bytes->size() == max_bytes && std::fgetc(file->get()) != EOF)
    return Error(path.string() + ": larger than " + std::to_string(max_bytes) + " bytes");
  return bytes;
}

Result<BsaveFile> ReadBsaveFile(const std::filesystem::path& path) {
  Result<File> opened = OpenForReading(path);
  if (!opened) return opened.error();
  // Kept open after the parse, since counting the trailing bytes goes on from this same stream.
  const File file = std::move(*opened);
  // Room for the header and the largest length a 16-bit field can state, so the data is never cut
  // by this limit.
  const Result<std::vector<std::uint8_t>> read =
      ReadUpTo(file.get(), path, kBsaveHeaderBytes + kBsaveMaxData);
  if (!read) return read.error();
  const std::vector<std::uint8_t>& bytes = *read;
  Result<BsaveFile> parsed_file = ParseBsave(bytes);
  if (!parsed_file) return Error(path.string() + ": " + parsed_file.error().what());
  BsaveFile parsed = std::move(*parsed_file);
  // Count what lies beyond the data: from the size of a file, by reading the rest of a
  // stream.
  const std::size_t used = kBsaveHeaderBytes + parsed.data.size();
  const std::size_t rest = bytes.size() - used;
  // Seeking fails on a pipe, and that picks the reading branch. Standard input redirected from a
  // regular file can seek, so it is measured like a named file.
  if (std::fseek(file.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file.get());
    // ftell gives -1 on failure; the count from ParseBsave then stands.
    if (size > 0) CountTrailing(parsed, static_cast<std::size_t>(size));
  } else {
    std::uint8_t chunk[16384];
    parsed.trailing = rest;
    // The count starts with the bytes already read after the data, at most 65535, so it begins
    // below the limit and the subtraction in the loop cannot wrap.
    while (parsed.trailing < kMaxTrailingRead) {
      // Cutting the last request makes the count land exactly on kMaxTrailingRead, which the
      // equality test after the loop depends on.
      const std::size_t want = std::min(sizeof chunk, kMaxTrailingRead - parsed.trailing);
      const std::size_t got = std::fread(chunk, 1, want, file.get());
      parsed.trailing += got;
      if (got < want) break;
    }
    if (std::ferror(file.get())) return Error(path.string() + ": cannot read: " + Reason());
    // At the limit one more byte is tried. If there is one, trailing is a lower bound; if the
    // stream ended sooner or just there, it is exact.
    parsed.trailing_goes_on = parsed.trailing == kMaxTrailingRead && std::fgetc(file.get()) != EOF;
  }
  // The end-of-file mark is a lone 0x1A after the data.
  if (parsed.trailing != 1) parsed.end_of_file_mark = false;
  return parsed;
}

// Lets a caller list the inputs in braces. The span borrows the list's own array, which lives
// until the call returns.
Result<void> WriteOutputFiles(std::span<const FileToWrite> files,
                              std::initializer_list<std::filesystem::path> inputs) {
  return WriteOutputFiles(files,
                          std::span<const std::filesystem::path>(inputs.begin(), inputs.size()));
}

Result<void> WriteOutputFiles(std::span<const FileToWrite> files,
                              std::span<const std::filesystem::path> inputs) {
  // Each output is compared with each input before WriteOutputs runs, so a clash leaves nothing
  // written. The message differs when the two paths are spelled differently but mean the same
  // file.
  for (const FileToWrite& file : files)
    for (const std::filesystem::path& input : inputs)
      if (OutputReplacesInput(file.path, input))
        return Error(file.path.string() +
                     (file.path == input ? ": is the input too"
                                         : ": is the same file as the input " + input.string()) +
                     "; write to another file");
  std::vector<OutputBytes> outputs;
  for (const FileToWrite& file : files) outputs.push_back({file.path, file.bytes});
  // WriteOutputs reports by string: an empty one means success.
  if (const std::string error = WriteOutputs(outputs); !error.empty()) return Error(error);
  return {};
}

}  // namespace korvanel::image
