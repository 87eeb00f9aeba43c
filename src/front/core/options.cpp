#include "front/core/options.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/pictures.hpp"

namespace korvanel::front {

const char* const kUsage =
    "usage: korvanel [--window | --terminal] [--dir DIR] [--picture NAME=FILE] [--start N]\n"
    "                [--shots DIR [--shots-aspect 4:3]] [--fullscreen] [--scale N]\n"
    "                [--aspect 4:3|square|stretch] [--terminal-graphics text|mosaic|sixel|kitty]\n"
    "       korvanel [--dir DIR] [--picture NAME=FILE] [--start N] --headless [--keys \"TOKENS\"]\n"
    "                [--shots DIR [--shots-aspect 4:3]]\n"
    "       korvanel -h | --help | -V | --version\n";

const char* const kHelp =
    "korvanel: a tutorial on painted BSAVE images in BASIC, on its own emulated EGA PC.\n"
    "\n"
    "With no option it opens a window when there is a display, else runs in the terminal when\n"
    "standard input and output are one.\n"
    "\n"
    "Options:\n"
    "  --window          show the PC in a window\n"
    "  --terminal        show the PC in this terminal\n"
    "  --headless        run without showing anything; keys come from --keys\n"
    "  --keys \"TOKENS\"   the key presses of a headless run (see below)\n"
    "  --shots DIR       write DIR/01.png, 02.png, ... as each key wait begins (the notice's\n"
    "                    wait is 01) and DIR/end.png as the program ends: 640x350, 16\n"
    "                    palette colours; beside each its text (01.txt, ..., end.txt)\n"
    "  --shots-aspect A  square (default) or 4:3: each shot 640x480, its rows repeated evenly\n"
    "                    (sharp pixels), the shape the PC's monitor showed\n"
    "  --dir DIR         the directory that holds the image files, the PC's disk: a file\n"
    "                    missing there stops the tutorial with its report (default: the\n"
    "                    current directory if it holds any of them, else the installed ones)\n"
    "  --picture NAME=FILE\n"
    "                    FILE in place of the picture NAME (KORVANEL.BAX, PNTCAN.BAX, 1PT.BAX,\n"
    "                    HOVRAT.BAX or P11.BAX, any letter case), the others found as without\n"
    "                    it; once for each picture to replace\n"
    "  --start N         begin at screen N, the screens before it run unseen, a key given for\n"
    "                    each of their waits: 0 the notice (the default), 1 the title page, 2\n"
    "                    and 3 the introduction, 4 the description with the headline's move,\n"
    "                    5 the listing, 6 further images and rules, 7 the closing page\n"
    "  -h, --help        this text\n"
    "  -V, --version     the version\n"
    "\n"
    "Window:\n"
    "  --fullscreen      start in fullscreen; Alt+Enter switches between window and fullscreen\n"
    "  --scale N         the first window size: N times 640x480 (640x350 with --aspect square);\n"
    "                    default the largest that fits the desktop\n"
    "  --aspect A        4:3 (default: as on the PC's monitor), square (square pixels) or\n"
    "                    stretch (fill the window); the picture keeps sharp pixels, with black\n"
    "                    bars where the window's shape differs\n"
    "  Keys go to the PC by their place on a US keyboard (letters by their name); NumLock and\n"
    "  CapsLock follow the desktop's. Ctrl+Pause and Ctrl+ScrollLock are Ctrl+Break on\n"
    "  keyboards without a Break key. Alt+Enter is the window's own and no key for the PC; an\n"
    "  Alt alone reaches the PC when released. Closing the window ends the program with exit\n"
    "  code 4.\n"
    "\n"
    "Terminal (at least 80x24; at 80x24 a row of the page without text is left out, and a\n"
    "larger terminal shows the page in its middle, on a screen of its own):\n"
    "  --terminal-graphics G   how the graphics pages are shown: text (the page's characters,\n"
    "                    elsewhere each cell blank in its main colour), mosaic (its characters,\n"
    "                    coloured blocks elsewhere), sixel or kitty (the full picture); by\n"
    "                    default the terminal's pixels when it has them, else mosaic\n"
    "  The keyboard is read raw: Ctrl+C is the key it is on the PC (code 3), not an interrupt.\n"
    "  Terminals that speak the kitty keyboard protocol report Shift, Ctrl and Alt alone and\n"
    "  the Pause and ScrollLock keys (so Ctrl+Break); in others a modifier reaches the PC only\n"
    "  with another key (press another key on the first screen) and there is no Ctrl+Break.\n"
    "  Characters a US keyboard lacks (such as e with an accent) are typed as Alt and their\n"
    "  code on the keypad. The run ends after its key presses; SIGTERM, SIGHUP or any other\n"
    "  signal that ends a program ends it at once, the terminal given back.\n"
    "\n"
    "Exit codes: 0 normal end or ESC on the first screen; 255 run-time error (the report is\n"
    "on standard output, after the window or terminal has been given back); 2 bad command\n"
    "line, or no display or terminal to show the PC; 3 keys ran out in a headless run; 4 the\n"
    "window was closed before the end (Ctrl+C in the shell that started the window closes it\n"
    "too); 143 and 129 after SIGTERM and SIGHUP in the terminal.\n"
    "\n";

namespace {

template <typename T>
struct Named {
  std::string_view name;
  T value;
};

constexpr Named<Aspect> kAspects[] = {
    {"4:3", Aspect::kFourThree}, {"square", Aspect::kSquare}, {"stretch", Aspect::kStretch}};
constexpr Named<TerminalGraphics> kTerminalGraphics[] = {{"text", TerminalGraphics::kText},
                                                         {"mosaic", TerminalGraphics::kMosaic},
                                                         {"sixel", TerminalGraphics::kSixel},
                                                         {"kitty", TerminalGraphics::kKitty}};

constexpr Named<ShotShape> kShotShapes[] = {{"square", ShotShape::kSquare},
                                            {"4:3", ShotShape::kFourThree}};

template <typename T, std::size_t N>
std::optional<T> Lookup(const Named<T> (&table)[N], std::string_view name) {
  for (const auto& row : table)
    if (row.name == name) return row.value;
  return std::nullopt;
}

// NAME=FILE: NAME one of the tutorial's picture files in any letter case, FILE not empty.
std::optional<PictureChoice> ReadPictureChoice(std::string_view value, std::string& error) {
  const auto equals = value.find('=');
  std::string names;
  for (const script::TutorialPicture& picture : script::kPictures)
    names += (names.empty() ? "" : ", ") + std::string(picture.file);
  if (equals == std::string_view::npos || equals == 0 || equals + 1 == value.size()) {
    error =
        "--picture wants NAME=FILE, NAME one of " + names + ", not '" + std::string(value) + "'";
    return std::nullopt;
  }
  std::string name(value.substr(0, equals));
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  for (const script::TutorialPicture& picture : script::kPictures)
    if (picture.file == name)
      return PictureChoice{std::move(name), std::filesystem::path(value.substr(equals + 1))};
  error = "--picture: the tutorial has no picture " + std::string(value.substr(0, equals)) +
          "; its pictures are " + names;
  return std::nullopt;
}

std::string_view FrontendOption(Frontend frontend) {
  switch (frontend) {
    case Frontend::kWindow:
      return "--window";
    case Frontend::kTerminal:
      return "--terminal";
    case Frontend::kHeadless:
      return "--headless";
    case Frontend::kAuto:
      break;
  }
  return "";
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(std::span<const std::string_view> args,
                                            std::string& error) {
  CommandLine line;
  LaunchOptions& o = line.options;
  bool window_option = false;    // an option only the window understands
  bool terminal_option = false;  // an option only the terminal understands
  std::string_view window_name, terminal_name;
  bool shots_shape_given = false;
  auto choose = [&](Frontend frontend) {
    if (o.frontend != Frontend::kAuto && o.frontend != frontend) {
      error = std::string(FrontendOption(o.frontend)) + " and " +
              std::string(FrontendOption(frontend)) + " cannot be used together";
      return false;
    }
    o.frontend = frontend;
    return true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= args.size()) {
        error = std::string(arg) + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    // Help and the version answer a command line that is otherwise sound: the first asked
    // for, once every other word has been read.
    if (arg == "--help" || arg == "-h") {
      if (line.action == LaunchAction::kRun) line.action = LaunchAction::kHelp;
    } else if (arg == "--version" || arg == "-V") {
      if (line.action == LaunchAction::kRun) line.action = LaunchAction::kVersion;
    } else if (arg == "--headless") {
      if (!choose(Frontend::kHeadless)) return std::nullopt;
    } else if (arg == "--window") {
      if (!choose(Frontend::kWindow)) return std::nullopt;
    } else if (arg == "--terminal") {
      if (!choose(Frontend::kTerminal)) return std::nullopt;
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
      window_option = true;
      window_name = arg;
    } else if (arg == "--keys" || arg == "--shots" || arg == "--dir") {
      const auto v = value();
      if (!v) return std::nullopt;
      if (arg == "--keys") o.keys = std::string(*v);
      if (arg == "--shots") o.shots = std::filesystem::path(*v);
      if (arg == "--dir") {
        if (o.dir) {
          error = "--dir is given twice ('" + o.dir->string() + "' and '" + std::string(*v) +
                  "'); give one directory";
          return std::nullopt;
        }
        o.dir = std::filesystem::path(*v);
      }
    } else if (arg == "--shots-aspect") {
      const auto v = value();
      if (!v) return std::nullopt;
      const auto shape = Lookup(kShotShapes, *v);
      if (!shape) {
        error = "--shots-aspect wants square or 4:3, not '" + std::string(*v) + "'";
        return std::nullopt;
      }
      o.shots_shape = *shape;
      shots_shape_given = true;
    } else if (arg == "--picture") {
      const auto v = value();
      if (!v) return std::nullopt;
      auto choice = ReadPictureChoice(*v, error);
      if (!choice) return std::nullopt;
      for (const PictureChoice& earlier : o.pictures)
        if (earlier.name == choice->name) {
          error = "--picture " + choice->name + " is given twice";
          return std::nullopt;
        }
      o.pictures.push_back(std::move(*choice));
    } else if (arg == "--start") {
      const auto v = value();
      if (!v) return std::nullopt;
      int n = 0;
      const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
      if (ec != std::errc() || end != v->data() + v->size() || n < 0 || n > kLastStartScreen) {
        error = "--start wants a screen from 0 to " + std::to_string(kLastStartScreen) +
                " (see --help), not '" + std::string(*v) + "'";
        return std::nullopt;
      }
      o.start_screen = n;
    } else if (arg == "--scale") {
      const auto v = value();
      if (!v) return std::nullopt;
      int n = 0;
      const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
      if (ec != std::errc() || end != v->data() + v->size() || n < 1 || n > 16) {
        error = "--scale wants a whole number from 1 to 16, not '" + std::string(*v) + "'";
        return std::nullopt;
      }
      o.scale = n;
      window_option = true;
      window_name = arg;
    } else if (arg == "--aspect") {
      const auto v = value();
      if (!v) return std::nullopt;
      o.aspect = Lookup(kAspects, *v);
      if (!o.aspect) {
        error = "--aspect wants 4:3, square or stretch, not '" + std::string(*v) + "'";
        return std::nullopt;
      }
      window_option = true;
      window_name = arg;
    } else if (arg == "--terminal-graphics") {
      const auto v = value();
      if (!v) return std::nullopt;
      const auto g = Lookup(kTerminalGraphics, *v);
      if (!g) {
        error =
            "--terminal-graphics wants text, mosaic, sixel or kitty, not '" + std::string(*v) + "'";
        return std::nullopt;
      }
      o.terminal_graphics = *g;
      terminal_option = true;
      terminal_name = arg;
    } else {
      error = "unknown option '" + std::string(arg) + "'";
      return std::nullopt;
    }
  }
  if (shots_shape_given && !o.shots) {
    error = "--shots-aspect is for --shots DIR";
    return std::nullopt;
  }
  if (o.keys && o.frontend != Frontend::kHeadless) {
    error = "--keys is for a headless run (--headless)";
    return std::nullopt;
  }
  if (window_option && (o.frontend == Frontend::kHeadless || o.frontend == Frontend::kTerminal)) {
    error = std::string(window_name) + " is for the window, not " +
            std::string(FrontendOption(o.frontend));
    return std::nullopt;
  }
  if (terminal_option && (o.frontend == Frontend::kHeadless || o.frontend == Frontend::kWindow)) {
    error = std::string(terminal_name) + " is for the terminal, not " +
            std::string(FrontendOption(o.frontend));
    return std::nullopt;
  }
  return line;
}

Frontend ChooseFrontend(bool have_display, bool have_terminal) {
  if (have_display) return Frontend::kWindow;
  if (have_terminal) return Frontend::kTerminal;
  return Frontend::kAuto;
}

bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

bool HaveTerminal() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

std::string ConsoleTextForTerminal(std::string_view transcript) {
  std::string out;
  out.reserve(transcript.size() + 1);
  for (std::size_t i = 0; i < transcript.size(); ++i) {
    if (transcript[i] == '\r' && i + 1 < transcript.size() && transcript[i + 1] == '\n') continue;
    out.push_back(transcript[i]);
  }
  // The shell's prompt comes next: it starts on a line of its own.
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
  return out;
}

}  // namespace korvanel::front
