// bax's sets of outputs when something goes wrong: a signal in the middle, a full disk, a
// rename that fails, a writer killed outright, names as long as the folder allows. A set
// (every block with --all, one file's pictures under --out-dir) is whole or not there, and no
// temporary is left.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "bax/bax_test_support.hpp"
#include "image/bsave_file.hpp"
#include "image/output_file.hpp"
#include "support/small_disk.hpp"

namespace korvanel::bax {
namespace {

using namespace image;

namespace fs = std::filesystem;
using korvanel::testing::SmallDisk;
using testing::MakePng;
using testing::ReadBytes;
using testing::RunTool;
using testing::ScratchDir;
using testing::WriteBytes;

// A sheet of `blocks` GET blocks of one pixel each, back to back, read with --mode cga2 (a
// small sheet of them reads as fewer 16-colour blocks as well).
std::vector<std::uint8_t> Sheet(std::size_t blocks) {
  std::vector<std::uint8_t> data;
  for (std::size_t i = 0; i < blocks; ++i) data.insert(data.end(), {1, 0, 1, 0, 0x80});
  return SerializeBsave(kArraySegment, kArrayOffset, data).value();
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectNoTemporaries(const fs::path& folder) {
  for (const std::string& name : NamesIn(folder))
    EXPECT_NE(name[0], '.') << "left behind: " << name;
}

// How many of a set's PNGs, STEM-1.png to STEM-count.png, are in the folder.
std::size_t PresentOf(const fs::path& folder, const std::string& stem, std::size_t count) {
  std::size_t present = 0;
  for (std::size_t i = 1; i <= count; ++i)
    present += fs::exists(folder / (stem + "-" + std::to_string(i) + ".png")) ? 1 : 0;
  return present;
}

std::string Text(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// What the hook does the `at`-th time (counted from 1 over the whole run) that `step` comes:
// raises a signal, or fails the step with an error number.
struct HookPlan {
  OutputStep step = OutputStep::kWritten;
  int at = 0;
  int signal = 0;
  int error = 0;
};
HookPlan g_plan;
int g_seen = 0;

int PlannedStep(OutputStep step, std::size_t) {
  if (step != g_plan.step || ++g_seen != g_plan.at) return 0;
  if (g_plan.signal != 0) ::raise(g_plan.signal);
  return g_plan.error;
}

// Runs bax in a child process with the hook in place and the ending signals taken, as the
// program takes them; returns the child's wait status.
int RunInChild(const std::vector<std::string>& args, const HookPlan& plan) {
  const pid_t child = ::fork();
  if (child == 0) {
    g_plan = plan;
    g_seen = 0;
    image::SetOutputTestHook(PlannedStep);
    image::RemoveTemporariesOnEndingSignals();
    std::_Exit(RunTool(args).status);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// In this process, for failures that end nothing.
testing::Run RunWithHook(const std::vector<std::string>& args, const HookPlan& plan) {
  g_plan = plan;
  g_seen = 0;
  image::SetOutputTestHook(PlannedStep);
  testing::Run run = RunTool(args);
  image::SetOutputTestHook(nullptr);
  return run;
}

// A.BAX of four blocks and B.BAX of three, and a folder out/ to write into.
struct Sheets {
  ScratchDir dir;
  fs::path out = dir / "out";
  Sheets() {
    WriteBytes(dir / "A.BAX", Sheet(4));
    WriteBytes(dir / "B.BAX", Sheet(3));
    fs::create_directory(out);
  }
  std::vector<std::string> All() const {
    return {
        "topng", "--mode", "cga2", "--all", (dir / "A.BAX").string(), (out / "A.BAX.png").string()};
  }
  std::vector<std::string> OutDir() const {
    return {"topng",
            "--mode",
            "cga2",
            "--out-dir",
            out.string(),
            (dir / "A.BAX").string(),
            (dir / "B.BAX").string()};
  }
};

TEST(BaxOutputsTest, AnInterruptedSetIsWholeOrNotThereAndLeavesNoTemporary) {
  struct Case {
    const char* what;
    bool out_dir;  // else --all of A.BAX
    HookPlan plan;
    std::size_t a, b;  // the PNGs of A's set (4) and of B's (3) there after
  };
  const Case cases[] = {
      {"SIGINT after --all's second temporary", false, {OutputStep::kWritten, 2, SIGINT}, 0, 0},
      {"SIGTERM after --all's last temporary", false, {OutputStep::kWritten, 4, SIGTERM}, 0, 0},
      {"SIGHUP in --all's renames, held until the set is whole",
       false,
       {OutputStep::kRenaming, 2, SIGHUP},
       4,
       0},
      {"SIGTERM in the second file's set: the first stays whole",
       true,
       {OutputStep::kWritten, 6, SIGTERM},
       4,
       0},
      {"SIGINT in the first file's renames: it is whole, the second not begun",
       true,
       {OutputStep::kRenaming, 1, SIGINT},
       4,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Sheets s;
    const int status = RunInChild(c.out_dir ? s.OutDir() : s.All(), c.plan);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended with exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.plan.signal);
    ExpectNoTemporaries(s.out);
    EXPECT_EQ(PresentOf(s.out, "A.BAX", 4), c.a);
    EXPECT_EQ(PresentOf(s.out, "B.BAX", 3), c.b);
    EXPECT_EQ(NamesIn(s.out).size(), c.a + c.b);
  }
}

TEST(BaxOutputsTest, AFailedWriteOrRenameLeavesTheSetAsItWas) {
  struct Case {
    const char* what;
    bool out_dir;
    HookPlan plan;
    const char* message;
    std::size_t a, b;
  };
  const Case cases[] = {
      {"--all, the third write fails",
       false,
       {OutputStep::kWritten, 3, 0, ENOSPC},
       "A.BAX-3.png: cannot write: No space left on device",
       0,
       0},
      {"--all, the third rename fails: the two PNGs it replaced are put back",
       false,
       {OutputStep::kRenaming, 3, 0, EIO},
       "A.BAX-3.png: cannot write: Input/output error",
       2,
       0},
      {"--out-dir, the second file's second write fails: the first file's set stays",
       true,
       {OutputStep::kWritten, 6, 0, ENOSPC},
       "B.BAX-2.png: cannot write: No space left on device",
       4,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Sheets s;
    // Two of A's PNGs there from before, which a set that fails leaves as they were.
    WriteBytes(s.out / "A.BAX-1.png", {'o', 'l', 'd', '1'});
    WriteBytes(s.out / "A.BAX-3.png", {'o', 'l', 'd', '3'});
    const testing::Run run = RunWithHook(c.out_dir ? s.OutDir() : s.All(), c.plan);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    ExpectNoTemporaries(s.out);
    if (!c.out_dir) {
      EXPECT_EQ(Text(s.out / "A.BAX-1.png"), "old1");
      EXPECT_EQ(Text(s.out / "A.BAX-3.png"), "old3");
    }
    EXPECT_EQ(PresentOf(s.out, "A.BAX", 4), c.a == 0 ? 2u : c.a);
    EXPECT_EQ(PresentOf(s.out, "B.BAX", 3), c.b);
  }
}

// A disk that fills in the middle of a file's pictures keeps none of them.
TEST(BaxOutputsTest, AFullDiskKeepsNoPartOfAFilesPictures) {
  Sheets s;
  SmallDisk disk(s.dir / "disk", "64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why_not();
  WriteBytes(s.dir / "BIG.BAX", Sheet(250));
  const testing::Run run =
      RunTool({"topng", "--mode", "cga2", "--out-dir", (s.dir / "disk").string(),
               (s.dir / "A.BAX").string(), (s.dir / "BIG.BAX").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  EXPECT_EQ(PresentOf(s.dir / "disk", "A.BAX", 4), 4u);
  EXPECT_EQ(PresentOf(s.dir / "disk", "BIG.BAX", 250), 0u);
  EXPECT_EQ(NamesIn(s.dir / "disk").size(), 4u);
  const testing::Run all =
      RunTool({"topng", "--mode", "cga2", "--all", (s.dir / "BIG.BAX").string(),
               (s.dir / "disk" / "big.png").string()});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(NamesIn(s.dir / "disk").size(), 4u);
}

// A writer killed outright leaves its temporaries; the next run into that folder removes them,
// and nothing that is not one, or is one of a living writer.
TEST(BaxOutputsTest, TheTemporariesOfAWriterKilledOutrightAreRemovedByTheNextRun) {
  const Sheets s;
  const int status = RunInChild(s.All(), {OutputStep::kWritten, 3, SIGKILL});
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(NamesIn(s.out).size(), 3u) << "the killed writer's three temporaries";
  const std::string living = ".x.png.partial-" + std::to_string(::getpid()) + "-abcdefgh";
  const std::vector<std::string> kept{living, ".y.png.partial-1x-abcdefgh", "notes.txt"};
  for (const std::string& name : kept) WriteBytes(s.out / name, {'k'});
  const std::string bax = std::string(KORVANEL_BINARY_DIR) + "/bax";
  const int ran = std::system(
      (bax + " topng " + (s.dir / "B.BAX").string() + " " + (s.out / "b.png").string()).c_str());
  EXPECT_EQ(ran, 0);
  std::vector<std::string> expected = kept;
  expected.push_back("b.png");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(s.out), expected);
}

// Every name the folder takes can be written, a temporary's longer name notwithstanding: the
// temporary cuts its copy of the name short, never the name asked for.
TEST(BaxOutputsTest, TheLongestNamesTheFolderTakesAreWritten) {
  ScratchDir dir;
  const long asked = ::pathconf((dir / "").c_str(), _PC_NAME_MAX);
  const std::size_t limit = asked > 0 ? static_cast<std::size_t>(asked) : 255;
  WriteBytes(dir / "A.BAX", Sheet(1));
  WriteBytes(dir / "TEN.BAX", Sheet(10));
  WriteBytes(dir / "in.png", MakePng(2, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 255, 255, 0}));
  auto named = [&](std::size_t size, const std::string& end) {
    return (dir / (std::string(size - end.size(), 'n') + end)).string();
  };
  auto stem = [&](std::size_t size) { return (dir / std::string(size, 'n')).string(); };
  // Two-byte characters up to the limit, so that a cut falls inside one unless it is careful.
  std::string wide;
  while (wide.size() + 2 + 4 <= limit) wide += "\xC3\xA9";
  wide += ".png";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> written;  // or, empty, refused as too long
  };
  const Case cases[] = {
      {"topng to a name of the limit",
       {"topng", (dir / "A.BAX").string(), named(limit, ".png")},
       {named(limit, ".png")}},
      {"topng to two-byte characters",
       {"topng", (dir / "A.BAX").string(), (dir / wide).string()},
       {(dir / wide).string()}},
      {"frompng with its mask, both of the limit",
       {"frompng", (dir / "in.png").string(), named(limit, ".BAX"), "--mask",
        named(limit, "M.BAX")},
       {named(limit, ".BAX"), named(limit, "M.BAX")}},
      {"--all, its tenth name of the limit",
       {"topng", "--mode", "cga2", "--all", (dir / "TEN.BAX").string(), stem(limit - 7) + ".png"},
       {stem(limit - 7) + "-1.png", stem(limit - 7) + "-10.png"}},
      {"a name longer than the limit",
       {"topng", (dir / "A.BAX").string(), named(limit + 1, ".png")},
       {}},
      {"--all, its tenth name longer than the limit",
       {"topng", "--mode", "cga2", "--all", (dir / "TEN.BAX").string(), stem(limit - 6) + ".png"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> before = NamesIn(dir / "");
    const testing::Run run = RunTool(c.args);
    ExpectNoTemporaries(dir / "");
    if (c.written.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(": cannot write: File name too long"), std::string::npos) << run.err;
      EXPECT_EQ(NamesIn(dir / ""), before);
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& name : c.written) {
      EXPECT_TRUE(fs::exists(name)) << name;
      fs::remove(name);
    }
  }
}

}  // namespace
}  // namespace korvanel::bax
