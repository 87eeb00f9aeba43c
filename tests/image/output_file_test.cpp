// The output file that korvanel's shots and bax's outputs are written through: every kind of
// name as it asks, nothing lost where a write fails, and no two writers in each other's way.
#include "image/output_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.hpp"
#include "support/small_disk.hpp"

namespace korvanel::image {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::SmallDisk;

// Drives OutputFile through Open, Write and Commit, and the helpers for several outputs and for an
// output that is also an input, against real files, links, devices, a FIFO and the standard
// streams. Each step returns an error text, empty on success. A regular file's new bytes wait in a
// temporary and take the name only at Commit, so most checks look at both the old content and what
// else lies in the directory. Tests that need root or a mount skip themselves where these are not
// to be had.
const std::vector<std::uint8_t> kBytes{'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

// Stops at the first step that fails and returns its error. The object then goes away uncommitted,
// so a failed write also exercises the discarding of the temporary.
std::string Write(const fs::path& name, std::span<const std::uint8_t> bytes = kBytes) {
  OutputFile file;
  std::string error = file.Open(name);
  if (error.empty()) error = file.Write(bytes);
  if (error.empty()) error = file.Commit();
  return error;
}

void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as empty, so a check through this must expect text that is
// not empty.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Must stay below kBytes: objects at namespace scope in one source file are initialised in the
// order they are written.
const std::string kText(kBytes.begin(), kBytes.end());

// No temporary file is left anywhere in `dir`.
void ExpectNoTemporaries(const fs::path& dir) {
  // The search goes into subfolders because a link's target may lie in one. A leading dot is what
  // marks a temporary here, so a test must not put dot files of its own in the directory.
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
}

// Uses lstat so that a link is reported as a link and not as its target; the S_ISLNK checks rest
// on that. The result holds type and permission bits together, so callers mask what they need.
mode_t Mode(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// The umask can only be read by setting it, so it is changed and put straight back. It belongs to
// the whole process: a file made by another thread in between would get 022.
mode_t Umask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

TEST(OutputFileTest, RegularFilesLinksAndDirectoriesAsTheirNamesAsk) {
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> make;  // what dir/OUT is before the write
    const char* error;                            // a part of the error, or none: written
    std::function<void(const ScratchDir&)> check;
    // The default lets a case leave the name out; only the last one writes elsewhere.
    const char* name = "OUT";  // the name written, in dir
  };
  const Case cases[] = {
      {"a name not taken", [](const ScratchDir&) {}, nullptr,
       [](const ScratchDir& d) {
         EXPECT_EQ(Read(d / "OUT"), kText);
         // A new file gets the mode a plain open would give: with a umask of 022, 0666 becomes
         // 0644.
         EXPECT_EQ(Mode(d / "OUT") & 0777, 0666 & ~Umask());
       }},
      {"a file, whose permissions stay",
       [](const ScratchDir& d) {
         Put(d / "OUT", "old");
         // Under a umask of 022 a new file would be 0644, so 0640 afterwards shows that the mode
         // came from the old file.
         fs::permissions(d / "OUT", fs::perms(0640));
       },
       nullptr,
       [](const ScratchDir& d) {
         EXPECT_EQ(Read(d / "OUT"), kText);
         EXPECT_EQ(Mode(d / "OUT") & 0777, 0640u);
       }},
      {"a link to a file in another folder: the target is written, the link stays",
       [](const ScratchDir& d) {
         fs::create_directory(d / "other");
         Put(d / "other" / "target", "old");
         // The target is relative to the link's own folder, not to the working directory, and has
         // to be resolved that way.
         fs::create_symlink("other/target", d / "OUT");
       },
       nullptr,
       [](const ScratchDir& d) {
         // Renaming a temporary over OUT itself would turn the link into a regular file and leave
         // the target old.
         EXPECT_TRUE(S_ISLNK(Mode(d / "OUT")));
         EXPECT_EQ(Read(d / "other" / "target"), kText);
       }},
      {"a link to a name not taken: the target is made",
       [](const ScratchDir& d) { fs::create_symlink(d / "made", d / "OUT"); }, nullptr,
       [](const ScratchDir& d) {
         EXPECT_TRUE(S_ISLNK(Mode(d / "OUT")));
         EXPECT_EQ(Read(d / "made"), kText);
       }},
      {"a link to a link to a file",
       [](const ScratchDir& d) {
         Put(d / "target", "old");
         fs::create_symlink("target", d / "middle");
         fs::create_symlink("middle", d / "OUT");
       },
       nullptr, [](const ScratchDir& d) { EXPECT_EQ(Read(d / "target"), kText); }},
      {"a loop of links", [](const ScratchDir& d) { fs::create_symlink("OUT", d / "OUT"); },
       "Too many levels of symbolic links",
       [](const ScratchDir& d) { EXPECT_TRUE(S_ISLNK(Mode(d / "OUT"))); }},
      {"a directory", [](const ScratchDir& d) { fs::create_directory(d / "OUT"); },
       "OUT: is a directory", [](const ScratchDir& d) { EXPECT_TRUE(S_ISDIR(Mode(d / "OUT"))); }},
      {"a link to a directory",
       [](const ScratchDir& d) {
         fs::create_directory(d / "folder");
         fs::create_symlink("folder", d / "OUT");
       },
       "OUT: is a directory", [](const ScratchDir& d) { EXPECT_TRUE(fs::is_empty(d / "folder")); }},
      {"a name in a folder not there", [](const ScratchDir&) {},
       "cannot write: No such file or directory", [](const ScratchDir&) {}, "nowhere/OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, as they all start from what OUT is.
    ScratchDir dir("output");
    c.make(dir);
    const fs::path name = dir / c.name;
    const std::string error = Write(name);
    if (c.error == nullptr) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      // The message starts with the name as it was asked for, even when a link leads elsewhere:
      // the link to "folder" is reported as OUT.
      EXPECT_TRUE(error.starts_with(name.string() + ": ")) << error;
    }
    c.check(dir);
    ExpectNoTemporaries(dir.path());
  }
}

// Device nodes made with mknod, which needs root.
TEST(OutputFileTest, DevicesAreWrittenStraightOrRefused) {
  struct Case {
    const char* what;
    mode_t kind;
    dev_t device;
    const char* error;
  };
  // The full device can be opened but fails every write with ENOSPC, so its error comes after Open
  // has succeeded. The block device is refused by its kind.
  const Case cases[] = {
      {"the null device", S_IFCHR, makedev(1, 3), nullptr},
      {"the full device", S_IFCHR, makedev(1, 7), "cannot write: No space left on device"},
      {"a block device (the first loop device)", S_IFBLK, makedev(7, 0), "is a block device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("devices");
    // GTEST_SKIP returns from the whole test, so without the right to make nodes the first case
    // ends it.
    if (::mknod((dir / "OUT").c_str(), c.kind | 0666, c.device) != 0)
      GTEST_SKIP() << "mknod: " << std::strerror(errno) << " (device nodes need root)";
    const std::string error = Write(dir / "OUT");
    if (c.error == nullptr)
      EXPECT_EQ(error, "");
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // Still the device node, nothing beside it.
    EXPECT_EQ(Mode(dir / "OUT") & S_IFMT, c.kind);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"OUT"});
  }
}

TEST(OutputFileTest, AFifoIsWrittenStraightToItsReader) {
  ScratchDir dir("fifo");
  const fs::path fifo = dir / "OUT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // The reader is there before the write opens, so nothing waits; it reads until the end.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string received;
  std::thread reading([&] {
    char buffer[256];
    // Bounds the wait: 300 polls of 100 ms with nothing to read, about 30 seconds, so the join
    // below cannot hang if no writer ever comes.
    for (int idle = 0; idle < 300;) {
      pollfd p{reader, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) {
        ++idle;
        continue;
      }
      const ssize_t got = ::read(reader, buffer, sizeof buffer);
      // Zero bytes means the last writer has closed the FIFO. A negative count, such as EAGAIN on
      // this non-blocking descriptor, just goes round again.
      if (got == 0) break;
      if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
    }
  });
  EXPECT_EQ(Write(fifo), "");
  // The thread appends to received and reads from the descriptor, so both may be touched here only
  // after it has ended.
  reading.join();
  ::close(reader);
  EXPECT_EQ(received, kText);
  // A temporary renamed over the name would have left a regular file here.
  EXPECT_TRUE(S_ISFIFO(Mode(fifo)));
}

// Standard output sent to a file while the object lives.
class StandardOutputTo {
 public:
  explicit StandardOutputTo(const fs::path& path) {
    // Text already buffered belongs to the old standard output; without the flush it would end up
    // in the captured file.
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  ~StandardOutputTo() {
    // Flushed before the descriptor is switched back, so that what was printed meanwhile goes to
    // the file.
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  // A duplicate of the original descriptor, owned by this object and closed once it is restored.
  int saved_ = -1;
};

TEST(OutputFileTest, DashIsStandardOutput) {
  ScratchDir dir("stdout");
  // Checked only after the redirection ends, since a failure message printed inside the block
  // would go into the captured file.
  std::string error;
  {
    StandardOutputTo out(dir / "captured");
    error = Write("-");
  }
  EXPECT_EQ(error, "");
  EXPECT_EQ(Read(dir / "captured"), kText);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"captured"});
}

TEST(OutputFileTest, TwoWritersOfOneNameEachHaveATemporaryOfTheirOwn) {
  ScratchDir dir("writers");
  // Different letters and lengths, so a mixture of the two writers' bytes would show in either
  // result.
  const std::vector<std::uint8_t> first(5000, 'a'), second(7000, 'b');
  OutputFile a, b;
  ASSERT_EQ(a.Open(dir / "OUT"), "");
  ASSERT_EQ(b.Open(dir / "OUT"), "");
  ASSERT_EQ(a.Write(first), "");
  ASSERT_EQ(b.Write(second), "");
  EXPECT_EQ(dir.Names().size(), 2u);  // the two temporaries
  EXPECT_EQ(a.Commit(), "");
  EXPECT_EQ(Read(dir / "OUT"), std::string(5000, 'a'));
  // The later commit replaces the earlier one whole: 7000 bytes of b, with nothing left of a.
  EXPECT_EQ(b.Commit(), "");
  EXPECT_EQ(Read(dir / "OUT"), std::string(7000, 'b'));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"OUT"});
}

TEST(OutputFileTest, AnOutputNotCommittedLeavesTheFileAsItWas) {
  ScratchDir dir("discard");
  Put(dir / "OUT", "old");
  {
    // Goes out of scope with its bytes written but without Commit; its destructor has to remove
    // the temporary.
    OutputFile file;
    ASSERT_EQ(file.Open(dir / "OUT"), "");
    ASSERT_EQ(file.Write(kBytes), "");
  }
  EXPECT_EQ(Read(dir / "OUT"), "old");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"OUT"});
}

TEST(OutputFileTest, OutputsWrittenTogetherAppearAllOrNone) {
  ScratchDir dir("together");
  Put(dir / "A", "old a");
  Put(dir / "B", "old b");
  // The hard link and the symbolic link each give one file a second name, so comparing names is
  // not enough to find a file given twice.
  fs::create_hard_link(dir / "B", dir / "B2");
  fs::create_symlink("A", dir / "A-link");
  struct Case {
    std::vector<fs::path> names;
    const char* error;
  };
  // In most cases the first output could be written by itself, so a writer that committed each in
  // turn would already have changed A or B. Neither spelling of N exists yet, so their sameness
  // has to be found without a file to compare.
  const Case cases[] = {
      {{dir / "A", dir / "nowhere" / "C"}, "nowhere/C: cannot write: No such file or directory"},
      {{dir / "A", dir / "A"}, "A: named for two outputs"},
      {{dir / "A", dir / "A-link"}, "A-link: is the same file as the output"},
      {{dir / "B", dir / "B2"}, "B2: is the same file as the output"},
      {{dir / "N", dir / "." / "N"}, "N: is the same file as the output"},
      {{"-", "-"}, "-: named for two outputs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[1].string());
    std::vector<OutputBytes> outputs;
    for (const fs::path& name : c.names) outputs.push_back({name, kBytes});
    const std::string error = WriteOutputs(outputs);
    // The error names the second output, the one that cannot go together with the first.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(Read(dir / "A"), "old a");
    EXPECT_EQ(Read(dir / "B"), "old b");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"A", "A-link", "B", "B2"}));
  }
  // One name that exists and one that does not: on success the first is replaced and the second
  // made.
  const OutputBytes both[] = {{dir / "A", kBytes}, {dir / "C", kBytes}};
  EXPECT_EQ(WriteOutputs(both), "");
  EXPECT_EQ(Read(dir / "A"), kText);
  EXPECT_EQ(Read(dir / "C"), kText);
}

// Standard input read from a file while the object lives.
class StandardInputFrom {
 public:
  // Replaces descriptor 0 for the whole process, keeping a duplicate so that the destructor can
  // put it back.
  explicit StandardInputFrom(const fs::path& path) {
    saved_ = ::dup(STDIN_FILENO);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
  }
  ~StandardInputFrom() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST(OutputFileTest, AnOutputReplacesAnInputWhenTheyAreOneRegularFile) {
  ScratchDir dir("same");
  Put(dir / "IN", "input");
  Put(dir / "OTHER", "other");
  fs::create_hard_link(dir / "IN", dir / "HARD");
  fs::create_symlink("IN", dir / "LINK");
  struct Case {
    fs::path output, input;
    bool replaces;
  };
  // Names are judged by the file they lead to. The null device is the same on both sides but not a
  // regular file, so nothing is replaced; a name not there yet replaces nothing either. An input
  // of "-" stands for the file standard input is open on.
  const Case cases[] = {
      {dir / "IN", dir / "IN", true},     {dir / "." / "IN", dir / "IN", true},
      {dir / "HARD", dir / "IN", true},   {dir / "LINK", dir / "IN", true},
      {dir / "OTHER", dir / "IN", false}, {dir / "NEW", dir / "IN", false},
      {"/dev/null", "/dev/null", false},  {dir / "IN", "-", true},
      {dir / "OTHER", "-", false},
  };
  // Has to outlive the loop, as the "-" cases depend on standard input being IN.
  StandardInputFrom in(dir / "IN");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.string() + " from " + c.input.string());
    EXPECT_EQ(OutputReplacesInput(c.output, c.input), c.replaces);
  }
}

TEST(OutputFileTest, AFullDiskNamesTheFileAndLeavesItAsItWas) {
  ScratchDir dir("full");
  // Declared after dir, so it is destroyed first, while the directory it is mounted on still
  // exists.
  SmallDisk disk(dir / "disk", "16k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why_not();
  Put(dir / "disk" / "OUT", "old");
  // 64 KiB against a 16 KiB disk, so the write cannot fit whatever the file system keeps for
  // itself.
  const std::vector<std::uint8_t> big(64 << 10, 0x5A);
  const std::string error = Write(dir / "disk" / "OUT", big);
  // The whole message is compared: it names the output asked for, not the temporary that ran out
  // of room.
  EXPECT_EQ(error, (dir / "disk" / "OUT").string() + ": cannot write: No space left on device");
  EXPECT_EQ(Read(dir / "disk" / "OUT"), "old");
  ExpectNoTemporaries(dir / "disk");
}

}  // namespace
}  // namespace korvanel::image
