#include "image/output_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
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

// The ending signals, held back while the table of temporaries changes and while a set is
// renamed into place.
sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, number);
  return signals;
}

class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t signals = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &signals, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

// The temporaries this process has made and not yet renamed or removed, where a signal
// handler reaches them: it changes only with the ending signals held back in the thread that
// changes it, so a handler never sees it half changed. Slot 0 is no slot.
struct TemporaryTable {
  std::vector<std::string> paths{1};  // "" where free
  std::vector<std::size_t> free;
  std::mutex mutex;
};
TemporaryTable g_temporaries;

// Both with the ending signals held back.
std::size_t Register(const fs::path& temporary) {
  const std::lock_guard lock(g_temporaries.mutex);
  if (g_temporaries.free.empty()) {
    g_temporaries.paths.push_back(temporary.string());
    return g_temporaries.paths.size() - 1;
  }
  const std::size_t slot = g_temporaries.free.back();
  g_temporaries.free.pop_back();
  g_temporaries.paths[slot] = temporary.string();
  return slot;
}

void Unregister(std::size_t slot) {
  if (slot == 0) return;
  const std::lock_guard lock(g_temporaries.mutex);
  g_temporaries.paths[slot].clear();
  g_temporaries.free.push_back(slot);
}

// Safe in a signal handler: reads the table and unlinks, nothing else.
void RemoveTemporariesNow() {
  for (const std::string& path : g_temporaries.paths)
    if (!path.empty()) ::unlink(path.c_str());
}

std::array<struct sigaction, NSIG> g_previous{};

void OnEndingSignal(int number) {
  const int saved_errno = errno;
  RemoveTemporariesNow();
  // Then the signal does what it did before (it is held while this runs, so it comes as this
  // returns): end the process, or the earlier handler's work.
  sigaction(number, &g_previous[static_cast<std::size_t>(number)], nullptr);
  raise(number);
  errno = saved_errno;
}

std::atomic<OutputTestHook> g_test_hook{nullptr};

int TestStep(OutputStep step, std::size_t index) {
  const OutputTestHook hook = g_test_hook.load();
  return hook == nullptr ? 0 : hook(step, index);
}

// A temporary's own part of its name: ".partial-PID-TAG", TAG eight of these digits.
constexpr std::string_view kPartial = ".partial-";
constexpr char kTagDigits[] = "0123456789abcdefghijklmnopqrstuv";
constexpr std::size_t kTagLength = 8;

// The PID in the name of a temporary made by this file's writer, or 0 for any other name.
long WriterOf(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return 0;
  const std::size_t at = name.rfind(kPartial);
  if (at == std::string_view::npos || at == 0) return 0;
  std::string_view rest = name.substr(at + kPartial.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash > 10 || dash == std::string_view::npos ||
      rest.size() != dash + 1 + kTagLength)
    return 0;
  long pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  for (const char c : rest.substr(dash + 1))
    if (std::strchr(kTagDigits, c) == nullptr || c == '\0') return 0;
  return pid <= INT_MAX ? pid : 0;
}

// Removes the temporaries in `folder` whose writer is gone (a process killed outright, or one
// of an earlier boot), never those of a living one.
void RemoveStaleTemporaries(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  const long self = ::getpid();
  while (const dirent* entry = ::readdir(dir)) {
    const long pid = WriterOf(entry->d_name);
    if (pid == 0 || pid == self) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

// The longest name the folder takes; the first time a folder is met in this process (by
// device and inode, whatever its path), its stale temporaries are removed.
std::size_t FolderNameLimit(const fs::path& folder_path) {
  thread_local std::string last_folder;
  thread_local std::size_t last_limit = 0;
  const fs::path folder = folder_path.empty() ? fs::path(".") : folder_path;
  if (last_limit != 0 && folder.native() == last_folder) return last_limit;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return NAME_MAX;
  static std::mutex mutex;
  static std::map<std::pair<dev_t, ino_t>, std::size_t> limits;
  std::size_t limit = 0;
  {
    const std::lock_guard lock(mutex);
    const auto found = limits.find({info.st_dev, info.st_ino});
    if (found != limits.end()) limit = found->second;
  }
  if (limit == 0) {
    const long asked = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    limit = asked > 0 ? static_cast<std::size_t>(asked) : NAME_MAX;
    RemoveStaleTemporaries(folder);
    const std::lock_guard lock(mutex);
    limits.emplace(std::pair{info.st_dev, info.st_ino}, limit);
  }
  last_folder = folder.native();
  last_limit = limit;
  return limit;
}

// `name` cut to at most `size` bytes, not inside a UTF-8 character.
std::string CutTo(const std::string& name, std::size_t size) {
  if (name.size() <= size) return name;
  while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
  return name.substr(0, size);
}

// A name for a temporary file beside `target`, of this process and this call, no longer
// than the folder's limit: the target's name in it is cut short where need be.
fs::path TemporaryBeside(const fs::path& target, std::size_t limit, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const auto ticks =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  unsigned long long mix = (static_cast<unsigned long long>(counter++) * 0x9E3779B97F4A7C15ull) ^
                           ticks ^ (static_cast<unsigned long long>(attempt) << 40);
  std::string own = std::string(kPartial) + std::to_string(::getpid()) + "-";
  for (std::size_t i = 0; i < kTagLength; ++i, mix >>= 5) own += kTagDigits[mix & 31];
  const std::size_t room = limit > own.size() + 1 ? limit - own.size() - 1 : 0;
  fs::path temporary = target;
  temporary.replace_filename("." + CutTo(target.filename().string(), room) + own);
  return temporary;
}

std::string CannotWrite(const fs::path& name, int error_number) {
  return name.string() + ": cannot write: " + std::strerror(error_number);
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

// What makes two outputs one file: the same regular file (standard output too, when it is
// one), the same name not taken yet in one folder, or standard output as a stream. Devices
// and FIFOs have none: writing one twice is the caller's wish.
struct Identity {
  enum Kind { kStream, kFile, kNewName } kind = kStream;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // of a new name, in the folder of that device and inode
  bool operator<(const Identity& other) const {
    return std::tie(kind, device, inode, name) <
           std::tie(other.kind, other.device, other.inode, other.name);
  }
};

std::optional<Identity> IdentityOf(const fs::path& name) {
  struct stat info {};
  if (RegularFileAt(name, STDOUT_FILENO, info))
    return Identity{Identity::kFile, info.st_dev, info.st_ino, {}};
  if (IsStandardStream(name)) return Identity{};
  fs::path target;
  bool exists = true;
  if (FollowLinks(name, target, info, exists) != 0 || exists) return std::nullopt;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
  return Identity{Identity::kNewName, info.st_dev, info.st_ino, target.filename().string()};
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept
    : name_(std::move(other.name_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      slot_(std::exchange(other.slot_, 0)),
      fd_(std::exchange(other.fd_, -1)),
      streamed_(other.streamed_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    name_ = std::move(other.name_);
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    slot_ = std::exchange(other.slot_, 0);
    fd_ = std::exchange(other.fd_, -1);
    streamed_ = other.streamed_;
  }
  return *this;
}

OutputFile::~OutputFile() {
  Discard();
}

std::string OutputFile::Failure(int error_number) const {
  return CannotWrite(name_, error_number);
}

std::string OutputFile::Open(const fs::path& name) {
  Discard();
  name_ = name;
  target_.clear();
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
  const std::size_t limit = FolderNameLimit(target_.parent_path());
  // Refused before a temporary is made, as the rename would refuse it after all was written.
  if (target_.filename().native().size() > limit) return Failure(ENAMETOOLONG);
  for (unsigned attempt = 0; fd_ < 0; ++attempt) {
    const fs::path temporary = TemporaryBeside(target_, limit, attempt);
    const SignalsHeld held;
    // Created the way a new file is (its mode from the umask), and never one that is there.
    fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = temporary;
      slot_ = Register(temporary);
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

std::string OutputFile::Finish() {
  if (streamed_) return fd_ < 0 ? Failure(EBADF) : std::string();
  if (fd_ < 0) return temporary_.empty() ? Failure(EBADF) : std::string();
  // Flushed first, so that a crash after the rename cannot leave an empty file in its place.
  int error = ::fsync(fd_) == 0 || errno == EINVAL ? 0 : errno;
  if (::close(std::exchange(fd_, -1)) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    Discard();
    return Failure(error);
  }
  return {};
}

std::string OutputFile::Commit() {
  if (fd_ < 0 && temporary_.empty()) return Failure(EBADF);
  if (streamed_) {
    const int fd = std::exchange(fd_, -1);
    if (fd != STDOUT_FILENO && ::close(fd) != 0 && errno != EINTR) return Failure(errno);
    return {};
  }
  if (std::string error = Finish(); !error.empty()) return error;
  int error = 0;
  {
    const SignalsHeld held;
    error = Place();
  }
  if (error != 0) {
    Discard();
    return Failure(error);
  }
  return {};
}

int OutputFile::Place() {
  if (streamed_ || fd_ >= 0 || temporary_.empty()) return EBADF;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
  temporary_.clear();
  Unregister(std::exchange(slot_, 0));
  return 0;
}

void OutputFile::Discard() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    const SignalsHeld held;
    ::unlink(temporary_.c_str());
    Unregister(std::exchange(slot_, 0));
  }
  temporary_.clear();
}

std::string WriteOutputs(std::span<const OutputBytes> outputs) {
  // Each output's identity once, in a map: a set of thousands costs no pairs.
  std::map<Identity, std::size_t> seen;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::optional<Identity> identity = IdentityOf(outputs[i].name);
    if (!identity) continue;
    const auto [where, fresh] = seen.emplace(*identity, i);
    if (fresh) continue;
    const fs::path& first = outputs[where->second].name;
    return outputs[i].name.string() +
           (first == outputs[i].name ? ": named for two outputs"
                                     : ": is the same file as the output " + first.string()) +
           "; each output needs a file of its own";
  }
  // Every file's temporary written and closed, then the streams written: a failure before
  // the renames leaves every file as it was, and the streams unwritten where it came first.
  std::vector<OutputFile> files(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (std::string error = files[i].Open(outputs[i].name); !error.empty()) return error;
    if (files[i].streamed()) continue;
    if (std::string error = files[i].Write(outputs[i].bytes); !error.empty()) return error;
    if (const int error = TestStep(OutputStep::kWritten, i))
      return CannotWrite(outputs[i].name, error);
    if (std::string error = files[i].Finish(); !error.empty()) return error;
  }
  for (std::size_t i = 0; i < outputs.size(); ++i)
    if (files[i].streamed()) {
      if (std::string error = files[i].Write(outputs[i].bytes); !error.empty()) return error;
      if (std::string error = files[i].Commit(); !error.empty()) return error;
    }
  // The renames, with the ending signals held back until the set is whole. A file replaced
  // is kept under a second name until then, so that a rename that fails puts it back; a new
  // name is removed again. (One that could not be kept, on a file system without hard links,
  // stays replaced.)
  const SignalsHeld held;
  std::vector<fs::path> kept(outputs.size());
  std::vector<bool> was_new(outputs.size(), false);
  std::size_t placed = 0;
  int error = 0;
  for (; placed < outputs.size(); ++placed) {
    OutputFile& file = files[placed];
    if (file.streamed()) continue;
    struct stat info {};
    if (::lstat(file.target().c_str(), &info) != 0) {
      was_new[placed] = errno == ENOENT;
    } else if (S_ISREG(info.st_mode)) {
      const fs::path keep =
          TemporaryBeside(file.target(), FolderNameLimit(file.target().parent_path()), 0);
      if (::link(file.target().c_str(), keep.c_str()) == 0) kept[placed] = keep;
    }
    error = TestStep(OutputStep::kRenaming, placed);
    if (error == 0) error = file.Place();
    if (error != 0) break;
  }
  if (error != 0) {
    for (std::size_t i = 0; i <= placed && i < outputs.size(); ++i) {
      if (files[i].streamed()) continue;
      const bool renamed = i < placed;
      if (!kept[i].empty() && renamed)
        ::rename(kept[i].c_str(), files[i].target().c_str());
      else if (!kept[i].empty())
        ::unlink(kept[i].c_str());
      else if (renamed && was_new[i])
        ::unlink(files[i].target().c_str());
    }
    return CannotWrite(outputs[placed].name, error);
  }
  for (const fs::path& keep : kept)
    if (!keep.empty()) ::unlink(keep.c_str());
  return {};
}

bool OutputReplacesInput(const fs::path& output, const fs::path& input) {
  struct stat in {
  }, out{};
  return RegularFileAt(input, STDIN_FILENO, in) && RegularFileAt(output, STDOUT_FILENO, out) &&
         in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

void RemoveTemporariesOnEndingSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
      auto& previous = g_previous[static_cast<std::size_t>(number)];
      if (sigaction(number, nullptr, &previous) != 0) continue;
      // Ignored at start (nohup, a shell's background job): it ends nothing, so it stays so.
      if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = OnEndingSignal;
      action.sa_mask = EndingSignals();
      sigaction(number, &action, nullptr);
    }
  });
}

void SetOutputTestHook(OutputTestHook hook) {
  g_test_hook.store(hook);
}

}  // namespace korvanel::image
