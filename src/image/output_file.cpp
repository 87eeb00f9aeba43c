#include "image/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace korvanel::image {

namespace {

namespace fs = std::filesystem;

bool IsStandardStream(const fs::path& name) {
  return name == kStandardStream;
}

// Follows symbolic links at the name's last part to the file they lead to. Returns 0 and
// sets `exists` (with `info` from lstat when it does), or the error number.
int FollowLinks(const fs::path& name, fs::path& target, struct stat& info, bool& exists) {
  target = name;
  for (int hops = 0;; ++hops) {
    if (::lstat(target.c_str(), &info) != 0) {
      if (errno != ENOENT) return errno;
      exists = false;
      return 0;
    }
    if (!S_ISLNK(info.st_mode)) {
      exists = true;
      return 0;
    }
    if (hops == 40) return ELOOP;
    std::error_code ec;
    const fs::path link = fs::read_symlink(target, ec);
    if (ec) return ec.value();
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
}

// A name for a temporary file beside `target`, of this process and this call.
fs::path TemporaryBeside(const fs::path& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const auto ticks =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  unsigned long long mix = (static_cast<unsigned long long>(::getpid()) << 32) ^
                           (static_cast<unsigned long long>(counter++) << 12) ^ ticks ^
                           (static_cast<unsigned long long>(attempt) << 48);
  std::string tag;
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  for (int i = 0; i < 10; ++i, mix >>= 5) tag += kDigits[mix & 31];
  fs::path temporary = target;
  temporary.replace_filename("." + target.filename().string() + "." + tag);
  return temporary;
}

const char* KindRefused(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISBLK(mode)) return "is a block device, which is not written";
  if (S_ISSOCK(mode)) return "is a socket, which is not written";
  return nullptr;
}

// What a name leads to when read (`fd` for "-"): device and inode of a regular file.
bool RegularFileAt(const fs::path& name, int fd, struct stat& info) {
  const int result = IsStandardStream(name) ? ::fstat(fd, &info) : ::stat(name.c_str(), &info);
  return result == 0 && S_ISREG(info.st_mode);
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept
    : name_(std::move(other.name_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)),
      streamed_(other.streamed_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    name_ = std::move(other.name_);
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    fd_ = std::exchange(other.fd_, -1);
    streamed_ = other.streamed_;
  }
  return *this;
}

OutputFile::~OutputFile() {
  Discard();
}

std::string OutputFile::Failure(int error_number) const {
  return name_.string() + ": cannot write: " + std::strerror(error_number);
}

std::string OutputFile::Open(const fs::path& name) {
  Discard();
  name_ = name;
  if (IsStandardStream(name)) {
    // Binary bytes would only garble a terminal.
    if (::isatty(STDOUT_FILENO) == 1)
      return "-: standard output is a terminal; send it to a file or a pipe";
    std::fflush(stdout);  // what the program printed before comes first
    streamed_ = true;
    fd_ = STDOUT_FILENO;
    return {};
  }
  struct stat info {};
  bool exists = false;
  if (const int error = FollowLinks(name, target_, info, exists)) return Failure(error);
  if (exists) {
    if (const char* refused = KindRefused(info.st_mode)) return name_.string() + ": " + refused;
    if (!S_ISREG(info.st_mode)) {
      // A character device or a FIFO: the reader, or the device, takes the bytes as they come.
      streamed_ = true;
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) return Failure(errno);
      struct stat opened {};
      if (::fstat(fd_, &opened) == 0)
        if (const char* refused = KindRefused(opened.st_mode)) {
          Discard();
          return name_.string() + ": " + refused;
        }
      return {};
    }
  }
  streamed_ = false;
  for (unsigned attempt = 0; fd_ < 0; ++attempt) {
    const fs::path temporary = TemporaryBeside(target_, attempt);
    // Created the way a new file is (its mode from the umask), and never one that is there.
    fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = temporary;
    } else if (errno != EEXIST || attempt == 100) {
      return Failure(errno);
    }
  }
  if (exists) {
    // The file replaced keeps its permissions, and its owner where we may give it.
    ::fchmod(fd_, info.st_mode & 0777);
    if (info.st_uid != ::geteuid() || info.st_gid != ::getegid())
      if (::fchown(fd_, info.st_uid, info.st_gid) != 0) {
        // Not ours to give: the new file is ours, with the same permissions.
      }
  }
  return {};
}

std::string OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return Failure(EBADF);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      Discard();
      return Failure(error);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::string OutputFile::Commit() {
  if (fd_ < 0) return Failure(EBADF);
  if (streamed_) {
    const int fd = std::exchange(fd_, -1);
    if (fd != STDOUT_FILENO && ::close(fd) != 0 && errno != EINTR) return Failure(errno);
    return {};
  }
  // Flushed first, so that a crash after the rename cannot leave an empty file in its place.
  int error = ::fsync(fd_) == 0 || errno == EINVAL ? 0 : errno;
  if (::close(std::exchange(fd_, -1)) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    return Failure(error);
  }
  temporary_.clear();
  return {};
}

void OutputFile::Discard() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

std::string WriteOutputs(std::span<const OutputBytes> outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i)
    for (std::size_t j = i + 1; j < outputs.size(); ++j)
      if (SameOutput(outputs[i].name, outputs[j].name))
        return outputs[j].name.string() +
               (outputs[i].name == outputs[j].name
                    ? ": named for two outputs"
                    : ": is the same file as the output " + outputs[i].name.string()) +
               "; each output needs a file of its own";
  std::vector<OutputFile> files(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i)
    if (std::string error = files[i].Open(outputs[i].name); !error.empty()) return error;
  // Files first: a failure there leaves the streams unwritten too.
  for (const bool streams : {false, true})
    for (std::size_t i = 0; i < outputs.size(); ++i)
      if (files[i].streamed() == streams)
        if (std::string error = files[i].Write(outputs[i].bytes); !error.empty()) return error;
  for (OutputFile& file : files)
    if (std::string error = file.Commit(); !error.empty()) return error;
  return {};
}

bool OutputReplacesInput(const fs::path& output, const fs::path& input) {
  struct stat in {
  }, out{};
  return RegularFileAt(input, STDIN_FILENO, in) && RegularFileAt(output, STDOUT_FILENO, out) &&
         in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

bool SameOutput(const fs::path& a, const fs::path& b) {
  if (IsStandardStream(a) && IsStandardStream(b)) return true;
  struct stat at {
  }, bt{};
  const bool a_regular = RegularFileAt(a, STDOUT_FILENO, at);
  const bool b_regular = RegularFileAt(b, STDOUT_FILENO, bt);
  if (a_regular || b_regular)
    return a_regular && b_regular && at.st_dev == bt.st_dev && at.st_ino == bt.st_ino;
  if (IsStandardStream(a) || IsStandardStream(b)) return false;
  // Neither is a regular file: the same only as one name not taken yet.
  fs::path a_target, b_target;
  bool a_exists = true, b_exists = true;
  if (FollowLinks(a, a_target, at, a_exists) != 0 || FollowLinks(b, b_target, bt, b_exists) != 0 ||
      a_exists || b_exists)
    return false;
  std::error_code ec;
  const fs::path a_place = fs::weakly_canonical(fs::absolute(a_target), ec);
  if (ec) return false;
  const fs::path b_place = fs::weakly_canonical(fs::absolute(b_target), ec);
  return !ec && a_place == b_place;
}

}  // namespace korvanel::image
