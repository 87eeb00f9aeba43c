// BSAVE files: the byte 0xFD, then unsigned little-endian 16-bit segment, offset and length,
// then length bytes of saved memory. Bytes after those are not part of the data. Files as
// people have them are taken as they are: one that holds fewer bytes than its length says
// (a length field that is really a segment, a save cut short) gives what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <vector>

#include "image/result.hpp"

namespace korvanel::image {

inline constexpr std::uint8_t kBsaveMagic = 0xFD;
inline constexpr std::size_t kBsaveHeaderBytes = 7;
inline constexpr std::size_t kBsaveMaxData = 0xFFFF;

// Where the data of a file written by this tool claim to come from: a BASIC array far
// enough up in memory to hold any block, starting at offset 0 of its segment, as dynamic
// arrays do (DEF SEG = VARSEG(A%(0)): BSAVE name, VARPTR(A%(0)), length). Loaders that
// name their destination, as BLOAD with an offset does, ignore both.
inline constexpr std::uint16_t kArraySegment = 0x9000;
inline constexpr std::uint16_t kArrayOffset = 0x0000;

// The end-of-file mark that GW-BASIC and Tandy BASIC write after the data.
inline constexpr std::uint8_t kEndOfFileMark = 0x1A;

struct BsaveFile {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  std::size_t length = 0;          // the header's length field
  std::vector<std::uint8_t> data;  // the header's length, or fewer when the file ends first
  std::size_t trailing = 0;        // bytes after the data, ignored
  bool trailing_goes_on = false;   // a stream longer than was read: `trailing` is a floor
  bool end_of_file_mark = false;   // they are the one byte 0x1A
  // The first of those bytes, up to kBsaveMaxData in all with the data: where the length
  // field is too small, the rest of a block its header describes.
  std::vector<std::uint8_t> after;
  // How many of the length's bytes the file does not hold.
  std::size_t missing() const { return length - data.size(); }
};

// Error for a first byte other than 0xFD or fewer than 7 header bytes.
Result<BsaveFile> ParseBsave(std::span<const std::uint8_t> bytes);

// A file parsed from its first bytes (kBsaveHeaderBytes + kBsaveMaxData of them hold all its
// data): the bytes after the data counted from the whole file's size, and the end-of-file
// mark kept only where it is the one byte after them.
void CountTrailing(BsaveFile& file, std::size_t file_size);

// Error for data longer than one file holds.
Result<std::vector<std::uint8_t>> SerializeBsave(std::uint16_t segment, std::uint16_t offset,
                                                 std::span<const std::uint8_t> data);

// Inputs are regular files, never waited on (a FIFO or a device is refused at once), or
// "-": standard input, read as a stream.

// Reads a whole file of at most max_bytes; Error naming the file otherwise.
Result<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                std::size_t max_bytes);

// A stream is read this far past its data, and no further: one that goes on for ever (a
// device behind a pipe) must not keep the tool reading.
inline constexpr std::size_t kMaxTrailingRead = 1 << 20;

// Reads the header and data of a BSAVE file; bytes after the data are counted (from a
// stream, read and dropped, up to kMaxTrailingRead), not kept.
Result<BsaveFile> ReadBsaveFile(const std::filesystem::path& path);

// Outputs written together as output_file.hpp writes them: the regular files
// among them appear all, or none does; "-" is standard output. Refuses, before anything is
// written, an output that is one of `inputs` (by device and inode, whatever the names) or
// another output. Error naming the output.
struct FileToWrite {
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
};
Result<void> WriteOutputFiles(std::span<const FileToWrite> files,
                              std::span<const std::filesystem::path> inputs);
Result<void> WriteOutputFiles(std::span<const FileToWrite> files,
                              std::initializer_list<std::filesystem::path> inputs);
Result<void> WriteOutputFiles(std::span<const FileToWrite> files,
                              std::span<const std::filesystem::path> inputs);

}  // namespace korvanel::image
