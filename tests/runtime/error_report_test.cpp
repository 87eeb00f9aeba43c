// The run-time error report: its bytes, where they go, the closing wait and the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <regex>
#include <string>

#include "front/core/run.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "script/tutorial.hpp"
#include "support/scripted_host.hpp"
#include "support/tiny_images.hpp"

namespace korvanel::runtime {
namespace {

using testing::TextRow;

const std::regex kReportLine(
    "\r\n(Error \\d\\d occurred|Unprintable error) in module KORVANEL at address "
    "[0-9A-F]{4}:[0-9A-F]{4}\r\n");

struct Machine {
  Machine(bool stdin_console, bool stdout_console, const std::string& keys = "a") : host(keys) {
    pc::PcConfig config;
    config.stdin_is_console = stdin_console;
    config.stdout_is_console = stdout_console;
    pc = std::make_unique<pc::Pc>(config, host);
    host.TypeEarlyKeys(*pc);
    rt = std::make_unique<Runtime>(*pc);
  }
  // Raises the error; the exit code, with what went to standard output in `stdout_bytes`.
  int Raise(std::uint8_t number, const CallSite& site) {
    ::testing::internal::CaptureStdout();
    int code = -1;
    try {
      rt->RaiseRunTimeError(number, site);
    } catch (const pc::ProgramEnd& end) {
      code = end.exit_code;
    }
    stdout_bytes = ::testing::internal::GetCapturedStdout();
    return code;
  }
  testing::ScriptedHost host;
  std::unique_ptr<pc::Pc> pc;
  std::unique_ptr<Runtime> rt;
  std::string stdout_bytes;
};

TEST(ErrorReportTest, TheMessageForEveryNumber) {
  constexpr std::array<int, 43> kPrintable{
      2,  3,  4,  5,  6,  7,  9,  10, 11, 13, 14, 16, 19, 20, 24, 25, 27, 40, 50, 51, 52, 53,
      54, 55, 56, 57, 58, 59, 61, 62, 63, 64, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 80};
  const CallSite site = CallSite::current();
  const std::string tail = " in module KORVANEL at address " + RunTimeErrorLocation(site) + "\r\n";
  EXPECT_EQ(RunTimeErrorReport(5, site), "\r\nError 05 occurred" + tail);
  EXPECT_EQ(RunTimeErrorReport(53, site), "\r\nError 53 occurred" + tail);
  for (int n = 0; n < 256; ++n) {
    const bool printable = std::find(kPrintable.begin(), kPrintable.end(), n) != kPrintable.end();
    char message[32];
    std::snprintf(message, sizeof message, "\r\nError %02d occurred", n);
    EXPECT_EQ(RunTimeErrorReport(static_cast<std::uint8_t>(n), site),
              (printable ? std::string(message) : "\r\nUnprintable error") + tail)
        << n;
  }
  EXPECT_TRUE(std::regex_match(RunTimeErrorLocation(site), std::regex("[0-9A-F]{4}:[0-9A-F]{4}")));
}

TEST(ErrorReportTest, TheLocationNamesTheCallSite) {
  const CallSite first = CallSite::current();
  const CallSite second = CallSite::current();
  // clang-format off
  const CallSite left = CallSite::current(); const CallSite right = CallSite::current();
  // clang-format on
  EXPECT_NE(RunTimeErrorLocation(first), RunTimeErrorLocation(second));
  // Two sites of one line share it, so that every compiler's build gives the same address
  // (they count columns differently).
  EXPECT_EQ(RunTimeErrorLocation(left), RunTimeErrorLocation(right));
  EXPECT_EQ(RunTimeErrorLocation(first), RunTimeErrorLocation(CallSite(first)));
}

TEST(ErrorReportTest, TheClosingWaitOnlyWhenInputAndOutputAreTheConsole) {
  struct Case {
    bool stdin_console, stdout_console;
  };
  const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stdin ") + (c.stdin_console ? "console" : "redirected") +
                 ", stdout " + (c.stdout_console ? "console" : "redirected"));
    Machine m(c.stdin_console, c.stdout_console);
    m.rt->SetMode(9);
    const CallSite site = CallSite::current();
    EXPECT_EQ(m.Raise(53, site), 255);
    EXPECT_EQ(m.host.ended_with, 255);
    const std::string report = RunTimeErrorReport(53, site);
    EXPECT_TRUE(std::regex_match(report, kReportLine));
    const bool wait = c.stdin_console && c.stdout_console;
    EXPECT_EQ(m.host.waits, wait ? 1 : 0);
    EXPECT_EQ(m.pc->console_transcript(),
              wait ? report + "\r\nHit any key to return to system\r\n" : report);
    // Redirected, standard output receives the same bytes; on the console, nothing.
    EXPECT_EQ(m.stdout_bytes, c.stdout_console ? "" : report);
    EXPECT_EQ(m.pc->video_mode(), pc::VideoMode::kText);  // the display found at start is back
  }
}

TEST(ErrorReportTest, KeysTypedBeforeThePromptDoNotEndTheWait) {
  // With only early keys the wait would end on them; it goes on to ask the host, whose
  // script is then empty (exit 3).
  Machine early(true, true, "pre:x pre:f1 pre:space");
  EXPECT_EQ(early.Raise(5, CallSite::current()), 3);
  Machine pressed(true, true, "pre:x pre:f1 a");
  EXPECT_EQ(pressed.Raise(5, CallSite::current()), 255);
  EXPECT_FALSE(pressed.pc->keyboard().HasKey());
}

TEST(ErrorReportTest, AReportBeforeAnyDisplayOperationLeavesTheCursorAsFound) {
  for (const bool console : {true, false}) {
    SCOPED_TRACE(console ? "console" : "redirected");
    Machine m(console, console);
    const pc::CursorShape start = m.pc->text().cursor_shape();
    ASSERT_TRUE(start.visible());
    EXPECT_EQ(m.Raise(5, CallSite::current()), 255);
    EXPECT_EQ(m.pc->text().cursor_shape(), start);
  }
}

TEST(ErrorReportTest, OnTheTextScreenTheReportStandsAtTheCursor) {
  Machine m(true, true);
  m.rt->Locate(3, 1);
  m.rt->PrintText("before", false);
  m.Raise(5, CallSite::current());
  const pc::TextScreen& text = m.pc->text();
  EXPECT_EQ(TextRow(text, 3).substr(0, 6), "before");
  EXPECT_EQ(TextRow(text, 4).substr(0, 48), "Error 05 occurred in module KORVANEL at address ");
  EXPECT_EQ(TextRow(text, 5), std::string(80, ' '));
  EXPECT_EQ(TextRow(text, 6).substr(0, 32), "Hit any key to return to system ");
}

TEST(ErrorReportTest, InGraphicsModeTheReportIsDrawnOverThePicture) {
  Machine m(false, true);
  m.rt->SetMode(9);
  pc::Ega& ega = m.pc->ega();
  ega.OutWord(pc::kSequencerIndex, 0x0102);  // plane 0 only: colour 1 everywhere
  for (std::uint32_t a = 0; a < 80 * 350; ++a) ega.Write(a, 0xFF);
  ega.OutWord(pc::kSequencerIndex, 0x0F02);
  m.rt->Locate(10, 1);
  bool seen = false;
  m.host.on_end = [&](const pc::ScreenView& view) {
    ASSERT_TRUE(view.graphics);
    // Text row 11 holds the report's 57 characters in white on black; the rest stays blue.
    int white = 0, blue = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        const int colour = testing::PixelColour(view, x, y);
        const bool in_report = y >= 140 && y < 154 && x < 57 * 8;
        if (in_report) white += colour == 15;
        if (!in_report) blue += colour == 1;
      }
    EXPECT_GT(white, 57 * 10);
    EXPECT_EQ(blue, 640 * 350 - 57 * 8 * 14);
    seen = true;
  };
  EXPECT_EQ(m.Raise(53, CallSite::current()), 255);
  EXPECT_TRUE(seen);
}

// The whole program with one picture missing.
int RunWithout(const char* missing, pc::PcConfig config, testing::ScriptedHost& host,
               std::string& out) {
  testing::TinyImageDir images(missing);
  config.directory = images.path();
  ::testing::internal::CaptureStdout();
  const int code = front::RunTutorial(host, config).exit_code;
  out = ::testing::internal::GetCapturedStdout();
  return code;
}

TEST(ErrorReportTest, AMissingPictureEndsTheTutorialWithTheReport) {
  {
    // Headless: the report alone on standard output, no wait.
    testing::ScriptedHost host("a b c d e f g h i j k l m");
    std::string out;
    EXPECT_EQ(RunWithout("HOVRAT.BAX", pc::PcConfig{}, host, out), 255);
    EXPECT_TRUE(std::regex_match(out, kReportLine)) << out;
    EXPECT_EQ(out.substr(0, 11), "\r\nError 53 ");
  }
  {
    // On the console, over the adapter notice, with the closing wait.
    testing::ScriptedHost host("a");
    pc::PcConfig config;
    config.stdin_is_console = config.stdout_is_console = true;
    bool seen = false;
    host.on_end = [&](const pc::ScreenView& view) {
      ASSERT_FALSE(view.graphics);
      EXPECT_EQ(TextRow(*view.text, 7).substr(21, 34), "An EGA or VGA adapter is required.");
      // From the cursor under the notice: a line end, the report, an empty line, the prompt.
      EXPECT_EQ(TextRow(*view.text, 12), std::string(80, ' '));
      EXPECT_EQ(TextRow(*view.text, 13).substr(0, 17), "Error 53 occurred");
      EXPECT_EQ(TextRow(*view.text, 14), std::string(80, ' '));
      EXPECT_EQ(TextRow(*view.text, 15).substr(0, 31), "Hit any key to return to system");
      seen = true;
    };
    std::string out;
    EXPECT_EQ(RunWithout("KORVANEL.BAX", config, host, out), 255);
    EXPECT_EQ(out, "");
    EXPECT_EQ(host.waits, 1);
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace korvanel::runtime
