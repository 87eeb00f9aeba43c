// The DOS file access: case folding, what is refused and with which number, nothing left open.
#include "pc/files.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace korvanel::pc {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    static int counter = 0;
    root_ = fs::temp_directory_path() /
            ("korvanel-files-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    dir_ = root_ / "cwd";
    fs::create_directories(dir_);
  }
  ~FilesTest() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // A file whose content is its own name, so a test can see which one was opened.
  void Make(const fs::path& path) {
    fs::create_directories((dir_ / path).parent_path());
    std::ofstream(dir_ / path) << path.string();
  }
  // Opens and reads the name; the content, or "error N".
  std::string Open(const std::string& name) {
    Files files(dir_);
    File file;
    const FileError error = files.OpenForReading(name, file);
    std::string result;
    if (error != 0) {
      EXPECT_FALSE(file.is_open());
      result = "error " + std::to_string(error);
    } else {
      std::vector<std::uint8_t> bytes(64);
      std::size_t count = 0;
      EXPECT_EQ(file.Read(bytes, count), 0);
      result.assign(bytes.begin(), bytes.begin() + static_cast<long>(count));
    }
    file.Close();
    EXPECT_EQ(files.open_count(), 0);
    return result;
  }
  fs::path root_, dir_;
};

TEST_F(FilesTest, PlainNamesAreFoldedToUpperCase) {
  struct Case {
    std::vector<std::string> present;
    std::string name;
    std::string opened;
  };
  const Case cases[] = {
      {{"P11.BAX"}, "p11.bax", "P11.BAX"},
      {{"korvanel.bax"}, "KORVANEL.BAX", "korvanel.bax"},
      {{"HovRat.Bax"}, "hovrat.BAX", "HovRat.Bax"},
      // Two spellings: the one in capitals is what DOS's folded name finds.
      {{"pntcan.bax", "PNTCAN.BAX"}, "pntcan.bax", "PNTCAN.BAX"},
      {{"1pt.bax", "1PT.BAX", "1Pt.bax"}, "1pt.BAX", "1PT.BAX"},
      // Two spellings, neither in capitals: refused rather than guessed.
      {{"a.bax", "A.bax"}, "a.bax", "error 75"},
      {{"OTHER.BAX"}, "p11.bax", "error 53"},
      // A directory part goes through the ordinary path rules, unfolded.
      {{"sub/x.bax"}, "sub/x.bax", "sub/x.bax"},
      {{"sub/X.BAX"}, "sub/x.bax", "error 53"},
      {{"X.BAX"}, "nowhere/X.BAX", "error 76"},
      {{"X.BAX"}, "X.BAX/inside", "error 76"},
      {{"X.BAX"}, "", "error 53"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const std::string& p : c.present) Make(p);
    EXPECT_EQ(Open(c.name), c.opened);
  }
}

TEST_F(FilesTest, OnlyRegularFilesAreOpenedAndNothingBlocks) {
  fs::create_directories(dir_ / "PICTURE.BAX");
  ASSERT_EQ(::mkfifo((dir_ / "PIPE.BAX").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir_ / "ZERO.BAX");
  EXPECT_EQ(Open("picture.bax"), "error 75");  // a directory with the file's name
  EXPECT_EQ(Open("pipe.bax"), "error 75");     // a FIFO nobody writes: refused, no wait
  EXPECT_EQ(Open("zero.bax"), "error 75");     // a device behind a link
  EXPECT_EQ(Open("/dev/null"), "error 75");
  EXPECT_EQ(Open(".."), "error 75");
}

TEST_F(FilesTest, AMissingCurrentDirectoryIsErrorSeventySix) {
  Files files(root_ / "gone");
  File file;
  EXPECT_EQ(files.OpenForReading("KORVANEL.BAX", file), 76);
}

TEST_F(FilesTest, AWritersLockRefusesTheOpen) {
  Make("LOCKED.BAX");
  const int writer = ::open((dir_ / "LOCKED.BAX").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Open("locked.bax"), "error 70");
  ::close(writer);
  EXPECT_EQ(Open("locked.bax"), "LOCKED.BAX");
}

// The number the file service gives for a file nobody may read. Root reads any file, so as
// root the open is made in a child that has become the unprivileged user "nobody" first;
// nothing when that cannot be done here.
std::optional<FileError> UnreadableFileError(const fs::path& dir, const std::string& name) {
  if (::geteuid() != 0) {
    Files files(dir);
    File file;
    return files.OpenForReading(name, file);
  }
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(255);
    Files files(dir);
    File file;
    ::_exit(files.OpenForReading(name, file));
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
    return std::nullopt;
  return static_cast<FileError>(WEXITSTATUS(status));
}

TEST_F(FilesTest, AnUnreadableFileIsErrorSeventyFive) {
  Make("SECRET.BAX");
  fs::permissions(dir_ / "SECRET.BAX", fs::perms::none);
  // The child runs as another user: it must be able to reach the folder.
  fs::permissions(root_, fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(dir_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  const std::optional<FileError> error = UnreadableFileError(dir_, "SECRET.BAX");
  if (!error) GTEST_SKIP() << "cannot become an unprivileged user here";
  EXPECT_EQ(*error, 75);
}

TEST_F(FilesTest, AnOverlayStandsAHostFileInTheDirectoryUnderItsDosName) {
  Make("HOVRAT.BAX");
  Make("P11.BAX");
  std::ofstream(root_ / "mine.bax") << "mine";
  fs::create_directories(root_ / "folder.bax");
  const FileOverlay overlay{{"HOVRAT.BAX", root_ / "mine.bax"},
                            {"PNTCAN.BAX", root_ / "missing.bax"},
                            {"1PT.BAX", root_ / "folder.bax"}};
  struct Case {
    std::string name;
    std::string read;  // the content, or "error N"
    fs::path looked_at;
  };
  const Case cases[] = {
      {"hovrat.bax", "mine", root_ / "mine.bax"},  // any letter case, over the directory's own
      {"P11.BAX", "P11.BAX", dir_ / "P11.BAX"},    // the rest from the directory
      {"PNTCAN.BAX", "error 53", root_ / "missing.bax"},
      {"1pt.bax", "error 75", root_ / "folder.bax"},
      {"./HOVRAT.BAX", "HOVRAT.BAX", dir_ / "./HOVRAT.BAX"},  // a path is no DOS name
  };
  Files files(dir_, overlay);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File file;
    const FileError error = files.OpenForReading(c.name, file);
    std::string read = "error " + std::to_string(error);
    if (error == 0) {
      std::vector<std::uint8_t> bytes(64);
      std::size_t count = 0;
      EXPECT_EQ(file.Read(bytes, count), 0);
      read.assign(bytes.begin(), bytes.begin() + static_cast<long>(count));
    }
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(files.last_path(), c.looked_at);
    EXPECT_EQ(files.last_failure().empty(), error == 0) << files.last_failure();
  }
  // The overlay stands even where the directory is gone.
  Files elsewhere(root_ / "gone", overlay);
  File file;
  EXPECT_EQ(elsewhere.OpenForReading("HOVRAT.BAX", file), 0);
}

TEST_F(FilesTest, AFailedOpenSaysWhyInPlainWords) {
  Make("a.bax");
  Make("A.bax");
  fs::create_directories(dir_ / "DIR.BAX");
  struct Case {
    fs::path directory;
    std::string name;
    std::string why;
  };
  const Case cases[] = {
      {dir_, "HOVRAT.BAX", "not found"},
      {dir_, "a.bax", "two or more files match the name in other letter cases, none in capitals"},
      {dir_, "dir.bax", "not a regular file"},
      {dir_, "nowhere/X.BAX", "the folder " + (dir_ / "nowhere").string() + " is not there"},
      {root_ / "gone", "X.BAX", "the folder " + (root_ / "gone").string() + " is not there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files files(c.directory);
    File file;
    EXPECT_NE(files.OpenForReading(c.name, file), 0);
    EXPECT_EQ(files.last_failure(), c.why);
  }
}

TEST(FileErrorTest, DeviceFailuresHaveTheirOwnNumbers) {
  struct Case {
    int os_error;
    FileStep step;
    FileError number;
  };
  const Case cases[] = {
      {EMFILE, FileStep::kOpen, 67},      {ENOMEDIUM, FileStep::kRead, 71},
      {EMEDIUMTYPE, FileStep::kRead, 72}, {EROFS, FileStep::kOpen, 70},
      {ENXIO, FileStep::kOpen, 68},       {ENOSPC, FileStep::kRead, 25},
      {EIO, FileStep::kRead, 57},         {EIO, FileStep::kOpen, 57},
      {ELOOP, FileStep::kOpen, 53},       {EOVERFLOW, FileStep::kRead, 57},
  };
  for (const Case& c : cases) EXPECT_EQ(FileErrorOf(c.os_error, c.step), c.number) << c.os_error;
}

}  // namespace
}  // namespace korvanel::pc
