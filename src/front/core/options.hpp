// korvanel's command line, and what every frontend shares: the choice of a frontend and the
// console's words after the end. The tutorial itself reads none of this; the options only
// choose how the PC is shown.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "front/core/shots.hpp"
#include "pc/host.hpp"

namespace korvanel::front {

enum class Frontend { kAuto, kWindow, kTerminal, kHeadless };

// How the 640x350 picture is shaped in the window.
enum class Aspect {
  kFourThree,  // as on the PC's monitor: the 350 lines fill the height of a 4:3 picture
  kSquare,     // one square pixel per screen pixel
  kStretch,    // the whole window, whatever its shape
};

// How the graphics mode is shown in a terminal.
enum class TerminalGraphics { kAuto, kText, kMosaic, kSixel, kKitty };

// One picture of the tutorial's taken from a file of the user's (--picture NAME=FILE).
struct PictureChoice {
  std::string name;  // the tutorial's file name, in capitals
  std::filesystem::path file;
};

// The screens --start can begin at, 0 (the notice) to 7 (the closing page).
inline constexpr int kLastStartScreen = 7;

struct LaunchOptions {
  Frontend frontend = Frontend::kAuto;
  std::optional<std::string> keys;
  std::optional<std::filesystem::path> shots;
  ShotShape shots_shape = ShotShape::kSquare;
  std::optional<std::filesystem::path> dir;
  std::vector<PictureChoice> pictures;
  int start_screen = 0;
  bool fullscreen = false;
  int scale = 0;  // 0: the largest whole scale that fits the desktop
  std::optional<Aspect> aspect;
  TerminalGraphics terminal_graphics = TerminalGraphics::kAuto;
};

enum class LaunchAction { kRun, kHelp, kVersion };

struct CommandLine {
  LaunchAction action = LaunchAction::kRun;
  LaunchOptions options;
};

// Reads the arguments after the program name; on a bad one sets `error` (one line, without
// the program's name) and returns nothing. Help and the version answer a command line that
// is otherwise sound: the first of them asked for, once every other word has been read.
std::optional<CommandLine> ParseCommandLine(std::span<const std::string_view> args,
                                            std::string& error);

// What --help prints.
std::string CommandLineHelp();

// What is wrong with a path the command line names (--dir, --picture), in words, or nothing:
// its state cannot be had (in the system's words: a loop of links, a name too long, a folder
// that may not be searched), it is not there, or it is not of the kind wanted.
enum class PathKind { kFolder, kFile };
std::string PathProblem(const std::filesystem::path& path, PathKind want);
// The same from the path's status and the error of finding it.
std::string PathProblem(std::filesystem::file_status status, std::error_code error, PathKind want);

// The frontend to use when none was asked for: a window when there is a display, else the
// terminal when standard input and output are both terminals, else none (kAuto).
Frontend ChooseFrontend(bool have_display, bool have_terminal);

// Whether the environment names a display a window could open on.
bool HaveDisplay();

// Whether standard input and output are both terminals.
bool HaveTerminal();

// The console's words as a terminal shows them: CR LF becomes LF, and the text ends with a
// line end so that the shell's prompt starts on a line of its own.
std::string ConsoleTextForTerminal(std::string_view transcript);

}  // namespace korvanel::front
