// The launcher: reads the options, picks a frontend, and runs the tutorial on the emulated PC.
// The tutorial itself reads no arguments; the options only choose how the PC is shown.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/headless.hpp"
#include "front/key_tokens.hpp"
#include "front/launcher.hpp"
#include "front/terminal.hpp"
#include "front/window.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "script/tutorial.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvanel;

constexpr std::array<const char*, 5> kImageFiles{"KORVANEL.BAX", "PNTCAN.BAX", "1PT.BAX",
                                                 "HOVRAT.BAX", "P11.BAX"};

int BadCommandLine(const std::string& problem) {
  std::fprintf(stderr, "korvanel: %s\n%s", problem.c_str(), front::kUsage);
  return 2;
}

bool HoldsImageFiles(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    for (const char* wanted : kImageFiles)
      if (name == wanted) return true;
  }
  return false;
}

// Where the image files are: --dir, else the current directory when it holds any of them,
// else the installed pictures (beside this program's bin/, else under the configured
// prefix), else the current directory (and the tutorial then reports the missing file).
fs::path ImageDirectory(const std::optional<fs::path>& dir) {
  if (dir) return *dir;
  if (HoldsImageFiles(".")) return ".";
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = (program.parent_path() / KORVANEL_DATA_FROM_BIN).lexically_normal();
    if (HoldsImageFiles(beside)) return beside;
  }
  const fs::path installed = KORVANEL_DATA_DIR;
  if (HoldsImageFiles(installed)) return installed;
  return ".";
}

struct RunResult {
  int exit_code;
  std::string console;  // everything the program wrote to its console
};

// Runs the tutorial from the notice to its end on a PC served by the host; the frontend
// sees the PC once before the run and once after it.
template <typename BeforeRun, typename AfterRun>
RunResult RunTutorial(pc::Host& host, const pc::PcConfig& config, BeforeRun before_run,
                      AfterRun after_run) {
  pc::Pc machine(config, host);
  before_run(machine);
  runtime::Runtime rt(machine);
  script::Tutorial tutorial(rt);
  int exit_code = 0;
  try {
    tutorial.Run();
  } catch (const pc::ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  after_run(machine);
  return {exit_code, machine.console_transcript()};
}

void Nothing(pc::Pc&) {}

// In a window or a terminal the PC's display is the console the user sees. Headless it is
// seen by nobody, so the report goes to standard output and there is no closing wait.
pc::PcConfig ConfigFor(const front::LaunchOptions& options, bool console) {
  pc::PcConfig config;
  config.directory = ImageDirectory(options.dir);
  config.stdin_is_console = console;
  config.stdout_is_console = console;
  return config;
}

// After a window or terminal has been given back, the console's words (a run-time error
// report) go to the real terminal, where a user who started from a shell finds them.
int Finish(const RunResult& result) {
  if (!result.console.empty()) {
    const std::string text = front::ConsoleTextForTerminal(result.console);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  return result.exit_code;
}

int RunHeadless(const front::LaunchOptions& options, front::KeyScript keys) {
  front::HeadlessHost host(std::move(keys), options.shots);
  return RunTutorial(
             host, ConfigFor(options, false), [&](pc::Pc& machine) { host.TypeEarlyKeys(machine); },
             Nothing)
      .exit_code;
}

int RunWindow(std::unique_ptr<front::WindowHost> host, const front::LaunchOptions& options) {
  const RunResult result = RunTutorial(*host, ConfigFor(options, true), Nothing, Nothing);
  host.reset();
  return Finish(result);
}

int RunTerminal(std::unique_ptr<front::TerminalHost> host, const front::LaunchOptions& options) {
  const RunResult result = RunTutorial(*host, ConfigFor(options, true), Nothing,
                                       [&](pc::Pc& machine) { host->Leave(machine); });
  host.reset();
  return Finish(result);
}

front::WindowOptions WindowOptionsFor(const front::LaunchOptions& options) {
  front::WindowOptions w;
  w.aspect = options.aspect.value_or(front::Aspect::kFourThree);
  w.scale = options.scale;
  w.fullscreen = options.fullscreen;
  w.shots = options.shots;
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  const auto line = front::ParseCommandLine(args, error);
  if (!line) return BadCommandLine(error);
  if (line->action == front::LaunchAction::kHelp) {
    std::printf("%s%s\n%s", front::kUsage, front::kHelp, front::kKeyNamesHelp);
    return 0;
  }
  if (line->action == front::LaunchAction::kVersion) {
    std::printf("korvanel %s\n", KORVANEL_VERSION);
    return 0;
  }
  const front::LaunchOptions& options = line->options;

  std::optional<front::KeyScript> keys;
  if (options.frontend == front::Frontend::kHeadless) {
    keys = front::ParseKeyScript(options.keys.value_or(""), error);
    if (!keys) return BadCommandLine(error);
  }
  if (options.dir && !fs::is_directory(*options.dir)) {
    return BadCommandLine("--dir " + options.dir->string() + " is not a directory");
  }
  if (options.shots) {
    std::error_code ec;
    fs::create_directories(*options.shots, ec);
    if (!fs::is_directory(*options.shots))
      return BadCommandLine("cannot make the shots directory " + options.shots->string());
  }

  if (options.frontend == front::Frontend::kHeadless) return RunHeadless(options, std::move(*keys));

  const bool have_terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
  front::Frontend frontend = options.frontend;
  std::unique_ptr<front::WindowHost> window;
  if (frontend == front::Frontend::kWindow ||
      (frontend == front::Frontend::kAuto && front::HaveDisplay())) {
    window = front::WindowHost::Open(WindowOptionsFor(options), error);
    if (window) return RunWindow(std::move(window), options);
    if (frontend == front::Frontend::kWindow || !have_terminal) {
      std::fprintf(stderr, "korvanel: %s; to run without a display use --headless (see --help)\n",
                   error.c_str());
      return 2;
    }
  }
  if (frontend == front::Frontend::kAuto) frontend = front::ChooseFrontend(false, have_terminal);
  if (frontend == front::Frontend::kTerminal) {
    front::TerminalOptions terminal;
    terminal.graphics = options.terminal_graphics;
    terminal.shots = options.shots;
    auto host = front::TerminalHost::Open(terminal, error);
    if (!host) {
      std::fprintf(stderr, "korvanel: %s; to run without one use --headless (see --help)\n",
                   error.c_str());
      return 2;
    }
    return RunTerminal(std::move(host), options);
  }
  std::fprintf(
      stderr,
      "korvanel: needs a display for its window or a terminal to run in; without either, use "
      "--headless (see --help)\n");
  return 2;
}
