#include "bax/cli.hpp"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bax/view.hpp"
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

// Text as lines of at most `width` characters, broken at spaces.
std::string Wrapped(const std::string& text, std::size_t width) {
  std::string out, line;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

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
         Wrapped(
             "Without --mode each file is read as the kind it can be; where several fit, info "
             "says it guessed, and how: " +
                 GuessRule() + ".",
             88) +
         "\n"
         "frompng writes segment 0x9000, offset 0x0000 (a BASIC array at the start of its\n"
         "segment) and exactly the block's bytes; a screen dump from the screen's segment.\n"
         "One BSAVE file holds at most 65535 bytes: a 16-colour picture 640 pixels wide at most\n"
         "204 rows.\n"
         "A file to read is a regular file, or - for standard input; a file to write appears\n"
         "whole or not at all, or goes straight to a device, a FIFO or - (standard output).\n"
         "view shows the picture in a window when there is a display, else in this terminal when\n"
         "standard input and output are one; --window or --terminal choose by hand.\n"
         "Exit codes: 0 done, 1 a file could not be read, converted or written, 2 bad command\n"
         "line or no window or terminal to view in.";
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
  if (!out) {
    const int error = errno;
    throw Error(std::string("standard output: cannot write") +
                (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
  }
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
  if (!r.mode.empty()) {
    choices.kind = FindKind(r.mode);
    if (choices.kind == nullptr)
      throw BadOption("--mode: no kind " + r.mode + "; the kinds are " + KindNames());
  }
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
  command->add_option("--mode", r.mode,
                      "read (or write) the file as this kind, not the one guessed");
  if (colours) {
    command->add_option("--palette", r.palette,
                        "16 palette values 0-63 (rgbRGB), comma-separated, for 16-colour pictures");
    command->add_option("--palette-file", r.palette_file,
                        "colours from a palette file (1536, 768, 96, 48, 32, 17 or 16 bytes, "
                        "BSAVE or raw) over the picture's first");
  }
  if (colours)
    command
        ->add_option("--cga-palette", r.cga_palette,
                     "the CGA's four colours: 0 (green, red, brown) or 1 (cyan, magenta, grey), "
                     "dark, or bright as 0-bright and 1-bright (the default)")
        ->check(CLI::IsMember({"0", "0-bright", "1", "1-bright"}));
  if (stride)
    command->add_option("--stride", r.stride, "blocks this many bytes apart in the array")
        ->check(CLI::Range(1, 65535));
}

// CLI11 answers --help as soon as it meets it, whatever else the line holds; an unknown
// option beside it makes a bad command line all the same. Returns the first such option.
std::string UnknownOptionBesideHelp(const CLI::App& app, int argc, const char* const* argv) {
  const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
  if (std::find_if(words.begin(), words.end(), [](const std::string& word) {
        return word == "--help" || word == "-h";
      }) == words.end())
    return {};
  const CLI::App* command = &app;
  for (const std::string& word : words) {
    if (word == "--") break;
    if (word.size() < 2 || word[0] != '-') {
      if (command == &app)
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
          if (sub->check_name(word)) command = sub;
      continue;
    }
    const std::string name = word.substr(0, word.find('='));
    const auto knows = [&name](const CLI::App* in) {
      return !in->get_options([&name](const CLI::Option* o) {
                  return o->check_name(name);
                }).empty();
    };
    if (!knows(command) && !knows(&app)) return word;
  }
  return {};
}

}  // namespace

int RunBax(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  Commands c;
  CLI::App app{
      "bax: reads, makes and checks BSAVE image files (.BAX): GET blocks and screen "
      "dumps of the EGA, VGA, CGA and Tandy modes",
      "bax"};
  app.footer(Footer());
  app.set_version_flag("-V,--version", std::string("bax ") + KORVANEL_VERSION);
  app.require_subcommand(1);

  CLI::App* info = app.add_subcommand("info",
                                      "The header, the kind and why, the blocks, whether the "
                                      "length matches, which of the tutorial's buffers it fits, "
                                      "and its DIM line");
  info->add_option("FILE", c.info_files, "image files")->required();
  AddReadingOptions(info, c.info_reading, false, true);

  CLI::App* topng = app.add_subcommand(
      "topng",
      "Draw an image file's picture as a PNG, exact pixels: topng IN OUT, or topng "
      "--out-dir DIR FILE... for one PNG a picture of each (DIR/NAME.png, NAME-1.png, ...)");
  topng->add_option("FILES", c.topng_files, "IN and OUT, or with --out-dir the files")->required();
  topng->add_option("--out-dir", c.topng_out_dir,
                    "write every picture of every file into this folder");
  AddReadingOptions(topng, c.topng_reading, true, true);
  topng->add_option("--scale", c.topng.scale, "draw each pixel N times as large")
      ->check(CLI::Range(1, 8));
  topng->add_flag("--aspect", c.topng.aspect,
                  "the shape on a 4:3 screen: rows repeated where the mode's pixels are tall "
                  "(1.37 times in 640x350), columns where they are wide");
  topng->add_flag("--all", c.topng_all, "every block of a sheet: OUT-1.png, OUT-2.png, ...");

  CLI::App* frompng = app.add_subcommand(
      "frompng", "Make an image file from a PNG of at most 640x350 (or the --mode's screen)");
  frompng->add_option("IN", c.frompng_in, "PNG to read")->required();
  frompng->add_option("OUT", c.frompng_out, "image file to write")->required();
  AddReadingOptions(frompng, c.frompng_reading, true, false);
  frompng
      ->add_option("--dither", c.frompng_dither,
                   "none (nearest colour), ordered (8x8), floyd or atkinson")
      ->check(CLI::IsMember({"none", "ordered", "floyd", "atkinson"}));
  frompng->add_option("--background", c.frompng.background, "colour under transparent parts")
      ->check(CLI::Range(0, 255));
  frompng->add_option("--mask", c.frompng_mask,
                      "also write the AND mask: PUT the mask with AND, then the picture with OR");
  frompng->add_option("--fits", c.frompng_fits,
                      "refuse unless it fits this buffer of the tutorial and its place");
  frompng->add_flag("--aspect", c.frompng.aspect,
                    "take a square-pixel picture to the mode's pixel shape first (to 350/480 of "
                    "its height for 640x350)");
  frompng->add_flag("--basic", c.frompng_basic,
                    "print the BASIC lines that load and show the file: SCREEN, DIM, DEF SEG, "
                    "BLOAD, PUT");

  CLI::App* view = app.add_subcommand("view",
                                      "Show an image file's picture on the emulated screen in a "
                                      "window or this terminal, until a key is pressed");
  view->add_option("FILE", c.view_file, "image file")->required();
  CLI::Option* in_window = view->add_flag("--window", c.view_window, "show it in a window");
  view->add_flag("--terminal", c.view_terminal, "show it in this terminal")->excludes(in_window);
  view->add_option("--scale", c.view_scale, "the window's first size: N times 640x480")
      ->check(CLI::Range(1, 8));
  AddReadingOptions(view, c.view_reading, true, true);

  const std::string first = argc > 1 ? argv[1] : "";
  if (!first.empty() && first[0] != '-' && first != "info" && first != "topng" &&
      first != "frompng" && first != "view") {
    err << "bax: no command " << first << "; the commands are info, topng, frompng and view\n";
    return 2;
  }
  if (const std::string unknown = UnknownOptionBesideHelp(app, argc, argv); !unknown.empty()) {
    err << "bax: unknown option " << unknown << " (bax --help for more)\n";
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help, out, err);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help, out, err);
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "bax: " << error.what() << " (bax --help for more)\n";
    return 2;
  }

  try {
    if (info->parsed()) return Info(c, out, err);
    if (topng->parsed()) return ToPng(c, err);
    if (frompng->parsed()) return FromPng(c, out);
    if (view->parsed()) return ViewFile(c, err);
  } catch (const BadOption& error) {
    err << "bax: " << error.what() << " (bax --help for more)\n";
    return 2;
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
