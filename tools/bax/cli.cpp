#include "bax/cli.hpp"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bax/put.hpp"
#include "bax/view.hpp"
#include "front/core/command_line.hpp"
#include "front/core/standard_output.hpp"
#include "front/core/tutorial_buffers.hpp"
#include "image/buffers.hpp"
#include "image/convert.hpp"
#include "image/palettes.hpp"
#include "pc/fonts.hpp"

namespace korvanel::bax {

using namespace image;

namespace {

namespace fs = std::filesystem;

// A PNG larger than this is not a picture for a 640 x 350 screen.
constexpr std::size_t kMaxPngBytes = 16 << 20;
// A palette file is at most a BSAVE header and 1536 bytes; a little more is still one.
constexpr std::size_t kMaxPaletteFileBytes = 4096;

const std::map<std::string, Dither> kDithers{{"none", Dither::kNone},
                                             {"ordered", Dither::kOrdered},
                                             {"floyd", Dither::kFloyd},
                                             {"atkinson", Dither::kAtkinson}};

const std::map<std::string, CgaPalette> kCgaPalettes{
    {"0", {0, false}}, {"0-bright", {0, true}}, {"1", {1, false}}, {"1-bright", {1, true}}};

// A bad option value, found after the command line was parsed: exit code 2.
class BadOption : public Error {
 public:
  using Error::Error;
};

std::string Footer() {
  std::string kinds;
  for (const Kind* kind : Kinds())
    kinds += "  " + std::string(kind->name()) +
             std::string(17 - std::min<std::size_t>(16, kind->name().size()), ' ') +
             std::string(kind->title()) + "\n";
  return "Image files are BSAVE files: the byte 0xFD, segment, offset and length (16 bits each),\n"
         "then the saved memory: GET blocks of a screen mode (width, height, then the rows),\n"
         "a dump of a screen, or a palette. The kinds (--mode KIND):\n" +
         kinds +
         front::Wrapped(
             "Without --mode each file is read as the kind it can be; where several fit, info "
             "says it guessed, and how: " +
             GuessRule() + ".") +
         "\n" +
         front::Wrapped(
             "frompng writes segment 0x9000, offset 0x0000 (a BASIC array at the start of its "
             "segment) and exactly the block's bytes; a screen dump from the screen's segment. "
             "One BSAVE file holds at most 65535 bytes: a 16-colour picture 640 pixels wide at "
             "most 204 rows.") +
         "\n" +
         front::Wrapped(
             "A file to read is a regular file, or - for standard input; a file to write "
             "appears whole or not at all, or goes straight to a device, a FIFO or - (standard "
             "output).") +
         "\n" +
         front::Wrapped("view shows the picture " + std::string(front::kWhereShown) +
                        "; --window or --terminal choose by hand.") +
         "\n" +
         front::Wrapped(
             "Exit codes: 0 done, 1 a file could not be read, converted or written (standard "
             "output too), or the PC refused a put, 2 bad command line or no window or terminal "
             "to view in.");
}

std::string BufferNames() {
  std::string names;
  for (const TutorialBuffer& buffer : front::TutorialBuffers())
    names += (names.empty() ? "" : ", ") + std::string(buffer.name) + " (" +
             std::string(buffer.file) + ")";
  return names;
}

// OUT.png with --all: OUT-1.png, OUT-2.png, ...
fs::path Numbered(const fs::path& out, std::size_t number) {
  fs::path numbered = out;
  numbered.replace_filename(out.stem().string() + "-" + std::to_string(number) +
                            out.extension().string());
  return numbered;
}

// Text on standard output, flushed and checked at once, so that a full disk or a closed
// output is reported (with the reason the failed write gave) rather than taken for success.
void Emit(std::ostream& out, const std::string& text) {
  errno = 0;
  out << text << std::flush;
  if (!out) throw Error(front::CannotWriteStandardOutput(errno));
}

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  return "a socket";
}

// An error that names its file once.
Error InFile(const std::string& name, const Error& error) {
  const std::string what = error.what();
  return Error(what.starts_with(name + ":") ? what : name + ": " + what);
}

// The options that choose how files are read and coloured.
struct ReadingChoice {
  std::string mode, palette, palette_file, cga_palette = "1-bright";
  std::size_t stride = 0;
};

struct Commands {
  bool version = false;
  std::vector<std::string> info_files;
  ReadingChoice info_reading;

  std::vector<std::string> topng_files;
  std::string topng_out_dir;
  ReadingChoice topng_reading;
  ToPngOptions topng;
  bool topng_all = false;

  std::string frompng_in, frompng_out, frompng_mask, frompng_fits;
  std::string frompng_dither = "none";
  ReadingChoice frompng_reading;
  FromPngOptions frompng;
  bool frompng_basic = false;

  std::string view_file;
  ReadingChoice view_reading;
  bool view_window = false, view_terminal = false;
  int view_scale = 0;
};

// The command line's reading options, checked: a bad value is a command-line error.
struct Choices {
  const Kind* kind = nullptr;
  ReadOptions read;
  std::optional<std::vector<std::uint8_t>> palette;  // 16 values 0-63
  std::optional<Palette> palette_file;
};

Choices Choose(const ReadingChoice& r) {
  Choices choices;
  if (!r.mode.empty()) choices.kind = FindKind(r.mode);  // checked as the line was read
  if (r.stride > 0) choices.read.stride = r.stride;
  choices.read.cga = kCgaPalettes.at(r.cga_palette);
  choices.read.font = pc::kFont8x14;
  choices.read.buffers = front::TutorialBuffers();
  try {
    if (!r.palette.empty()) choices.palette = ParsePaletteList(r.palette, 16);
  } catch (const Error& error) {
    throw BadOption(error.what());
  }
  if (!r.palette_file.empty()) {
    try {
      choices.palette_file = ParsePaletteFile(ReadFileBytes(r.palette_file, kMaxPaletteFileBytes));
    } catch (const Error& error) {
      throw Error("--palette-file: " + std::string(InFile(r.palette_file, error).what()));
    }
  }
  return choices;
}

// The kind's palette with the command line's colours over its first ones.
Palette Colours(const Kind& kind, const Palette& own, const Choices& choices) {
  Palette palette = own;
  if (choices.palette) {
    if (kind.colours() != 16)
      throw Error("--palette sets 16 colours; a " + std::string(kind.name()) + " picture has " +
                  std::to_string(kind.colours()) +
                  (kind.name().starts_with("cga") ? " (--cga-palette chooses them)"
                                                  : " (--palette-file sets them)"));
    palette = PaletteFrom(*choices.palette);
  }
  if (choices.palette_file)
    for (std::size_t i = 0; i < choices.palette_file->size() && i < palette.size(); ++i)
      palette[i] = (*choices.palette_file)[i];
  return palette;
}

Guess Read(const std::string& name, const Choices& choices) {
  try {
    return GuessKind(ReadBsaveFile(name), choices.read, choices.kind);
  } catch (const Error& error) {
    throw InFile(name, error);
  }
}

int Info(const Commands& c, std::ostream& out, std::ostream& err) {
  const Choices choices = Choose(c.info_reading);
  int status = 0;
  for (const std::string& name : c.info_files) {
    std::string report;
    try {
      report = DescribeImageFile(name, ReadBsaveFile(name), choices.read, choices.kind);
    } catch (const Error& error) {
      err << "bax: " << InFile(name, error).what() << "\n";
      status = 1;
    }
    Emit(out, report);
  }
  return status;
}

// The PNGs of one file: the first picture, or with `all` every one.
std::vector<FileToWrite> PngsOf(const std::string& name, const Guess& guess, const Choices& choices,
                                const ToPngOptions& base, bool all,
                                const std::function<fs::path(std::size_t, std::size_t)>& path) {
  ToPngOptions options = base;
  options.palette = Colours(*guess.kind, guess.reading.palette, choices);
  options.screen = guess.kind->screen();
  const std::size_t count = all ? guess.reading.images.size() : 1;
  std::vector<FileToWrite> outputs;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      outputs.push_back({path(i, count), PngFromPicture(guess.reading.images[i].picture, options)});
    } catch (const Error& error) {
      throw InFile(name, error);
    }
  }
  return outputs;
}

void Warn(std::ostream& err, const std::string& name, const Guess& guess) {
  for (const std::string& line : guess.reading.warnings)
    err << "bax: warning: " << name << ": " << line << "\n";
}

int ToPng(const Commands& c, std::ostream& err) {
  const Choices choices = Choose(c.topng_reading);
  if (c.topng_out_dir.empty()) {
    if (c.topng_files.size() != 2)
      throw BadOption("topng takes IN and OUT, or --out-dir DIR and the files to draw");
    const std::string& in = c.topng_files[0];
    const fs::path out = c.topng_files[1];
    if (c.topng_all && out == "-")
      throw Error("--all writes a file for each block: give OUT as a file name, not -");
    // The numbered names of a device, a FIFO or a folder would be new files beside it.
    struct stat target {};
    if (c.topng_all && ::stat(out.c_str(), &target) == 0 && !S_ISREG(target.st_mode))
      throw Error(out.string() + ": is " + KindOfFile(target.st_mode) +
                  ", not a file: --all writes a file for each block, OUT-1.png, OUT-2.png, ..." +
                  (S_ISDIR(target.st_mode) ? " (--out-dir DIR writes into a folder)" : ""));
    const Guess guess = Read(in, choices);
    Warn(err, in, guess);
    WriteOutputFiles(PngsOf(in, guess, choices, c.topng, c.topng_all,
                            [&](std::size_t i, std::size_t) {
                              return c.topng_all ? Numbered(out, i + 1) : out;
                            }),
                     {in});
    return 0;
  }
  // Each file's PNGs are named from its own name, so two files of one name would write the
  // same PNGs: refused before anything is read.
  const fs::path dir = c.topng_out_dir;
  std::map<std::string, std::string> names;
  for (const std::string& in : c.topng_files) {
    const std::string name = fs::path(in).filename().string();
    const auto [where, fresh] = names.emplace(name, in);
    if (!fresh)
      throw BadOption("--out-dir: " + where->second + " and " + in + " would both write " +
                      (dir / (name + ".png")).string());
  }
  int status = 0;
  for (const std::string& in : c.topng_files) {
    try {
      const Guess guess = Read(in, choices);
      Warn(err, in, guess);
      const std::string name = fs::path(in).filename().string();
      // A file's pictures appear together or, where one cannot be written, none of them.
      WriteOutputFiles(PngsOf(in, guess, choices, c.topng, true,
                              [&](std::size_t i, std::size_t count) {
                                return dir / (count == 1
                                                  ? name + ".png"
                                                  : name + "-" + std::to_string(i + 1) + ".png");
                              }),
                       {in});
    } catch (const Error& error) {
      err << "bax: " << InFile(in, error).what() << "\n";
      status = 1;
    }
  }
  return status;
}

int FromPng(Commands& c, std::ostream& out) {
  const Choices choices = Choose(c.frompng_reading);
  const Kind& kind = choices.kind != nullptr ? *choices.kind : TutorialKind();
  if (!kind.Write(Picture(1, 1), pc::kFont8x14))
    throw BadOption("--mode " + std::string(kind.name()) + ": frompng makes pictures, and " +
                    std::string(kind.title()) + " is none");
  FromPngOptions options = c.frompng;
  options.kind = &kind;
  options.cga = choices.read.cga;
  options.palette = Colours(kind, kind.DefaultPalette(choices.read.cga), choices);
  options.dither = kDithers.at(c.frompng_dither);
  options.mask = !c.frompng_mask.empty();
  if (c.frompng_basic && c.frompng_out == "-")
    throw BadOption("--basic prints its lines to standard output, where OUT - writes the file");
  if (options.mask && !kind.is_block())
    throw BadOption("--mask: a mask is PUT with AND before a block, and " +
                    std::string(kind.name()) + " is a screen dump");
  if (options.background >= kind.colours())
    throw BadOption("--background: " + std::to_string(options.background) + " is no colour of " +
                    std::string(kind.name()) + ", whose colours are 0-" +
                    std::to_string(kind.colours() - 1));
  const TutorialBuffer* fits = nullptr;
  if (!c.frompng_fits.empty()) {
    if (&kind != &TutorialKind())
      throw BadOption("--fits: the tutorial's buffers hold " + std::string(TutorialKind().name()) +
                      " blocks, not " + std::string(kind.name()));
    fits = front::FindTutorialBuffer(c.frompng_fits);
    if (fits == nullptr)
      throw BadOption("--fits: no buffer " + c.frompng_fits + "; the buffers are " + BufferNames());
  }
  Converted converted;
  try {
    converted = PictureFromPng(ReadFileBytes(c.frompng_in, kMaxPngBytes), options);
  } catch (const Error& error) {
    throw InFile(c.frompng_in, error);
  }
  const std::vector<std::uint8_t> picture_file =
      ImageFileBytes(converted.picture, kind, pc::kFont8x14);
  if (fits != nullptr) {
    const std::size_t block_bytes = picture_file.size() - kBsaveHeaderBytes;
    const Fit fit = FitInBuffer(*fits, block_bytes, block_bytes, converted.picture.width,
                                converted.picture.height);
    if (fit.level != FitLevel::kFits)
      throw Error(c.frompng_in + ": does not fit " + std::string(fits->name) + ": " + fit.reason);
  }
  std::vector<FileToWrite> outputs;
  if (converted.mask)
    outputs.push_back({c.frompng_mask, ImageFileBytes(*converted.mask, kind, pc::kFont8x14)});
  outputs.push_back({c.frompng_out, picture_file});
  WriteOutputFiles(outputs, {c.frompng_in});
  if (c.frompng_basic) {
    std::string lines;
    for (const std::string& line : kind.BasicLines(fs::path(c.frompng_out).filename().string(),
                                                   picture_file.size() - kBsaveHeaderBytes))
      lines += line + "\n";
    Emit(out, lines);
  }
  return 0;
}

int ViewFile(const Commands& c, std::ostream& err) {
  const Choices choices = Choose(c.view_reading);
  Shown shown;
  Guess guess;
  try {
    shown.file = ReadBsaveFile(c.view_file);
    guess = GuessKind(shown.file, choices.read, choices.kind);
  } catch (const Error& error) {
    throw InFile(c.view_file, error);
  }
  shown.kind = guess.kind;
  shown.palette = Colours(*guess.kind, guess.reading.palette, choices);
  shown.reading = std::move(guess.reading);
  ViewOptions options;
  options.frontend = c.view_window     ? front::Frontend::kWindow
                     : c.view_terminal ? front::Frontend::kTerminal
                                       : front::Frontend::kAuto;
  options.scale = c.view_scale;
  View(c.view_file, shown, options, err);
  return 0;
}

// --mode, --palette, --palette-file, --cga-palette and --stride on a command.
void AddReadingOptions(CLI::App* command, ReadingChoice& r, bool colours, bool stride) {
  std::vector<std::string> names;
  for (const Kind* kind : Kinds()) names.emplace_back(kind->name());
  command
      ->add_option("--mode", r.mode, "read (or write) the file as this kind, not the one guessed")
      ->option_text("KIND")
      ->check(front::OneOf(names));
  if (colours) {
    command
        ->add_option("--palette", r.palette,
                     "16 palette values 0-63 (rgbRGB), comma-separated, for 16-colour pictures")
        ->option_text("LIST")
        ->check(front::AnyName("16 palette values 0-63, comma-separated"));
    command
        ->add_option("--palette-file", r.palette_file,
                     "colours from a palette file (1536, 768, 96, 48, 32, 17 or 16 bytes, BSAVE "
                     "or raw) over the picture's first")
        ->option_text("FILE")
        ->check(front::AnyName("a file"));
    command
        ->add_option("--cga-palette", r.cga_palette,
                     "the CGA's four colours: 0 (green, red, brown) or 1 (cyan, magenta, grey), "
                     "dark, or bright as 0-bright and 1-bright (the default)")
        ->option_text("P")
        ->check(front::OneOf({"0", "0-bright", "1", "1-bright"}));
  }
  if (stride)
    command->add_option("--stride", r.stride, "blocks this many bytes apart in the array")
        ->option_text("BYTES")
        ->check(front::WholeNumber(1, 65535));
}

// The help of a command: its usage line, what it does, its options; the rest is bax's own.
front::HelpText CommandHelp(std::string usage, std::string about) {
  return {std::move(usage),
          std::move(about),
          {},
          "bax --help tells the kinds of image file, how a kind is guessed and the exit codes."};
}

// The command given, if any.
CLI::App* GivenCommand(CLI::App& app) {
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
    if (command->parsed()) return command;
  return nullptr;
}

}  // namespace

int RunBax(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  Commands c;
  CLI::App app{"", "bax"};
  front::PrepareCommandLine(app);
  CLI::Option* help = front::AddHelpFlag(app);
  CLI::Option* version = front::AddVersionFlag(app);
  front::SetHelp(
      app,
      {"usage: bax info FILE... [--mode KIND] [--stride BYTES]\n"
       "       bax topng IN.BAX OUT.png [--mode KIND] [--palette LIST | --palette-file FILE]\n"
       "                                [--cga-palette 0|1|0-bright|1-bright] [--scale N]\n"
       "                                [--aspect] [--all] [--stride BYTES]\n"
       "       bax topng --out-dir DIR FILE... [the same options]\n"
       "       bax frompng IN.png OUT.BAX [--mode KIND] [--dither none|ordered|floyd|atkinson]\n"
       "                                  [--background N] [--mask MASK.BAX] [--fits NAME]\n"
       "                                  [--palette LIST | --palette-file FILE] [--aspect]\n"
       "                                  [--basic]\n"
       "       bax view FILE [--window | --terminal] [--scale N] [--mode KIND] [the palette "
       "options]\n"
       "       bax put BACKGROUND PICTURE --at X,Y [--action ACTION]... OUT.png [--basic]\n"
       "       bax put --screen N PICTURE --at X,Y [--action ACTION]... OUT.png [--basic]\n"
       "       bax COMMAND --help\n"
       "       bax -h | --help | -V | --version\n",
       "bax: reads, makes and checks BSAVE image files (.BAX): GET blocks and screen dumps "
       "of the EGA, VGA, CGA and Tandy modes.",
       {},
       Footer()});

  CLI::App* info = app.add_subcommand("info",
                                      "the header, the kind and why, the blocks, whether the "
                                      "length matches, which of the tutorial's buffers it fits, "
                                      "and its DIM line");
  CLI::Option* info_help = front::AddHelpFlag(*info);
  info->add_option("FILE", c.info_files, "image files");
  AddReadingOptions(info, c.info_reading, false, true);
  front::SetHelp(*info,
                 CommandHelp("usage: bax info FILE... [--mode KIND] [--stride BYTES]",
                             "Says what is in each image file: " + info->get_description() + "."));

  CLI::App* topng = app.add_subcommand(
      "topng",
      "draw an image file's picture as a PNG, exact pixels: topng IN OUT, or topng "
      "--out-dir DIR FILE... for one PNG a picture of each (DIR/NAME.png, NAME-1.png, ...)");
  CLI::Option* topng_help = front::AddHelpFlag(*topng);
  topng->add_option("FILES", c.topng_files, "IN and OUT, or with --out-dir the files");
  topng
      ->add_option("--out-dir", c.topng_out_dir,
                   "write every picture of every file into this folder")
      ->option_text("DIR")
      ->check(front::AnyName("a folder"));
  AddReadingOptions(topng, c.topng_reading, true, true);
  topng->add_option("--scale", c.topng.scale, "draw each pixel N times as large")
      ->option_text("N")
      ->check(front::WholeNumber(1, 8));
  topng->add_flag("--aspect", c.topng.aspect,
                  "the shape on a 4:3 screen: rows repeated where the mode's pixels are tall "
                  "(1.37 times in 640x350), columns where they are wide");
  topng->add_flag("--all", c.topng_all, "every block of a sheet: OUT-1.png, OUT-2.png, ...");
  front::SetHelp(*topng, CommandHelp("usage: bax topng IN.BAX OUT.png [options]\n"
                                     "       bax topng --out-dir DIR FILE... [options]",
                                     "Draws an image file's picture as a PNG, exact pixels: "
                                     "the first picture (--all: every block of a sheet), or "
                                     "with --out-dir every picture of every file (DIR/NAME.png, "
                                     "NAME-1.png, ...)."));

  CLI::App* frompng = app.add_subcommand(
      "frompng", "make an image file from a PNG of at most 640x350 (or the --mode's screen)");
  CLI::Option* frompng_help = front::AddHelpFlag(*frompng);
  frompng->add_option("IN", c.frompng_in, "PNG to read");
  frompng->add_option("OUT", c.frompng_out, "image file to write");
  AddReadingOptions(frompng, c.frompng_reading, true, false);
  frompng
      ->add_option("--dither", c.frompng_dither,
                   "none (nearest colour), ordered (8x8), floyd or atkinson")
      ->option_text("D")
      ->check(front::OneOf({"none", "ordered", "floyd", "atkinson"}));
  frompng->add_option("--background", c.frompng.background, "colour under transparent parts")
      ->option_text("N")
      ->check(front::WholeNumber(0, 255));
  frompng
      ->add_option("--mask", c.frompng_mask,
                   "also write the AND mask: PUT the mask with AND, then the picture with OR")
      ->option_text("MASK.BAX")
      ->check(front::AnyName("a file"));
  frompng
      ->add_option("--fits", c.frompng_fits,
                   "refuse unless it fits this buffer of the tutorial and its place")
      ->option_text("NAME")
      ->check(front::AnyName("a buffer of the tutorial's: " + BufferNames()));
  frompng->add_flag("--aspect", c.frompng.aspect,
                    "take a square-pixel picture to the mode's pixel shape first (to 350/480 of "
                    "its height for 640x350)");
  frompng->add_flag("--basic", c.frompng_basic,
                    "print the BASIC lines that load and show the file: SCREEN, DIM, DEF SEG, "
                    "BLOAD, PUT");
  front::SetHelp(*frompng, CommandHelp("usage: bax frompng IN.png OUT.BAX [options]",
                                       "Makes an image file from a PNG of at most 640x350 (or "
                                       "the --mode's screen)."));

  CLI::App* view = app.add_subcommand("view",
                                      "show an image file's picture on the emulated screen in a "
                                      "window or this terminal, until a key is pressed");
  CLI::Option* view_help = front::AddHelpFlag(*view);
  view->add_option("FILE", c.view_file, "image file");
  const front::ScreenFlags screen = front::AddScreenFlags(*view, "it");
  view->add_option("--scale", c.view_scale, "the window's first size: N times 640x480")
      ->option_text("N")
      ->check(front::WholeNumber(1, 8));
  AddReadingOptions(view, c.view_reading, true, true);
  front::SetHelp(*view,
                 CommandHelp("usage: bax view FILE [--window | --terminal] [options]",
                             "Shows an image file's picture as its program shows it, " +
                                 std::string(front::kWhereShown) + ", until a key is pressed."));

  CLI::App* put = AddPutCommand(app);
  front::SetHelp(*put, CommandHelp(std::string(kPutUsage), PutAbout()));

  // The help for a bad command line: of the command given, else bax's own.
  const auto refuse = [&](const std::string& problem) {
    const CLI::App* command = GivenCommand(app);
    err << front::BadCommandLine("bax", problem,
                                 command == nullptr ? "bax" : "bax " + command->get_name())
        << "\n";
    return 2;
  };
  const std::string first = argc > 1 ? argv[1] : "";
  if (!first.empty() && first[0] != '-' && first != "info" && first != "topng" &&
      first != "frompng" && first != "view" && first != "put")
    return refuse("no command " + first + "; the commands are info, topng, frompng, view and put");
  // put reads its own words: each picture's options follow it.
  const auto put_words = [&](int from) {
    return std::vector<std::string>(argv + from, argv + argc);
  };
  if (first == "put") return RunPut(put_words(2), *put, out, err);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return refuse(front::Explain(error, app));
  }

  // Help and the version answer a command line that is otherwise sound.
  std::string answer;
  if (const CLI::Option* asked = front::FirstGiven(app, {help, version}))
    answer = asked == help ? app.help() : "bax " + std::string(KORVANEL_VERSION) + "\n";
  for (const auto& [command, command_help] : {std::pair{info, info_help},
                                              {topng, topng_help},
                                              {frompng, frompng_help},
                                              {view, view_help}})
    if (answer.empty() && command->parsed() && command_help->count() > 0) answer = command->help();
  if (!answer.empty()) {
    try {
      Emit(out, answer);
    } catch (const Error& error) {
      err << "bax: " << error.what() << "\n";
      return 1;
    }
    return 0;
  }
  if (GivenCommand(app) == nullptr)
    return refuse("give a command: info, topng, frompng, view or put");
  if (put->parsed())
    for (int i = 1; i < argc; ++i)
      if (std::string_view(argv[i]) == "put") return RunPut(put_words(i + 1), *put, out, err);
  if (info->parsed() && c.info_files.empty()) return refuse("info takes one or more image files");
  if (frompng->parsed() && (c.frompng_in.empty() || c.frompng_out.empty()))
    return refuse("frompng takes IN.png and OUT.BAX");
  if (view->parsed() && c.view_file.empty()) return refuse("view takes an image file");
  if (screen.window->count() > 0 && screen.terminal->count() > 0)
    return refuse(front::NotTogether("--window", "--terminal"));
  c.view_window = screen.window->count() > 0;
  c.view_terminal = screen.terminal->count() > 0;

  try {
    if (info->parsed()) return Info(c, out, err);
    if (topng->parsed()) return ToPng(c, err);
    if (frompng->parsed()) return FromPng(c, out);
    if (view->parsed()) return ViewFile(c, err);
  } catch (const BadOption& error) {
    return refuse(error.what());
  } catch (const NoDisplay& error) {
    err << "bax: " << error.what() << "\n";
    return 2;
  } catch (const Error& error) {
    err << "bax: " << error.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    err << "bax: out of memory\n";
    return 1;
  }
  return 2;
}

}  // namespace korvanel::bax
