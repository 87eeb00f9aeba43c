// The flow of the whole run: the notice, the ESC test, the thirteen waits and type-ahead.
#include <gtest/gtest.h>

#include <memory>

#include "front/core/run.hpp"
#include "runtime/runtime.hpp"
#include "script/tutorial.hpp"
#include "support/scripted_host.hpp"
#include "support/tiny_images.hpp"

namespace korvanel {
namespace {

using testing::TextRow;

// A run of the tutorial on the tiny pictures; while it runs, `machine` and `rt` are the PC
// and its run-time, and after it, `end_mode` and `end_text` are the display it left.
struct TutorialRun {
  explicit TutorialRun(const std::string& keys) : host(keys) {}
  // Runs the tutorial to its end and returns its exit code. The hooks capture this object by
  // reference, which holds because they are called while RunTutorial is still running.
  int Go() {
    pc::PcConfig config;
    config.directory = images.path();
    front::RunHooks hooks;
    // Keys marked `pre:` go in here, before the run starts, so they are already waiting when the
    // notice comes up.
    hooks.before_run = [&](pc::Pc& pc) {
      machine = &pc;
      host.TypeEarlyKeys(pc);
    };
    hooks.runtime_made = [&](runtime::Runtime& runtime) { rt = &runtime; };
    // The display is copied here because the tests look at it after the run, when `machine` and
    // `rt` are null again.
    hooks.after_run = [&](pc::Pc& pc, runtime::Runtime&) {
      end_mode = pc.video_mode();
      end_text = pc.text();
    };
    const int exit_code = front::RunTutorial(host, config, hooks).exit_code;
    machine = nullptr;
    rt = nullptr;
    return exit_code;
  }
  testing::TinyImageDir images;
  testing::ScriptedHost host;
  pc::Pc* machine = nullptr;
  runtime::Runtime* rt = nullptr;
  // Starts as graphics, so a test that expects text mode at the end fails if after_run was never
  // called.
  pc::VideoMode end_mode = pc::VideoMode::kGraphics;
  pc::TextScreen end_text;
};

// One key for each of the thirteen waits, the first answering the notice.
const char* const kThirteen = "a b c d e f g h i j k l m";

TEST(FlowTest, TheNoticeTextsPlacesAndCursor) {
  TutorialRun run("esc");
  // An ASSERT that fails inside the callback leaves only the callback, and a callback that is
  // never called checks nothing. This flag shows that the wait came and that the fatal checks
  // passed.
  bool seen = false;
  run.host.on_wait = [&](int wait, const pc::ScreenView& view) {
    ASSERT_EQ(wait, 1);
    ASSERT_FALSE(view.graphics);
    const pc::TextScreen& text = *view.text;
    EXPECT_EQ(TextRow(text, 7).substr(21, 34), "An EGA or VGA adapter is required.");
    EXPECT_EQ(TextRow(text, 10).substr(20, 28), "       Press ESC to quit ...");
    EXPECT_EQ(TextRow(text, 11).substr(20, 31), "    Any Other Key to continue. ");
    EXPECT_EQ(TextRow(text, 10).find_first_not_of(' '), 27u);  // column 28
    EXPECT_EQ(TextRow(text, 11).find_last_not_of(' '), 49u);   // column 50
    for (int row : {1, 2, 6, 8, 9, 12, 24, 25})
      EXPECT_EQ(TextRow(text, row), std::string(80, ' ')) << row;
    for (int c = 0; c < 80; ++c) EXPECT_EQ(text.At(6, c).attribute, 0x07);
    // The cursor row counts from 0 and TextRow from 1, so 11 is the row just below the notice's
    // last text.
    EXPECT_EQ(text.cursor_row(), 11);
    EXPECT_EQ(text.cursor_column(), 0);
    EXPECT_FALSE(text.cursor_shape().visible());
    seen = true;
  };
  EXPECT_EQ(run.Go(), 0);
  EXPECT_TRUE(seen);
  // ESC ends in text mode with the notice left and the cursor visible under it.
  EXPECT_EQ(run.end_mode, pc::VideoMode::kText);
  EXPECT_EQ(TextRow(run.end_text, 7).substr(21, 34), "An EGA or VGA adapter is required.");
  EXPECT_EQ(run.end_text.cursor_row(), 11);
  EXPECT_TRUE(run.end_text.cursor_shape().visible());
  EXPECT_EQ(run.host.ended_with, 0);
}

TEST(FlowTest, ThirteenPressesReachTheEnd) {
  TutorialRun run(kThirteen);
  // Stays false if on_end is never called. The end of the program still sees the graphics screen,
  // wiped; the text display is back by the time after_run copies it.
  bool cleared = false;
  run.host.on_end = [&](const pc::ScreenView& view) {
    ASSERT_TRUE(view.graphics);
    cleared = true;
    for (std::size_t a = 0; a < 80 * 350; ++a) cleared = cleared && view.planes[a] == 0;
  };
  EXPECT_EQ(run.Go(), 0);
  EXPECT_EQ(run.host.waits, 13);
  EXPECT_TRUE(cleared);
  // The start display is back: blank text with the cursor home in its start shape.
  EXPECT_EQ(run.end_mode, pc::VideoMode::kText);
  EXPECT_EQ(TextRow(run.end_text, 7), std::string(80, ' '));
  EXPECT_EQ(run.end_text.cursor_row(), 0);
  EXPECT_TRUE(run.end_text.cursor_shape().visible());
}

TEST(FlowTest, KeysAndWaits) {
  struct Case {
    const char* name;
    std::string keys;
    int exit_code;
    int waits;  // key waits begun
  };
  // In a key script a space separates the presses for successive waits, and a comma joins keys
  // typed together. Exit code 3 means the keys ran out at a wait, 0 that the run ended by ESC or
  // reached its end. In "a,x" the x is used up along with the notice's key, so the title page,
  // wait 2, finds none; in "a b,c" the c remains and answers the wait after b's.
  const Case cases[] = {
      {"twelve presses stop at the last wait", "a b c d e f g h i j k l", 3, 13},
      {"a shift alone goes on with nothing consumed", "shift b c d e f g h i j k l m", 0, 13},
      {"an extended key goes on", "f1 b c d e f g h i j k l m", 0, 13},
      {"ESC on the notice ends at once", "esc", 0, 1},
      {"ESC typed during the loads ends at the next press", "pre:esc x", 0, 1},
      {"a key typed during the loads does not end the sleep", "pre:a", 3, 1},
      {"a key typed during the loads is read by the ESC test", "pre:a esc b c d e f g h i j k l m",
       0, 13},
      {"the notice's key does not answer the title page", "a", 3, 2},
      {"a key typed on the notice is taken by the skip", "a,x", 3, 2},
      {"spaces typed ahead are passed over with the next key",
       "a,space,space,x b c d e f g h i j k l m", 0, 13},
      {"the skip never waits", "a b c d e f g h i j k l m", 0, 13},
      {"two keys at once answer two waits", "a b,c d e f g h i j k l m", 0, 13},
      {"ctrl+break answers nothing", "a ctrl+break b c d e f g h i j k l m", 0, 13},
      {"ctrl+c answers a wait", "a ctrl+c c d e f g h i j k l m", 0, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new run for each case, since the host's script and wait count belong to one run.
    TutorialRun run(c.keys);
    EXPECT_EQ(run.Go(), c.exit_code);
    EXPECT_EQ(run.host.waits, c.waits);
  }
}

TEST(FlowTest, TheModeChangeSetsGreyAndTheTitleHasNoFrame) {
  // The single key answers the notice, so the title page comes up as wait 2 and the run stops
  // there with 3. The checks are made during that wait, while `rt` and `machine` still point to
  // the live run.
  TutorialRun run("a");
  run.host.on_wait = [&](int wait, const pc::ScreenView& view) {
    if (wait != 2) return;
    EXPECT_TRUE(view.graphics);
    EXPECT_EQ(run.rt->display().foreground, 7);
    EXPECT_EQ(testing::PixelColour(view, 0, 27), 0);  // no red outline on the title page
    EXPECT_TRUE(run.machine->ega().InDefaultState());
  };
  EXPECT_EQ(run.Go(), 3);
}

}  // namespace
}  // namespace korvanel
