#include "pc/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "pc/error_numbers.hpp"

namespace korvanel::pc {

namespace {

struct ErrorRow {
  int os_error;
  FileError number;
};

// What each failure of an open or a read means to the program.
constexpr std::array<ErrorRow, 16> kErrorTable{{
    {ENOENT, error::kFileNotFound},   // no such file
    {ENOTDIR, error::kPathNotFound},  // a directory on the path does not exist (is not a directory)
    {EMFILE, error::kTooManyFiles},   // too many files open in this process
    {ENFILE, error::kTooManyFiles},   // ... or in the system
    {EWOULDBLOCK, error::kPermissionDenied},  // another program holds a lock on the file
    {ETXTBSY, error::kPermissionDenied},      // sharing violation
    {EROFS, error::kPermissionDenied},        // write-protected medium
    {EACCES, error::kPathFileAccessError},    // access refused for another reason
    {EPERM, error::kPathFileAccessError},
    {EISDIR, error::kPathFileAccessError},
    {ENOMEDIUM, error::kDiskNotReady},      // drive not ready: no medium in it
    {EMEDIUMTYPE, error::kDiskMediaError},  // medium of an unknown kind
    {ENXIO, error::kDeviceUnavailable},     // unit unknown to the device
    {ENODEV, error::kDeviceUnavailable},
    {ENOSPC, error::kDeviceFault},  // write fault
    {EIO, error::kDeviceIoError},   // any other device failure
}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string UpperCase(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return upper;
}

// Plain POSIX calls over string paths: the file service needs no more, and the web page's
// module stays free of the standard library's whole file system support.
bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// `name` in `directory`, as a path joins them: a name from the root stands alone.
std::string Join(const std::string& directory, std::string_view name) {
  if (name.starts_with('/') || directory.empty()) return std::string(name);
  std::string path = directory;
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

// The folder a path's last part is in.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  const std::size_t end = path.find_last_not_of('/', slash);
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

// Closes a directory stream when it goes.
struct DirectoryCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

FileError FileErrorOf(int os_error, FileStep step) {
  for (const ErrorRow& row : kErrorTable)
    if (row.os_error == os_error) return row.number;
  return step == FileStep::kOpen ? error::kFileNotFound : error::kDeviceIoError;
}

File::File(File&& other) noexcept : fd_(other.fd_), open_count_(other.open_count_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    open_count_ = other.open_count_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  Close();
}

void File::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (open_count_ != nullptr) --*open_count_;
}

FileError File::Read(std::span<std::uint8_t> into, std::size_t& count) {
  count = 0;
  while (count < into.size()) {
    const ssize_t n = ::read(fd_, into.data() + count, into.size() - count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileErrorOf(errno, FileStep::kRead);
    }
    if (n == 0) break;  // end of file
    count += static_cast<std::size_t>(n);
  }
  return 0;
}

FileError Files::Fail(FileError error, std::string why) {
  last_failure_ = std::move(why);
  return error;
}

FileError Files::Resolve(std::string_view name, std::string& path) {
  if (name.empty() || name.find('\0') != std::string_view::npos)
    return Fail(error::kFileNotFound, "not a file name");
  if (name.find('/') != std::string_view::npos || name == "." || name == "..") {
    path = Join(directory_, name);
    return 0;
  }
  // The name as DOS folds it usually exists as it is; only otherwise is the directory read.
  const std::string upper = UpperCase(name);
  if (const auto standing = overlay_.find(upper); standing != overlay_.end()) {
    path = standing->second;
    return 0;
  }
  path = Join(directory_, upper);
  if (!IsDirectory(directory_))
    return Fail(error::kPathNotFound, "the folder " + directory_ + " is not there");
  if (Exists(path)) return 0;
  const auto listing_failed = [&](int os_error) {
    return Fail(FileErrorOf(os_error, FileStep::kOpen), std::strerror(os_error));
  };
  const std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(directory_.c_str()));
  if (dir == nullptr) return listing_failed(errno);
  int matches = 0;
  std::string found;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return listing_failed(errno);
      break;
    }
    const std::string_view entry_name(entry->d_name);
    if (entry_name == "." || entry_name == "..") continue;
    if (entry_name == upper) {
      // Also a dangling link spelt in capitals: the open then says what is wrong.
      path = Join(directory_, entry_name);
      return 0;
    }
    if (SameIgnoringCase(entry_name, upper)) {
      ++matches;
      found = Join(directory_, entry_name);
    }
  }
  if (matches > 1)  // two spellings, neither in capitals: refuse to guess
    return Fail(error::kPathFileAccessError,
                "two or more files match the name in other letter cases, none in capitals");
  if (matches == 1) path = found;
  return 0;
}

FileError Files::OpenForReading(std::string_view name, File& file) {
  file.Close();
  last_path_.clear();
  last_failure_.clear();
  return Open(name, file);
}

FileError Files::Open(std::string_view name, File& file) {
  std::string& path = last_path_;
  if (const FileError error = Resolve(name, path)) return error;
  const auto failed = [&](int os_error) -> FileError {
    if (os_error != ENOENT)
      return Fail(FileErrorOf(os_error, FileStep::kOpen), std::strerror(os_error));
    // DOS tells a missing file from a missing directory on its path.
    const std::string parent = ParentOf(path);
    if (IsDirectory(parent)) return Fail(error::kFileNotFound, "not found");
    return Fail(error::kPathNotFound, "the folder " + parent + " is not there");
  };
  // Refuse what is not a regular file before opening it, and again after, in case the name
  // changed hands in between; O_NONBLOCK keeps even that open of a FIFO from waiting.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failed(errno);
  if (!S_ISREG(info.st_mode)) return Fail(error::kPathFileAccessError, "not a regular file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failed(errno);
  file = File(fd, &open_count_);
  ++open_count_;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    file.Close();
    return Fail(error::kPathFileAccessError, "not a regular file");
  }
  // Shared with other readers; a writer's lock refuses the open. File systems without
  // locks simply do without.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    file.Close();
    return Fail(error::kPermissionDenied, "another program holds a lock on it");
  }
  return 0;
}

}  // namespace korvanel::pc
