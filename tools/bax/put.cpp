/*
 * Turns the words of one put command into a finished screen in three stages. ReadWords sorts them
 * into names with their options, Plan gives each name its role, and Put loads the background and
 * blocks, makes the puts in order and writes the PNG. Faults in the command line are thrown as
 * BadLine in the first two stages, before an image file is opened; later failures are plain Error,
 * and RunPut turns the two into different exit codes. One table of options serves both the reader
 * and the help text, so a change there reaches both.
 */
#include "bax/put.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "front/core/command_line.hpp"
#include "front/core/options.hpp"
#include "front/core/picture_folder.hpp"
#include "front/core/put_pictures.hpp"
#include "front/core/put_screen.hpp"
#include "front/core/standard_output.hpp"
#include "image/buffers.hpp"
#include "image/convert.hpp"
#include "image/png_io.hpp"
#include "pc/error_numbers.hpp"
#include "pc/fonts.hpp"

namespace korvanel::bax {

namespace {

namespace fs = std::filesystem;
using image::Error;

// A PNG larger than this is not a picture for a 640 x 350 screen.
constexpr std::size_t kMaxPngBytes = 16 << 20;

// A bad command line: exit code 2.
class BadLine : public Error {
 public:
  using Error::Error;
};

// Whose an option is: the command line's, or the name written before it.
enum class Whose { kLine, kFile, kPicture };

// One row of the option table. An empty value marks a flag, and both ReadWords and AddPutCommand
// test for that rather than for a separate field.
struct PutOption {
  std::string name;   // "--at"
  std::string value;  // the value's name in the help, "X,Y"; empty for a flag
  Whose whose;
  std::string description;
  CLI::Validator takes;  // what a value must be
};

using Action = front::PutActionName;

// The whole text must be a decimal number that fits an int. from_chars skips no spaces and takes
// no plus sign, so "+5", " 5" and "" give nothing; "12a" stops at the a, short of the end, and is
// refused too.
std::optional<int> Number(std::string_view text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// "X,Y": PUT's signed 16-bit coordinates.
std::optional<std::pair<std::int16_t, std::int16_t>> Place(std::string_view text) {
  // Splits at the first comma. "10,-4" gives 10 and -4, while "1,2,3" leaves "2,3" for y, which
  // Number refuses.
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto x = Number(text.substr(0, comma)), y = Number(text.substr(comma + 1));
  // The range is checked while the values are still int, as the casts below would otherwise wrap:
  // 40000 would become -25536.
  const auto fits = [](std::optional<int> n) { return n && *n >= -32768 && *n <= 32767; };
  if (!fits(x) || !fits(y)) return std::nullopt;
  return std::pair{static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y)};
}

// Built on the first call and kept for the life of the program, so the pointers FindOption returns
// into it stay valid. The words allowed for --mode and --action come from the image kinds and
// PUT's action table, so a new entry there is accepted and listed here without an edit.
const std::vector<PutOption>& Options() {
  static const std::vector<PutOption> options = [] {
    std::vector<std::string> kinds, actions;
    for (const image::Kind* kind : image::Kinds()) kinds.emplace_back(kind->name());
    for (const Action& action : front::kPutActions) actions.emplace_back(action.word);
    return std::vector<PutOption>{
        {"--screen", "N", Whose::kLine,
         "the background: the tutorial's screen as the headless run shows it at its wait N (1 "
         "to 13, as its shots are numbered), in place of BACKGROUND",
         front::WholeNumber(front::kFirstWait, front::kLastWait)},
        {"--dir", "DIR", Whose::kLine,
         "where the tutorial's pictures are for --screen (default: the current directory when "
         "it holds any of them, else the installed ones)",
         front::AnyName("a folder")},
        {"--basic",
         "",
         Whose::kLine,
         "also print the BASIC lines that do the same: SCREEN 9, DIM and BLOAD of each array, "
         "the PUTs in order",
         {}},
        {"--at", "X,Y", Whose::kPicture,
         "where PUT puts the picture before it: its top left corner, in pixels (required)",
         front::Takes("X,Y, two whole numbers from -32768 to 32767",
                      [](const std::string& value) { return Place(value).has_value(); })},
        {"--action", "ACTION", Whose::kPicture,
         "how the picture before it meets the screen: pset (a copy, the default), preset (its "
         "colours inverted), and, or or xor (with the screen's, bit by bit)",
         front::OneOf(actions)},
        {"--mode", "KIND", Whose::kFile,
         "read the file before it as this kind, not the one guessed", front::OneOf(kinds)},
    };
  }();
  return options;
}

// The match is exact: a shortened name such as "--act" finds nothing, and the caller reports null
// as an unknown option.
const PutOption* FindOption(std::string_view name) {
  for (const PutOption& option : Options())
    if (option.name == name) return &option;
  return nullptr;
}

// A name on the command line, with the options that follow it.
struct Named {
  std::string name;
  // Option name to value, as typed. A flag is stored with an empty value, so its presence is what
  // counts.
  std::map<std::string, std::string> given;
};

// The words sorted but not yet given roles: which name is the background, a picture or the output
// is decided in Plan, since that depends on whether --screen appears anywhere on the line.
struct PutLine {
  std::map<std::string, std::string> given;  // the line's own options
  std::vector<Named> names;
  bool help = false;
};

// Reads the words into names and options; the first fault is a BadLine.
PutLine ReadWords(std::span<const std::string> words) {
  PutLine line;
  bool names_only = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" is a name, standing for standard input or output, and after "--" a word such as
    // "-x.bin" is a name as well.
    if (names_only || word == "-" || !word.starts_with("-")) {
      line.names.push_back({word, {}});
      continue;
    }
    if (word == "--") {
      names_only = true;
      continue;
    }
    // Only a word with two dashes is split at "=": "--at=3,4" gives the name "--at" and the value
    // "3,4". Otherwise equals is npos, and substr then takes the whole word as the name.
    const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
    const std::string name = word.substr(0, equals);
    const bool has_value = equals != std::string::npos;
    if (name == "-h" || name == "--help") {
      if (has_value) throw BadLine(name + " takes no value");
      // Help is only noted here and the reading goes on, so a fault in a later word is still
      // reported in place of the help.
      line.help = true;
      continue;
    }
    const PutOption* option = FindOption(name);
    if (option == nullptr) throw BadLine("unknown option " + name);
    const std::string takes = name + " takes " + option->takes.get_description();
    std::string value;
    if (option->value.empty()) {
      if (has_value) throw BadLine(name + " takes no value");
    } else {
      // The next word is taken as the value whatever it starts with, which is what lets "--at
      // -8,0" give a negative place. "--at=" gives an empty value, left to the validator to judge.
      if (has_value)
        value = word.substr(equals + 1);
      else if (i + 1 < words.size())
        value = words[++i];
      else
        throw BadLine(takes);
      // A CLI11 validator may rewrite the string it is given and returns an empty string when
      // content. It works on a copy, so the value stored is the one typed.
      std::string checked = value;
      if (const std::string problem = option->takes(checked); !problem.empty())
        throw BadLine(takes + ", " + problem);
    }
    // An option of the line goes into the line's own map wherever it stands; the others go to the
    // latest name read. In "a.bin --at 1,2 b.bin --at 3,4" each picture so gets its own place.
    std::map<std::string, std::string>* given = &line.given;
    if (option->whose != Whose::kLine) {
      if (line.names.empty())
        throw BadLine(name + " follows the " +
                      (option->whose == Whose::kPicture ? "picture it places" : "file it reads") +
                      ": bax put BACKGROUND PICTURE --at X,Y ... OUT.png");
      given = &line.names.back().given;
    }
    if (given->contains(name))
      throw BadLine(name + " is given twice" +
                    (option->whose == Whose::kLine ? "" : " for " + line.names.back().name) +
                    "; give it once");
    (*given)[name] = value;
  }
  return line;
}

// One picture to put, with its options resolved. Without --action the first entry of kPutActions
// stands, so the order of that table decides the default.
struct Wanted {
  std::string file;
  const image::Kind* kind = nullptr;  // --mode
  std::int16_t x = 0, y = 0;
  const Action* action = &front::kPutActions[0];
};

// The checked command line. Once Plan returns, exactly one of screen, colour and background is
// set, and Put chooses its background by that.
struct PutPlan {
  std::optional<int> screen;
  std::optional<fs::path> dir;
  bool basic = false;
  std::optional<int> colour;              // a colour number for a background
  std::optional<std::string> background;  // or a file
  const image::Kind* background_kind = nullptr;
  std::vector<Wanted> pictures;
  std::string out;
};

// Null means that no --mode was given, and the readers are handed that null to guess the kind.
const image::Kind* ModeOf(const Named& named) {
  const auto mode = named.given.find("--mode");
  return mode == named.given.end() ? nullptr : image::FindKind(mode->second);
}

// The names in their places: BACKGROUND (unless --screen), the pictures, OUT.png last.
PutPlan Plan(const PutLine& line) {
  PutPlan plan;
  if (const auto screen = line.given.find("--screen"); screen != line.given.end())
    plan.screen = Number(screen->second);
  if (const auto dir = line.given.find("--dir"); dir != line.given.end()) plan.dir = dir->second;
  plan.basic = line.given.contains("--basic");
  if (plan.dir && !plan.screen)
    throw BadLine("--dir names the folder of the tutorial's pictures for --screen N");
  // With --screen the first name is already a picture, so two names are enough (a picture and
  // OUT.png); without it the background takes index 0 and three are needed.
  const std::size_t first_picture = plan.screen ? 0 : 1;
  if (line.names.size() < first_picture + 2)
    throw BadLine(std::string("put takes ") + (plan.screen ? "" : "BACKGROUND, ") +
                  "one or more PICTUREs, each with --at X,Y after it, and OUT.png last");
  const Named& out = line.names.back();
  // Options gather on the name before them, so any found on the last name mean that a picture was
  // written last, with no output after it.
  if (!out.given.empty())
    throw BadLine(out.given.begin()->first + " follows a picture, and the last name, " + out.name +
                  ", is OUT.png, the file to write; give OUT.png last");
  plan.out = out.name;
  if (!plan.screen) {
    const Named& background = line.names.front();
    for (const auto& [name, value] : background.given)
      if (name != "--mode")
        throw BadLine(name + " follows a picture, and the first name, " + background.name +
                      ", is BACKGROUND, the screen the pictures are put on");
    // A name made only of digits is a colour, even when a file of that name exists: "7" is colour
    // 7 and "./7" a file. "16" is refused, and so is a run of digits too long for an int, for
    // which Number gives nothing.
    if (!background.name.empty() && std::all_of(background.name.begin(), background.name.end(),
                                                [](char c) { return c >= '0' && c <= '9'; })) {
      const std::optional<int> colour = Number(background.name);
      if (!colour || *colour > 15)
        throw BadLine("BACKGROUND " + background.name + " is no colour: the colours are 0 to " +
                      "15 (./" + background.name + " names a file)");
      if (!background.given.empty())
        throw BadLine("--mode reads a file, and BACKGROUND " + background.name + " is a colour");
      plan.colour = colour;
    } else {
      plan.background = background.name;
      plan.background_kind = ModeOf(background);
    }
  }
  std::size_t from_standard_input = plan.background == "-" ? 1 : 0;
  for (std::size_t i = first_picture; i + 1 < line.names.size(); ++i) {
    const Named& named = line.names[i];
    Wanted picture;
    picture.file = named.name;
    picture.kind = ModeOf(named);
    const auto at = named.given.find("--at");
    if (at == named.given.end())
      throw BadLine(named.name + ": give --at X,Y after it, the place PUT puts it" +
                    (plan.screen ? " (with --screen N the first name is a picture)" : ""));
    // Place can be dereferenced without a test because the validator of --at has already run the
    // same function on this value in ReadWords.
    std::tie(picture.x, picture.y) = *Place(at->second);
    if (const auto action = named.given.find("--action"); action != named.given.end())
      picture.action = front::FindPutAction(action->second);
    if (named.name == "-") ++from_standard_input;
    plan.pictures.push_back(picture);
  }
  // A picture named twice is loaded once; standard input can be read only once.
  if (from_standard_input > 1)
    throw BadLine("- (standard input) is read once: name it for one file only");
  if (plan.basic && plan.out == "-")
    throw BadLine("--basic prints its lines to standard output, where OUT - writes the PNG");
  return plan;
}

// An error that names its file once.
Error InFile(const std::string& name, const Error& error) {
  // A message that already begins with the name and a colon is kept as it is; for a.bin, "a.bin:
  // too short" stays and "too short" becomes "a.bin: too short".
  const std::string what = error.what();
  return Error(what.starts_with(name + ":") ? what : name + ": " + what);
}

using Block = front::PutPicture;

void Warn(const std::string& name, const Block& block, std::ostream& err) {
  for (const std::string& line : block.warnings)
    err << "bax: warning: " << name << ": " << line << "\n";
}

// Loads one picture's block and prints its warnings. A failed read of a name ending in .png gets a
// hint added about making an image file of it first.
Block ReadPicture(const Wanted& picture, std::ostream& err) {
  image::BsaveFile file;
  try {
    file = image::ReadBsaveFile(picture.file).value();
  } catch (const Error& error) {
    std::string extension = fs::path(picture.file).extension().string();
    // Lower case lets ".PNG" match as well. The cast to unsigned char is needed because tolower is
    // undefined for negative values, which a plain char may hold.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".png")
      throw InFile(picture.file, Error(std::string(error.what()) +
                                       "; a PICTURE is an image file, which bax frompng makes "
                                       "of a PNG (--mask for its transparent parts)"));
    throw InFile(picture.file, error);
  }
  Block block = front::ReadPutPicture(picture.file, file, picture.kind).value();
  Warn(picture.file, block, err);
  return block;
}

// Runs the tutorial up to the wait asked for and takes its screen. Without a screen there are two
// cases: a picture failed to load, told with the folder searched, or the program ended before that
// wait.
front::PutScreen TutorialBackground(const PutPlan& plan) {
  pc::PcConfig config;
  config.directory = plan.dir ? *plan.dir : front::DefaultPictureFolder();
  if (plan.dir) {
    // Only a folder named by --dir is checked up front, so that a wrong name is reported as such
    // and not as a picture missing from it.
    const std::string problem = front::PathProblem(*plan.dir, front::PathKind::kFolder);
    if (!problem.empty()) throw Error("--dir " + plan.dir->string() + ": " + problem);
  }
  front::TutorialScreen shown = front::TutorialScreenAt(config, *plan.screen);
  if (shown.screen) return std::move(*shown.screen);
  const std::string screen = "--screen " + std::to_string(*plan.screen);
  if (!shown.end.failed_load)
    throw Error(screen + ": the tutorial ended before its wait " + std::to_string(*plan.screen));
  const runtime::FailedLoad& failed = *shown.end.failed_load;
  std::error_code ec;
  fs::path folder = fs::absolute(config.directory, ec).lexically_normal();
  // A normalised path keeps its trailing slash, and then has no filename: "/a/b/" becomes "/a/b"
  // for the message. The root itself is left alone.
  if (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();
  std::string report;
  // Line breaks are dropped from the console text because an error must stay on one line.
  for (const char c : shown.end.console)
    if (c != '\r' && c != '\n') report += c;
  throw Error(screen + ": the tutorial stopped with its report (" + report + "): " + failed.name +
              (failed.error == pc::error::kFileNotFound
                   ? " is not in " + folder.string()
                   : " in " + folder.string() + " cannot be used: " + failed.why) +
              "; --dir DIR names the folder of its pictures");
}

// Reads the background file whole, up to the size limit, and has it made into a screen. When the
// result carries a block, its warnings are printed here, and Put keeps the block for BasicLines to
// take the array's size from.
front::PutBackground FileBackground(const PutPlan& plan, std::ostream& err) {
  const std::string& name = *plan.background;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = image::ReadFileBytes(name, kMaxPngBytes).value();
  } catch (const Error& error) {
    throw InFile(name, error);
  }
  front::PutBackground background =
      front::ReadPutBackground(name, bytes, plan.background_kind).value();
  if (background.block) Warn(name, *background.block, err);
  return background;
}

// The BASIC lines of the whole composition.
std::string BasicLines(const PutPlan& plan, const std::vector<Block>& blocks,
                       const std::optional<Block>& background_block,
                       const front::PutScreen& background) {
  front::BackgroundSource source;
  source.wait = plan.screen;
  source.colour = plan.colour;
  if (plan.background) source.file = *plan.background;
  if (background_block) source.array_bytes = background_block->Array().size();
  std::vector<front::NamedPut> puts;
  // blocks runs parallel to plan.pictures: Put adds one block for each picture, in order, so one
  // index serves both.
  for (std::size_t i = 0; i < plan.pictures.size(); ++i) {
    const Wanted& picture = plan.pictures[i];
    puts.push_back(
        {picture.file, blocks[i].Array().size(), picture.x, picture.y, picture.action->code});
  }
  return front::PutBasicLines(source, background.palette, puts);
}

// Nothing is written until every input is read and every put accepted. A failure on the way leaves
// as an exception, so the return is reached only on success.
int Put(const PutPlan& plan, std::ostream& out, std::ostream& err) {
  front::PutScreen background;
  std::optional<Block> background_block;
  if (plan.screen) {
    background = TutorialBackground(plan);
  } else if (plan.colour) {
    // Only the pixels are set, each to the colour number; the palette stays the one a new
    // PutScreen has.
    std::fill(background.pixels.begin(), background.pixels.end(),
              static_cast<std::uint8_t>(*plan.colour));
  } else {
    front::PutBackground read = FileBackground(plan, err);
    background = std::move(read.screen);
    background_block = std::move(read.block);
  }
  std::vector<Block> blocks;
  std::vector<front::BlockPut> puts;
  for (const Wanted& picture : plan.pictures) {
    blocks.push_back(ReadPicture(picture, err));
    puts.push_back({blocks.back().Array(), picture.x, picture.y, picture.action->code});
  }
  // The puts are made on the background in one call, with a separate screen as the result;
  // background itself is still needed below, for its palette in the BASIC lines.
  const front::PutResult result = front::PutBlocks(background, puts);
  if (result.refused) {
    const front::PutRefusal& refused = *result.refused;
    // The index counts from 0 and picks the picture; the message counts from 1, so index 0 is told
    // as "put 1".
    const Wanted& picture = plan.pictures[refused.index];
    throw Error("put " + std::to_string(refused.index + 1) + " (" + picture.file + " at " +
                std::to_string(picture.x) + "," + std::to_string(picture.y) + " with " +
                std::string(picture.action->word) + "): the PC refuses it: " + refused.report +
                "; " + refused.why + "; nothing is written");
  }
  // The PNG is complete in memory before the output is touched, so a failure to encode it writes
  // nothing.
  const std::vector<std::uint8_t> png = front::PutScreenPng(result.screen).value();
  std::vector<fs::path> inputs;
  if (plan.background) inputs.emplace_back(*plan.background);
  for (const Wanted& picture : plan.pictures) inputs.emplace_back(picture.file);
  const image::FileToWrite written{plan.out, png};
  image::WriteOutputFiles(std::span(&written, 1), std::span<const fs::path>(inputs)).value();
  if (plan.basic) {
    // Cleared so that the error reported belongs to this print and not to an earlier call. The
    // flush brings a failed write to light here, while it can still change the exit code; the PNG
    // has been written by then.
    errno = 0;
    out << BasicLines(plan, blocks, background_block, background) << std::flush;
    if (!out) throw Error(front::CannotWriteStandardOutput(errno));
  }
  return 0;
}

}  // namespace

std::string PutAbout() {
  return "Puts pictures on a background as the emulated PC's PUT puts them, in the order "
         "written, and writes the 640x350 screen as a PNG. BACKGROUND is a colour number (0 to "
         "15), a PNG (made into the 16 colours as frompng does, at the top left) or an image "
         "file of a 16-colour block (put at 0,0); --screen N takes the tutorial's own screen "
         "instead. Each PICTURE is an image file of a 16-colour block, with its --at and "
         "--action after it. For a picture with transparent parts, put its mask with and, then "
         "the picture with or at the same place. A put the PC refuses (a block that is not "
         "wholly on the screen, or none) is told in the PC's own report, and nothing is written.";
}

CLI::App* AddPutCommand(CLI::App& app) {
  CLI::App* put = app.add_subcommand(
      "put",
      "put pictures on a background as the emulated PC's PUT does, each with its place and "
      "action, and write the screen as a PNG");
  front::AddHelpFlag(*put);
  for (const PutOption& option : Options()) {
    // An empty value registers a flag, anything else an option whose value is shown in the help by
    // the name in the table.
    CLI::Option* added = option.value.empty() ? put->add_flag(option.name, option.description)
                                              : put->add_option(option.name, option.description);
    if (!option.value.empty()) added->option_text(option.value);
    if (option.whose != Whose::kLine) added->group("After each picture");
  }
  // Reached only when an option of bax's own comes first (bax --help put): the words are
  // read here, not by CLI11.
  put->allow_extras();
  return put;
}

int RunPut(std::span<const std::string> words, const CLI::App& command, std::ostream& out,
           std::ostream& err) {
  const auto refuse = [&](const std::string& problem) {
    err << front::BadCommandLine("bax", problem, "bax put") << "\n";
    return 2;
  };
  PutPlan plan;
  try {
    const PutLine line = ReadWords(words);
    // Help is answered before Plan runs, so it needs neither a background nor an output name.
    if (line.help) {
      errno = 0;
      out << command.help() << std::flush;
      if (!out) throw Error(front::CannotWriteStandardOutput(errno));
      return 0;
    }
    plan = Plan(line);
    return Put(plan, out, err);
  } catch (const BadLine& error) {
    return refuse(error.what());
  } catch (const Error& error) {
    err << "bax: " << error.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    err << "bax: out of memory\n";
    return 1;
  }
}

}  // namespace korvanel::bax
