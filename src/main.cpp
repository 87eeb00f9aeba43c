// The launcher: reads the options, picks a frontend, and runs the tutorial on the emulated PC.
// The tutorial itself reads no arguments; the options only choose how the PC is shown.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "front/headless.hpp"
#include "front/key_tokens.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "script/tutorial.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvanel;

constexpr const char* kUsage =
    "usage: korvanel [--dir DIR] --headless [--keys \"TOKENS\"] [--shots DIR]\n"
    "       korvanel --help | --version\n";

constexpr const char* kHelp =
    "korvanel: a tutorial on painted BSAVE images in BASIC, on its own emulated EGA PC.\n"
    "\n"
    "Options:\n"
    "  --headless        run without showing anything; keys come from --keys\n"
    "  --keys \"TOKENS\"   the key presses of a headless run (see below)\n"
    "  --shots DIR       write DIR/01.png, 02.png, ... as each key wait begins (the notice's\n"
    "                    wait is 01) and DIR/end.png as the program ends: 640x350 RGB\n"
    "  --dir DIR         the directory that holds the image files (default: the current\n"
    "                    directory if it holds any of them, else the installed pictures)\n"
    "  --help, --version\n"
    "\n"
    "Exit codes: 0 normal end or ESC on the first screen, 255 run-time error (the report is\n"
    "on standard output), 2 bad command line, 3 keys ran out in a headless run.\n"
    "\n";

constexpr std::array<const char*, 5> kImageFiles{"KORVANEL.BAX", "PNTCAN.BAX", "1PT.BAX", "HOVRAT.BAX",
                                                 "P11.BAX"};

int BadCommandLine(const std::string& problem) {
  std::fprintf(stderr, "korvanel: %s\n%s", problem.c_str(), kUsage);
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
// else the installed pictures, else the current directory (and the tutorial then reports
// the missing file).
fs::path ImageDirectory(const std::optional<fs::path>& dir) {
  if (dir) return *dir;
  if (HoldsImageFiles(".")) return ".";
  const fs::path installed = KORVANEL_DATA_DIR;
  if (HoldsImageFiles(installed)) return installed;
  return ".";
}

struct Options {
  bool headless = false;
  std::string keys;
  std::optional<fs::path> shots;
  std::optional<fs::path> dir;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      (void)name;
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::printf("%s%s\n%s", kUsage, kHelp, front::kKeyNamesHelp);
      return 0;
    } else if (arg == "--version") {
      std::printf("korvanel %s\n", KORVANEL_VERSION);
      return 0;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--keys" || arg == "--shots" || arg == "--dir") {
      const auto v = value(arg);
      if (!v) return BadCommandLine(std::string(arg) + " needs a value");
      if (arg == "--keys") options.keys = *v;
      if (arg == "--shots") options.shots = fs::path(*v);
      if (arg == "--dir") options.dir = fs::path(*v);
    } else {
      return BadCommandLine("unknown option '" + std::string(arg) + "'");
    }
  }

  std::string error;
  auto keys = front::ParseKeyScript(options.keys, error);
  if (!keys) return BadCommandLine(error);
  if (!options.headless) {
    std::fprintf(stderr, "korvanel: this build has no window or terminal to show the tutorial in; "
                         "run it with --headless\n");
    return 2;
  }
  if (options.dir && !fs::is_directory(*options.dir)) {
    return BadCommandLine("--dir " + options.dir->string() + " is not a directory");
  }
  if (options.shots) {
    std::error_code ec;
    fs::create_directories(*options.shots, ec);
    if (!fs::is_directory(*options.shots)) return BadCommandLine("cannot make the shots directory " + options.shots->string());
  }

  front::HeadlessHost host(std::move(*keys), options.shots);
  pc::PcConfig config;
  config.directory = ImageDirectory(options.dir);
  config.stdin_is_console = isatty(STDIN_FILENO) == 1;
  config.stdout_is_console = isatty(STDOUT_FILENO) == 1;
  pc::Pc machine(config, host);
  host.TypeEarlyKeys(machine);
  runtime::Runtime rt(machine);
  script::Tutorial tutorial(rt);
  try {
    tutorial.Run();
  } catch (const pc::ProgramEnd& end) {
    return end.exit_code;
  }
}
