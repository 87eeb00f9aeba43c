// The launcher: reads the options, picks a frontend, and runs the tutorial on the emulated PC.
// The tutorial itself reads no arguments; the options only choose how the PC is shown.
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/core/command_line.hpp"
#include "front/core/headless.hpp"
#include "front/core/key_tokens.hpp"
#include "front/core/options.hpp"
#include "front/core/picture_folder.hpp"
#include "front/core/run.hpp"
#include "front/core/screen_host.hpp"
#include "front/core/shots.hpp"
#include "front/core/standard_output.hpp"
#include "front/core/start.hpp"
#include "pc/pc.hpp"
#include "script/pictures.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvanel;

int BadCommandLine(const std::string& problem) {
  std::fprintf(stderr, "%s\n", front::BadCommandLine("korvanel", problem).c_str());
  return 2;
}

// A path the command line names that cannot be used: one line, no usage.
int BadPath(const std::string& option, const std::string& problem) {
  std::fprintf(stderr, "korvanel: %s: %s\n", option.c_str(), problem.c_str());
  return 2;
}

// The exit code once standard output has been flushed: a write to it that did not arrive
// makes a run that would have ended well end with 1.
int Finished(int exit_code) {
  if (front::FlushedStandardOutput(std::cout, std::cerr, "korvanel")) return exit_code;
  return exit_code == 0 ? 1 : exit_code;
}

std::string UpperCase(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return name;
}

bool Chosen(const front::LaunchOptions& options, std::string_view name) {
  for (const front::PictureChoice& choice : options.pictures)
    if (choice.name == name) return true;
  return false;
}

// Where the image files are: --dir, else where they are found without it. Pictures given by
// --picture do not count: the others are found as without them.
fs::path ImageDirectory(const front::LaunchOptions& options) {
  if (options.dir) return *options.dir;
  std::vector<std::string> given;
  for (const front::PictureChoice& choice : options.pictures) given.push_back(choice.name);
  return front::DefaultPictureFolder(given);
}

// In a window or a terminal the PC's display is the console the user sees. Headless it is
// seen by nobody, so the report goes to standard output and there is no closing wait.
pc::PcConfig ConfigFor(const front::LaunchOptions& options, bool console) {
  pc::PcConfig config;
  config.directory = ImageDirectory(options);
  for (const front::PictureChoice& choice : options.pictures) {
    std::error_code ec;
    const fs::path file = fs::absolute(choice.file, ec);
    config.file_overlay[choice.name] = (ec ? choice.file : file).lexically_normal();
  }
  config.stdin_is_console = console;
  config.stdout_is_console = console;
  return config;
}

// After the PC's report of a picture that could not be loaded, one line for the user: which
// file, where it was looked for, and how to choose another.
void SayWhichPicture(const front::TutorialEnd& end, const front::LaunchOptions& options) {
  if (!end.failed_load) return;
  const runtime::FailedLoad& failed = *end.failed_load;
  const std::string name = UpperCase(failed.name);
  const char* const choose = "--dir DIR or --picture NAME=FILE";
  std::string where;
  if (Chosen(options, name)) {
    where = " (--picture " + failed.path + ")";
  } else {
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(failed.path).parent_path(), ec).lexically_normal();
    if (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();
    where = " in " + folder.string();
  }
  if (failed.error == pc::error::kFileNotFound && !Chosen(options, name))
    std::fprintf(stderr, "korvanel: %s not found%s; %s\n", name.c_str(), where.c_str(), choose);
  else
    std::fprintf(stderr, "korvanel: %s%s cannot be used: %s; %s\n", name.c_str(), where.c_str(),
                 failed.why.c_str(), choose);
}

int RunHeadless(const front::LaunchOptions& options, front::KeyScript keys) {
  front::ShotOptions shots(options.shots);
  shots.shape = options.shots_shape;
  shots.waits_before = front::WaitsBeforeScreen(options.start_screen);
  front::HeadlessHost host(std::move(keys), shots);
  front::RunHooks hooks;
  hooks.before_run = [&](pc::Pc& machine) { host.TypeEarlyKeys(machine); };
  const front::TutorialEnd end =
      front::RunTutorial(host, ConfigFor(options, false), hooks, options.start_screen);
  std::fflush(stdout);
  SayWhichPicture(end, options);
  return end.exit_code;
}

// After the window or terminal has been given back, the console's words (a run-time error
// report) go to the real terminal, where a user who started from a shell finds them.
int RunOnScreen(std::unique_ptr<front::ScreenHost> host, const front::LaunchOptions& options) {
  front::RunHooks hooks;
  hooks.after_run = [&](pc::Pc& machine, runtime::Runtime&) { host->Leave(machine); };
  const front::TutorialEnd end =
      front::RunTutorial(*host, ConfigFor(options, true), hooks, options.start_screen);
  host.reset();
  if (!end.console.empty()) {
    const std::string text = front::ConsoleTextForTerminal(end.console);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  SayWhichPicture(end, options);
  return end.exit_code;
}

front::ScreenOptions ScreenOptionsFor(const front::LaunchOptions& options) {
  front::ScreenOptions screen;
  screen.frontend = options.frontend;
  screen.shots = options.shots;
  screen.shots.shape = options.shots_shape;
  screen.shots.waits_before = front::WaitsBeforeScreen(options.start_screen);
  screen.aspect = options.aspect.value_or(front::Aspect::kFourThree);
  screen.scale = options.scale;
  screen.fullscreen = options.fullscreen;
  screen.terminal_graphics = options.terminal_graphics;
  return screen;
}

}  // namespace

int main(int argc, char** argv) {
  front::HoldStandardStreams();
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  const auto line = front::ParseCommandLine(args, error);
  if (!line) return BadCommandLine(error);
  if (line->action == front::LaunchAction::kHelp) {
    std::cout << front::CommandLineHelp();
    return Finished(0);
  }
  if (line->action == front::LaunchAction::kVersion) {
    std::cout << "korvanel " << KORVANEL_VERSION << "\n";
    return Finished(0);
  }
  const front::LaunchOptions& options = line->options;

  std::optional<front::KeyScript> keys;
  if (options.frontend == front::Frontend::kHeadless) {
    keys = front::ParseKeyScript(options.keys.value_or(""), error);
    if (!keys) return BadCommandLine(error);
  }
  if (options.dir) {
    const std::string problem = front::PathProblem(*options.dir, front::PathKind::kFolder);
    if (!problem.empty()) return BadPath("--dir " + options.dir->string(), problem);
  }
  for (const front::PictureChoice& choice : options.pictures) {
    const std::string problem = front::PathProblem(choice.file, front::PathKind::kFile);
    if (!problem.empty())
      return BadPath("--picture " + choice.name + "=" + choice.file.string(), problem);
  }
  if (options.shots) {
    const std::string problem = front::MakeShotsFolder(*options.shots);
    if (!problem.empty()) return BadPath("--shots " + options.shots->string(), problem);
  }

  if (options.frontend == front::Frontend::kHeadless)
    return Finished(RunHeadless(options, std::move(*keys)));

  front::OpenedScreen screen = front::OpenScreenHost(ScreenOptionsFor(options));
  switch (screen.failure) {
    case front::OpenedScreen::Failure::kNone:
      return Finished(RunOnScreen(std::move(screen.host), options));
    case front::OpenedScreen::Failure::kWindow:
      std::fprintf(stderr, "korvanel: %s; to run without a display use --headless (see --help)\n",
                   screen.error.c_str());
      return 2;
    case front::OpenedScreen::Failure::kTerminal:
      std::fprintf(stderr, "korvanel: %s; to run without one use --headless (see --help)\n",
                   screen.error.c_str());
      return 2;
    case front::OpenedScreen::Failure::kNowhere:
      break;
  }
  std::fprintf(
      stderr,
      "korvanel: needs a display for its window or a terminal to run in; without either, use "
      "--headless (see --help)\n");
  return 2;
}
