/*
 * Reads the command line into LaunchOptions and answers small questions about the surroundings of
 * a run. MakeCommandLine describes the options to CLI11, which stores the words in a Given;
 * ParseCommandLine then converts them and checks how they go together, such as --keys without
 * --headless. CommandLineHelp builds the same parser just for its text, so help and parsing share
 * one description. The rest stands alone: what is wrong with a path, which frontend can run, and
 * how the console transcript is written to a terminal.
 */
#include "front/core/options.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "front/core/command_line.hpp"
#include "front/core/key_tokens.hpp"
#include "script/pictures.hpp"

namespace korvanel::front {

namespace {

// A row of a table that serves twice: Names gives the spellings to the option's check, and Lookup
// turns an accepted spelling into its value. A new row is thus accepted and converted at once, but
// the help texts that name the choices are written by hand.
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
std::vector<std::string> Names(const Named<T> (&table)[N]) {
  std::vector<std::string> names;
  for (const auto& row : table) names.emplace_back(row.name);
  return names;
}

template <typename T, std::size_t N>
T Lookup(const Named<T> (&table)[N], std::string_view name) {
  for (const auto& row : table)
    if (row.name == name) return row.value;
  return table[0].value;  // the value was checked while the command line was read
}

std::string PictureNames() {
  std::vector<std::string> names;
  for (const script::TutorialPicture& picture : script::kPictures) names.emplace_back(picture.file);
  return Alternatives(names);
}

// NAME=FILE: NAME one of the tutorial's picture files in any letter case, FILE not empty.
std::optional<PictureChoice> ReadPictureChoice(std::string_view value) {
  // The first equals sign splits the value, so FILE may hold more of them: NAME=a=b.img names the
  // file a=b.img.
  const auto equals = value.find('=');
  if (equals == std::string_view::npos || equals == 0 || equals + 1 == value.size())
    return std::nullopt;
  std::string name(value.substr(0, equals));
  // Only ASCII letters change, whatever the locale: 'a' is 97 and becomes 65, 'A'. The match below
  // is exact, so a name in script::kPictures can be found only if it has no lower-case letters.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  for (const script::TutorialPicture& picture : script::kPictures)
    if (picture.file == name)
      return PictureChoice{std::move(name), std::filesystem::path(value.substr(equals + 1))};
  return std::nullopt;
}

// The words of the command line as given, before they are read into LaunchOptions.
struct Given {
  // CLI11 keeps references to these and fills them as it parses, so a Given must outlive its app
  // and stay where it is. A string is empty until its option is given.
  std::string keys, shots, shots_aspect, dir, start, scale, aspect, terminal_graphics;
  std::vector<std::string> pictures;
  // Owned by the app and good only while it lives; unset until MakeCommandLine fills them in. They
  // tell whether an option was given, by count(), and which one it was, by address.
  CLI::Option *help, *version, *window, *terminal, *headless, *fullscreen;
  CLI::Option *keys_option, *shots_option, *shots_aspect_option, *scale_option, *aspect_option,
      *terminal_graphics_option;
};

std::unique_ptr<CLI::App> MakeCommandLine(Given& g) {
  auto app = std::make_unique<CLI::App>("", "korvanel");
  PrepareCommandLine(*app);
  const ScreenFlags screen = AddScreenFlags(*app, "the PC");
  g.window = screen.window;
  g.terminal = screen.terminal;
  g.headless = app->add_flag("--headless")
                   ->description("run without showing anything; keys come from --keys");
  g.keys_option = app->add_option("--keys", g.keys, "the key presses of a headless run (see below)")
                      ->option_text("\"TOKENS\"")
                      ->check(Takes("the key presses in one word, such as \"a b esc\"", {}));
  g.shots_option = app->add_option("--shots", g.shots,
                                   "write DIR/01.png, 02.png, ... as each key wait begins (the "
                                   "notice's wait is 01) and DIR/end.png as the program ends: "
                                   "640x350, 16 palette colours; beside each its text "
                                   "(01.txt, ..., end.txt)")
                       ->option_text("DIR")
                       ->check(AnyName("a folder"));
  g.shots_aspect_option =
      app->add_option("--shots-aspect", g.shots_aspect,
                      "square (default) or 4:3: each shot 640x480, its rows repeated evenly "
                      "(sharp pixels), the shape the PC's monitor showed")
          ->option_text("A")
          ->check(OneOf(Names(kShotShapes)));
  app->add_option("--dir", g.dir,
                  "the directory that holds the image files, the PC's disk: a file missing "
                  "there stops the tutorial with its report (default: the current directory "
                  "if it holds any of them, else the installed ones)")
      ->option_text("DIR")
      ->check(AnyName("a folder"));
  // May be given several times, each value adding to the list. The check runs the same reader that
  // ParseCommandLine uses later, which is why the result can be dereferenced there without another
  // test.
  app->add_option("--picture", g.pictures,
                  "FILE in place of the picture NAME (" + PictureNames() +
                      ", any letter case), the others found as without it; once for each "
                      "picture to replace")
      ->option_text("NAME=FILE")
      ->check(Takes("NAME=FILE, NAME one of " + PictureNames(),
                    [](const std::string& value) { return ReadPictureChoice(value).has_value(); }));
  app->add_option("--start", g.start,
                  "begin at screen N, the screens before it run unseen, a key given for each "
                  "of their waits: 0 the notice (the default), 1 the title page, 2 and 3 the "
                  "introduction, 4 the description with the headline's move, 5 the listing, 6 "
                  "further images and rules, 7 the closing page")
      ->option_text("N")
      ->check(WholeNumber(0, kLastStartScreen));
  g.help = AddHelpFlag(*app);
  g.version = AddVersionFlag(*app);

  g.fullscreen =
      app->add_flag("--fullscreen")
          ->description("start in fullscreen; Alt+Enter switches between window and fullscreen")
          ->group("Window");
  g.scale_option = app->add_option("--scale", g.scale,
                                   "the first window size: N times 640x480 (640x350 with "
                                   "--aspect square); default the largest that fits the desktop")
                       ->option_text("N")
                       ->check(WholeNumber(1, 16))
                       ->group("Window");
  g.aspect_option = app->add_option("--aspect", g.aspect,
                                    "4:3 (default: as on the PC's monitor), square (square "
                                    "pixels) or stretch (fill the window); the picture keeps "
                                    "sharp pixels, with black bars where the window's shape "
                                    "differs")
                        ->option_text("A")
                        ->check(OneOf(Names(kAspects)))
                        ->group("Window");
  g.terminal_graphics_option =
      app->add_option("--terminal-graphics", g.terminal_graphics,
                      "how the graphics pages are shown: text (the page's characters, elsewhere "
                      "each cell blank in its main colour), mosaic (its characters, coloured "
                      "blocks elsewhere), sixel or kitty (the full picture); by default the "
                      "terminal's pixels when it has them, else mosaic")
          ->option_text("G")
          ->check(OneOf(Names(kTerminalGraphics)))
          ->group("Terminal");

  HelpText help;
  help.usage =
      "usage: korvanel [--window | --terminal] [--dir DIR] [--picture NAME=FILE] [--start N]\n"
      "                [--shots DIR [--shots-aspect 4:3]] [--fullscreen] [--scale N]\n"
      "                [--aspect 4:3|square|stretch] [--terminal-graphics "
      "text|mosaic|sixel|kitty]\n"
      "       korvanel [--dir DIR] [--picture NAME=FILE] [--start N] --headless [--keys "
      "\"TOKENS\"]\n"
      "                [--shots DIR [--shots-aspect 4:3]]\n"
      "       korvanel -h | --help | -V | --version\n";
  help.about =
      "korvanel: a tutorial on painted BSAVE images in BASIC, on its own emulated EGA PC.\n\n"
      "With no option it shows the PC " +
      std::string(kWhereShown) + ".";
  help.groups = {
      {"Window", "",
       "Keys go to the PC by their place on a US keyboard (letters by their name); NumLock "
       "and CapsLock follow the desktop's. Ctrl+Pause and Ctrl+ScrollLock are Ctrl+Break on "
       "keyboards without a Break key. Alt+Enter is the window's own and no key for the PC; "
       "an Alt alone reaches the PC when released. Closing the window ends the program with "
       "exit code 4."},
      {"Terminal",
       "Terminal (at least 80x24; at 80x24 a row of the page without text is left out, and a "
       "larger terminal shows the page in its middle, on a screen of its own):",
       "The keyboard is read raw: Ctrl+C is the key it is on the PC (code 3), not an "
       "interrupt. Terminals that speak the kitty keyboard protocol report Shift, Ctrl and "
       "Alt alone and the Pause and ScrollLock keys (so Ctrl+Break); in others a modifier "
       "reaches the PC only with another key (press another key on the first screen) and "
       "there is no Ctrl+Break. Characters a US keyboard lacks (such as e with an accent) are "
       "typed as Alt and their code on the keypad. The run ends after its key presses; "
       "SIGTERM, SIGHUP or any other signal that ends a program ends it at once, the terminal "
       "given back."},
  };
  // Only the exit codes go through Wrapped. The text on key names has its own line breaks and
  // indents, so it is added afterwards.
  help.footer = Wrapped(
                    "Exit codes: 0 normal end or ESC on the first screen; 255 run-time error "
                    "(the report is on standard output, after the window or terminal has been "
                    "given back); 2 bad command line, or no display or terminal to show the PC; "
                    "3 keys ran out in a headless run; 4 the window was closed before the end "
                    "(Ctrl+C in the shell that started the window closes it too); 1 standard "
                    "output could not be written (a full disk, a closed stream); 143 and 129 after "
                    "SIGTERM and SIGHUP in the "
                    "terminal.") +
                "\n\n" + kKeyNamesHelp;
  SetHelp(*app, std::move(help));
  return app;
}

// The option must have a long name, as front() on an empty list is undefined.
std::string NameOf(const CLI::Option* option) {
  return "--" + option->get_lnames().front();
}

}  // namespace

// On failure nothing is returned and `error` holds one message, for the first problem found; on
// success `error` is left as it was. `args` must not include the program's own name, because each
// word is parsed as an argument.
std::optional<CommandLine> ParseCommandLine(std::span<const std::string_view> args,
                                            std::string& error) {
  Given g;
  const std::unique_ptr<CLI::App> app = MakeCommandLine(g);
  // CLI11 takes the words last first.
  std::vector<std::string> words(args.rbegin(), args.rend());
  try {
    app->parse(words);
  } catch (const CLI::ParseError& e) {
    error = Explain(e, *app);
    return std::nullopt;
  }

  CommandLine line;
  LaunchOptions& o = line.options;
  // The frontends asked for, each once and in the order typed. parse_order() lists an option again
  // each time it is given, and --window --window has to count as one.
  std::vector<const CLI::Option*> frontends;
  for (const CLI::Option* given : app->parse_order())
    if ((given == g.window || given == g.terminal || given == g.headless) &&
        std::find(frontends.begin(), frontends.end(), given) == frontends.end())
      frontends.push_back(given);
  if (frontends.size() > 1) {
    error = NotTogether(NameOf(frontends[0]), NameOf(frontends[1]));
    return std::nullopt;
  }
  // At most one of these three tests can be true now, so their order does not matter. With none,
  // the frontend keeps its default.
  if (g.window->count() > 0) o.frontend = Frontend::kWindow;
  if (g.terminal->count() > 0) o.frontend = Frontend::kTerminal;
  if (g.headless->count() > 0) o.frontend = Frontend::kHeadless;

  // count() decides here, not emptiness, so an empty --keys text that passes its check stays
  // different from no --keys at all.
  if (g.keys_option->count() > 0) o.keys = g.keys;
  if (g.shots_option->count() > 0) o.shots = std::filesystem::path(g.shots);
  if (!g.dir.empty()) o.dir = std::filesystem::path(g.dir);
  if (g.shots_aspect_option->count() > 0) o.shots_shape = Lookup(kShotShapes, g.shots_aspect);
  for (const std::string& value : g.pictures) {
    PictureChoice choice = *ReadPictureChoice(value);
    // ReadPictureChoice has put the names in capitals, so the same name in two letter cases is a
    // repeat as well.
    for (const PictureChoice& earlier : o.pictures)
      if (earlier.name == choice.name) {
        error = "--picture " + choice.name + " is given twice; give each picture once";
        return std::nullopt;
      }
    o.pictures.push_back(std::move(choice));
  }
  // The option's WholeNumber check has passed by now, so stoi gets a number within the option's
  // range. An empty string means that --start was not given, and the default stays.
  if (!g.start.empty()) o.start_screen = std::stoi(g.start);
  o.fullscreen = g.fullscreen->count() > 0;
  if (!g.scale.empty()) o.scale = std::stoi(g.scale);
  if (g.aspect_option->count() > 0) o.aspect = Lookup(kAspects, g.aspect);
  if (g.terminal_graphics_option->count() > 0)
    o.terminal_graphics = Lookup(kTerminalGraphics, g.terminal_graphics);

  if (g.shots_aspect_option->count() > 0 && !o.shots) {
    error = "--shots-aspect is for --shots DIR";
    return std::nullopt;
  }
  // Headless has to be asked for: with no frontend flag at all, --keys is refused too.
  if (o.keys && o.frontend != Frontend::kHeadless) {
    error = "--keys is for a headless run (--headless)";
    return std::nullopt;
  }
  // Empty when no flag chose a frontend. The two checks that print it run only for a chosen one,
  // so the empty text never reaches a message.
  const std::string_view shown = o.frontend == Frontend::kHeadless   ? "--headless"
                                 : o.frontend == Frontend::kTerminal ? "--terminal"
                                 : o.frontend == Frontend::kWindow   ? "--window"
                                                                     : "";
  // With no frontend flag these options pass, since the window may still be chosen. The same goes
  // for --terminal-graphics and the terminal below.
  if (o.frontend == Frontend::kHeadless || o.frontend == Frontend::kTerminal) {
    if (const CLI::Option* window_only =
            FirstGiven(*app, {g.fullscreen, g.scale_option, g.aspect_option})) {
      error = NameOf(window_only) + " is for the window, not " + std::string(shown);
      return std::nullopt;
    }
  }
  if ((o.frontend == Frontend::kHeadless || o.frontend == Frontend::kWindow) &&
      g.terminal_graphics_option->count() > 0) {
    error = "--terminal-graphics is for the terminal, not " + std::string(shown);
    return std::nullopt;
  }

  // Comes last, so a wrong combination is reported even beside --help: --help --shots-aspect 4:3
  // without --shots is an error.
  if (const CLI::Option* asked = FirstGiven(*app, {g.help, g.version}))
    line.action = asked == g.help ? LaunchAction::kHelp : LaunchAction::kVersion;
  return line;
}

std::string CommandLineHelp() {
  // Nothing is parsed: the app is built, asked for its text and dropped at the end of the
  // statement, while `g`, which it refers to, is still alive.
  Given g;
  return MakeCommandLine(g)->help();
}

std::string PathProblem(const std::filesystem::path& path, PathKind want) {
  // Passing an error_code keeps status() from throwing. It follows symbolic links, so a link to a
  // folder counts as a folder.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  return PathProblem(status, error, want);
}

// An empty text means no problem. The order of the tests matters: a missing name is answered
// first, then a query that failed, for example for want of permission, and only a status that was
// really read is tested for its type.
std::string PathProblem(std::filesystem::file_status status, std::error_code error, PathKind want) {
  const bool folder = want == PathKind::kFolder;
  // A missing name, or one under a file, is no error to the library: its type says so.
  if (status.type() == std::filesystem::file_type::not_found)
    return folder ? "no such folder" : "no such file";
  if (error) return error.message();
  if (folder && !std::filesystem::is_directory(status)) return "not a folder";
  if (!folder && !std::filesystem::is_regular_file(status)) return "not a regular file";
  return {};
}

// The window comes first whenever there is a display. kAuto coming back means that there is
// neither, so the caller has to treat it as no answer.
Frontend ChooseFrontend(bool have_display, bool have_terminal) {
  if (have_display) return Frontend::kWindow;
  if (have_terminal) return Frontend::kTerminal;
  return Frontend::kAuto;
}

// Looks only at the environment and opens no connection, so true means that a display is named,
// not that it answers. A variable set to nothing counts as unset.
bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Both ends are needed, keys in and page out: piping either one, as in korvanel | less, gives
// false.
bool HaveTerminal() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

// Turns CR LF into LF and keeps a CR that stands alone. The characters A, CR, LF, B come out as A,
// LF, B, LF, the last one added; an empty transcript stays empty.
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
