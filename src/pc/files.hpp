// DOS file access over the current directory: files opened by name for reading only, and
// the operating system's errors turned into the run-time error numbers the program reports.
//
// Names are looked up as DOS does, folded to upper case. A plain name (no '/') finds the
// directory entry that equals it ignoring ASCII case: the entry spelt in capitals when there
// is one, else the only entry that matches; two or more matches none of which is in capitals
// are refused as ambiguous (error 75) rather than picked at random. A name with a directory
// part goes through the ordinary path rules, unfolded, relative to the current directory.
//
// An overlay can stand files kept elsewhere on the host in the directory under DOS names
// (as a network drive or SUBST would): a plain name that the overlay holds opens its file,
// whatever the directory holds by that name.
//
// Only regular files are opened. A directory, FIFO, socket or device with the name is
// refused with error 75 (as DOS refuses to open a directory) and is never read, so the
// program cannot block on one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace korvanel::pc {

// Run-time error numbers of a failed open or read; 0 is success.
using FileError = std::uint8_t;

enum class FileStep {
  kOpen,  // an error that nothing else names means the file was not found (53)
  kRead,  // an error that nothing else names is a device failure (57)
};

// The one table from the operating system's errno values to run-time error numbers.
FileError FileErrorOf(int os_error, FileStep step);

class Files;

// DOS names in capitals, each with the host file that stands under it.
using FileOverlay = std::map<std::string, std::string, std::less<>>;

// An open file; closed when it goes.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const { return fd_ >= 0; }
  // Reads into the span until it is full or the file ends, straight into it; `count` is the
  // number of bytes that arrived.
  FileError Read(std::span<std::uint8_t> into, std::size_t& count);
  void Close();

 private:
  friend class Files;

  File(int fd, int* open_count) : fd_(fd), open_count_(open_count) {}
  int fd_ = -1;
  int* open_count_ = nullptr;
};

class Files {
 public:
  explicit Files(std::string directory, FileOverlay overlay = {})
      : directory_(std::move(directory)), overlay_(std::move(overlay)) {}
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  const std::string& directory() const { return directory_; }
  // Opens a file for reading only, shared with other readers: a writer holding a lock on it
  // makes the open fail with error 70.
  FileError OpenForReading(std::string_view name, File& file);
  // Files open now; nothing is left open between operations.
  int open_count() const { return open_count_; }
  // Of the last open: the host file it looked for, and, when it failed, why in plain words
  // (for the user; the program sees only the error number).
  const std::string& last_path() const { return last_path_; }
  const std::string& last_failure() const { return last_failure_; }

 private:
  FileError Resolve(std::string_view name, std::string& path);
  FileError Open(std::string_view name, File& file);
  FileError Fail(FileError error, std::string why);

  std::string directory_;
  FileOverlay overlay_;
  int open_count_ = 0;
  std::string last_path_;
  std::string last_failure_;
};

}  // namespace korvanel::pc
