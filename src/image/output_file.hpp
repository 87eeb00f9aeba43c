// Writing a file the way its name asks, for korvanel's shots and every output of bax.
//
// A regular file, or a name not taken yet, appears whole or not at all: the bytes go to a
// temporary file of its own (created exclusively, beside the file) that is renamed over it
// once all is written. A symbolic link is followed and its target written, in the target's
// folder, so the link stays a link. A character device or a FIFO is written straight, and
// so is standard output, named "-". A directory, a block device or a socket is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace korvanel::image {

inline constexpr std::string_view kStandardStream = "-";

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // What was not committed is dropped: the temporary file is removed.
  ~OutputFile();

  // Each returns an empty string, or one line that names the output and the reason.
  [[nodiscard]] std::string Open(const std::filesystem::path& name);
  [[nodiscard]] std::string Write(std::span<const std::uint8_t> bytes);
  // A file: its bytes flushed to the disk and the temporary renamed over the target. A
  // stream: closed.
  [[nodiscard]] std::string Commit();
  void Discard();

  // Whether the bytes go straight to a device, a FIFO or standard output.
  bool streamed() const { return streamed_; }
  const std::filesystem::path& name() const { return name_; }

 private:
  std::string Failure(int error_number) const;
  std::filesystem::path name_;       // as given, for the messages
  std::filesystem::path target_;     // the file renamed over: the link's target, followed
  std::filesystem::path temporary_;  // empty for a stream
  int fd_ = -1;
  bool streamed_ = false;
};

// One output of several that appear together.
struct OutputBytes {
  std::filesystem::path name;
  std::span<const std::uint8_t> bytes;
};

// Writes every output, or, where one fails, leaves every regular file among them as it was
// (streams already written stay written: they are written after every file's temporary).
// Refuses, before anything is written, two outputs that are one file.
[[nodiscard]] std::string WriteOutputs(std::span<const OutputBytes> outputs);

// Whether writing `output` would replace the file read as `input`: both lead to one regular
// file (the same device and inode, through links and other names), or "-" as input is a
// regular file redirected from that one. Streams are never the same file.
bool OutputReplacesInput(const std::filesystem::path& output, const std::filesystem::path& input);

// Whether two outputs are one file: the same regular file, the same name not taken yet, or
// "-" both.
bool SameOutput(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace korvanel::image
