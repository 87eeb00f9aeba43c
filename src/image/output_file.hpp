// Writing a file the way its name asks, for korvanel's shots and every output of bax.
//
// A regular file, or a name not taken yet, appears whole or not at all: the bytes go to a
// temporary file of its own (created exclusively, beside the file) that is renamed over it
// once all is written. A symbolic link is followed and its target written, in the target's
// folder, so the link stays a link. A character device or a FIFO is written straight, and
// so is standard output, named "-". A directory, a block device or a socket is refused.
//
// A temporary is named ".NAME.partial-PID-TAG", NAME cut short where the whole would be longer
// than the folder allows a name to be, so that every name the folder takes can be written.
// The first write into a folder removes the temporaries there whose writer (PID) is gone: a
// process killed outright leaves its temporaries for the next one to clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace korvanel::image {

inline constexpr std::string_view kStandardStream = "-";

// One output of several that appear together.
struct OutputBytes {
  std::filesystem::path name;
  std::span<const std::uint8_t> bytes;
};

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
  // A file: its bytes flushed to the disk and its descriptor closed, the temporary waiting to
  // be renamed (a set of thousands holds no descriptor each). A stream: nothing yet.
  [[nodiscard]] std::string Finish();
  // A file: finished, and the temporary renamed over the target. A stream: closed.
  [[nodiscard]] std::string Commit();
  // A finished file's temporary renamed over the target, nothing else: 0 or the error number.
  // The caller holds the ending signals back (WriteOutputs does, for a whole set).
  int Place();
  void Discard();

  // Whether the bytes go straight to a device, a FIFO or standard output.
  bool streamed() const { return streamed_; }
  const std::filesystem::path& name() const { return name_; }
  // The file written: the link's target, followed, over which the temporary is renamed.
  const std::filesystem::path& target() const { return target_; }

 private:
  std::string Failure(int error_number) const;
  std::filesystem::path name_;       // as given, for the messages
  std::filesystem::path target_;     // the file renamed over: the link's target, followed
  std::filesystem::path temporary_;  // empty for a stream
  std::size_t slot_ = 0;             // the temporary's place in the table the signals clear
  int fd_ = -1;
  bool streamed_ = false;
};

// Writes every output, or, where one fails, leaves every regular file among them as it was
// (streams already written stay written: they are written after every file's temporary).
// Every temporary is written and closed before the first is renamed; the renames run with the
// ending signals held back, so that an interrupted set is either whole or left as it was. A
// file replaced is kept by a second link until the set is whole, to be put back where a rename
// fails. Refuses, before anything is written, two outputs that are one file.
[[nodiscard]] std::string WriteOutputs(std::span<const OutputBytes> outputs);

// Whether writing `output` would replace the file read as `input`: both lead to one regular
// file (the same device and inode, through links and other names), or "-" as input is a
// regular file redirected from that one. Streams are never the same file.
bool OutputReplacesInput(const std::filesystem::path& output, const std::filesystem::path& input);

// SIGINT, SIGTERM and SIGHUP (where not ignored) first remove this process's temporaries,
// then do what they did before: a program interrupted while writing leaves none behind.
// Outputs are then written from one thread at a time.
void RemoveTemporariesOnEndingSignals();

// For tests: called in WriteOutputs once output `index` of the set is written to its
// temporary (`kWritten`) and before it is renamed (`kRenaming`). It may raise a signal there,
// or return an error number to fail that step as the system would; 0 goes on.
enum class OutputStep { kWritten, kRenaming };
using OutputTestHook = int (*)(OutputStep step, std::size_t index);
void SetOutputTestHook(OutputTestHook hook);

}  // namespace korvanel::image
