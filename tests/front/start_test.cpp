// --start N: the user's host first sees screen N's first wait, showing just what a whole run
// shows there, and everything after it the same; keys typed ahead arrive while screen N is
// drawn; a run-time error on the way is handed over so that its report is seen.
#include "front/core/start.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "front/core/options.hpp"
#include "front/core/run.hpp"
#include "script/screen_checks.hpp"
#include "support/scripted_host.hpp"

namespace korvanel::front {
namespace {

namespace fs = std::filesystem;
using korvanel::testing::Screen;
using korvanel::testing::ScriptedHost;

struct Seen {
  std::vector<Screen> waits;  // the screen as each wait the host was shown began
  Screen end;
  int exit_code = -1;
};

Seen RunFrom(const fs::path& dir, int start, const std::string& keys, bool console = false) {
  ScriptedHost host(keys);
  Seen seen;
  host.on_wait = [&](int, const pc::ScreenView& view) { seen.waits.push_back(Screen::Of(view)); };
  host.on_end = [&](const pc::ScreenView& view) { seen.end = Screen::Of(view); };
  pc::PcConfig config;
  config.directory = dir;
  config.stdin_is_console = console;
  config.stdout_is_console = console;
  RunHooks hooks;
  hooks.before_run = [&](pc::Pc& machine) { host.TypeEarlyKeys(machine); };
  ::testing::internal::CaptureStdout();
  seen.exit_code = RunTutorial(host, config, hooks, start).exit_code;
  ::testing::internal::GetCapturedStdout();
  return seen;
}

bool Same(const Screen& a, const Screen& b) {
  return a.graphics == b.graphics && a.pixels == b.pixels && a.text_rows == b.text_rows;
}

TEST(StartTest, EachScreenBeginsAsAWholeRunShowsIt) {
  const fs::path dir = korvanel::testing::FixtureDir();
  const Seen whole = RunFrom(dir, 0, korvanel::testing::kThirteenKeys);
  ASSERT_EQ(whole.exit_code, 0);
  ASSERT_EQ(whole.waits.size(), 13u);
  for (int screen = 1; screen <= kLastStartScreen; ++screen) {
    SCOPED_TRACE("--start " + std::to_string(screen));
    const Seen from = RunFrom(dir, screen, korvanel::testing::kThirteenKeys);
    EXPECT_EQ(from.exit_code, 0);
    const std::size_t before = static_cast<std::size_t>(WaitsBeforeScreen(screen));
    ASSERT_EQ(from.waits.size(), whole.waits.size() - before);
    for (std::size_t i = 0; i < from.waits.size(); ++i)
      EXPECT_TRUE(Same(from.waits[i], whole.waits[before + i])) << "wait " << before + i + 1;
    EXPECT_TRUE(Same(from.end, whole.end));
  }
}

TEST(StartTest, TheScreensAreTheTutorialsPages) {
  // The first wait of a screen shows its page: the title's prompt at row 22, the
  // description's inside its box, the listing's heading, the closing page's prompt.
  const fs::path dir = korvanel::testing::FixtureDir();
  struct Row {
    int screen;
    int row, column;
    std::string_view text;
    int foreground;
  };
  const Row rows[] = {
      {1, 22, 14, "Press any key", 4},
      {4, 19, 52, "Press any key", 4},
      {5, 5, 13, "BASIC PROGRAM LANGUAGE", 7},
      {7, 23, 14, "Press any key", 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.screen);
    const Seen from = RunFrom(dir, r.screen, korvanel::testing::kThirteenKeys);
    ASSERT_FALSE(from.waits.empty());
    EXPECT_TRUE(
        korvanel::testing::ShowsText(from.waits[0], r.row, r.column, r.text, r.foreground, 0));
  }
}

TEST(StartTest, KeysTypedAheadArriveWhileTheStartScreenIsDrawn) {
  // ESC typed ahead of the title page is passed over there by the type-ahead skip; typed
  // before the notice it would have ended the run on the notice.
  const Seen from = RunFrom(korvanel::testing::FixtureDir(), 1, "pre:esc b c d e f g h i j k l m");
  EXPECT_EQ(from.exit_code, 0);
  EXPECT_EQ(from.waits.size(), 12u);
}

TEST(StartTest, AReportOnTheWayIsHandedOverToBeSeen) {
  const fs::path dir = fs::temp_directory_path() / ("korvanel-start-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(korvanel::testing::FixtureDir()))
    if (entry.path().filename() != "HOVRAT.BAX")
      fs::copy_file(entry.path(), dir / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  // On the console the report waits for a key: that wait is the user's host's, which shows
  // the screen and gives the key.
  const Seen from = RunFrom(dir, 5, "a", /*console=*/true);
  fs::remove_all(dir);
  EXPECT_EQ(from.exit_code, 255);
  ASSERT_EQ(from.waits.size(), 1u);
  // The report stands on page 2, which the run had reached unseen.
  EXPECT_TRUE(from.waits[0].graphics);
}

}  // namespace
}  // namespace korvanel::front
