#include "bax/cli.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bax/buffers.hpp"
#include "bax/convert.hpp"
#include "bax/view.hpp"

namespace korvanel::bax {

namespace {

namespace fs = std::filesystem;

// A PNG larger than this is not a picture for a 640 x 350 screen.
constexpr std::size_t kMaxPngBytes = 16 << 20;

const std::map<std::string, Dither> kDithers{{"none", Dither::kNone},
                                             {"ordered", Dither::kOrdered},
                                             {"floyd", Dither::kFloyd},
                                             {"atkinson", Dither::kAtkinson}};

constexpr const char* kFooter =
    "Image files are BSAVE files: the byte 0xFD, segment, offset and length (16 bits each),\n"
    "then the saved array, which holds GET blocks: width, height, then each row as four\n"
    "plane rows. frompng writes segment 0x9000, offset 0x0000 (a BASIC array at the start\n"
    "of its segment) and exactly the block's bytes.\n"
    "A file to read is a regular file, or - for standard input; a file to write appears\n"
    "whole or not at all, or goes straight to a device, a FIFO or - (standard output).\n"
    "view shows the block in a window when there is a display, else in this terminal when\n"
    "standard input and output are one; --window or --terminal choose by hand.\n"
    "Exit codes: 0 done, 1 a file could not be read, converted or written, 2 bad command line\n"
    "or no window or terminal to view in.";

std::string BufferNames() {
  std::string names;
  for (const TutorialBuffer& buffer : TutorialBuffers())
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

struct Commands {
  std::vector<std::string> info_files;

  std::string topng_in, topng_out, topng_palette;
  ToPngOptions topng;
  bool topng_all = false;

  std::string frompng_in, frompng_out, frompng_palette, frompng_mask, frompng_fits;
  std::string frompng_dither = "none";
  FromPngOptions frompng;

  std::string view_file;
  bool view_window = false, view_terminal = false;
};

int Info(const Commands& c, std::ostream& out, std::ostream& err) {
  int status = 0;
  for (const std::string& name : c.info_files) {
    try {
      out << DescribeImageFile(name, ReadBsaveFile(name));
    } catch (const Error& error) {
      const std::string what = error.what();
      err << "bax: " << (what.starts_with(name + ":") ? what : name + ": " + what) << "\n";
      status = 1;
    }
  }
  return status;
}

int ToPng(Commands& c, std::ostream& err) {
  if (c.topng_all && c.topng_out == "-")
    throw Error("--all writes a file for each block: give OUT as a file name, not -");
  if (!c.topng_palette.empty()) c.topng.palette = ParsePaletteValues(c.topng_palette);
  const BsaveFile file = ReadBsaveFile(c.topng_in);
  std::vector<BlockPicture> pictures;
  try {
    pictures = PicturesOf(file);
  } catch (const Error& error) {
    throw Error(c.topng_in + ": " + error.what());
  }
  if (!c.topng_all) pictures.resize(1);
  err << ShortBlockWarning(c.topng_in, pictures.front().place);
  std::vector<OutputFile> outputs;
  for (std::size_t i = 0; i < pictures.size(); ++i)
    outputs.push_back({c.topng_all ? Numbered(c.topng_out, i + 1) : fs::path(c.topng_out),
                       PngFromPicture(pictures[i].picture, c.topng)});
  WriteOutputFiles(outputs, {c.topng_in});
  return 0;
}

int FromPng(Commands& c) {
  if (!c.frompng_palette.empty()) c.frompng.palette = ParsePaletteValues(c.frompng_palette);
  c.frompng.dither = kDithers.at(c.frompng_dither);
  c.frompng.mask = !c.frompng_mask.empty();
  const TutorialBuffer* fits = nullptr;
  if (!c.frompng_fits.empty()) {
    fits = FindTutorialBuffer(c.frompng_fits);
    if (fits == nullptr)
      throw Error("--fits: no buffer " + c.frompng_fits + "; the buffers are " + BufferNames());
  }
  Converted converted;
  try {
    converted = PictureFromPng(ReadFileBytes(c.frompng_in, kMaxPngBytes), c.frompng);
  } catch (const Error& error) {
    const std::string what = error.what();
    throw Error(what.starts_with(c.frompng_in + ":") ? what : c.frompng_in + ": " + what);
  }
  const std::vector<std::uint8_t> picture_file = ImageFileBytes(converted.picture);
  if (fits != nullptr) {
    const std::size_t block_bytes = picture_file.size() - kBsaveHeaderBytes;
    const Fit fit = FitInBuffer(*fits, block_bytes, block_bytes, converted.picture.width,
                                converted.picture.height);
    if (fit.level != FitLevel::kFits)
      throw Error(c.frompng_in + ": does not fit " + std::string(fits->name) + ": " + fit.reason);
  }
  std::vector<OutputFile> outputs;
  if (converted.mask) outputs.push_back({c.frompng_mask, ImageFileBytes(*converted.mask)});
  outputs.push_back({c.frompng_out, picture_file});
  WriteOutputFiles(outputs, {c.frompng_in});
  return 0;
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
  CLI::App app{"bax: reads, makes and checks BSAVE image files (.BAX) of the 16-colour EGA modes",
               "bax"};
  app.footer(kFooter);
  app.require_subcommand(1);

  CLI::App* info = app.add_subcommand("info",
                                      "The header, the blocks, whether the length matches, which "
                                      "of the tutorial's buffers it fits, and its DIM line");
  info->add_option("FILE", c.info_files, "image files")->required();

  CLI::App* topng =
      app.add_subcommand("topng", "Draw an image file's block as a PNG, exact pixels");
  topng->add_option("IN", c.topng_in, "image file")->required();
  topng->add_option("OUT", c.topng_out, "PNG to write")->required();
  topng->add_option("--palette", c.topng_palette,
                    "16 palette values 0-63 (rgbRGB), comma-separated");
  topng->add_option("--scale", c.topng.scale, "draw each pixel N times as large")
      ->check(CLI::Range(1, 8));
  topng->add_flag("--aspect", c.topng.aspect, "the shape on a 4:3 screen: rows 1.37 times as tall");
  topng->add_flag("--all", c.topng_all,
                  "every block, one after another in the file: OUT-1.png, OUT-2.png, ...");

  CLI::App* frompng =
      app.add_subcommand("frompng", "Make an image file from a PNG of at most 640x350");
  frompng->add_option("IN", c.frompng_in, "PNG to read")->required();
  frompng->add_option("OUT", c.frompng_out, "image file to write")->required();
  frompng
      ->add_option("--dither", c.frompng_dither,
                   "none (nearest colour), ordered (8x8), floyd or atkinson")
      ->check(CLI::IsMember({"none", "ordered", "floyd", "atkinson"}));
  frompng->add_option("--background", c.frompng.background, "colour under transparent parts")
      ->check(CLI::Range(0, 15));
  frompng->add_option("--mask", c.frompng_mask,
                      "also write the AND mask: PUT the mask with AND, then the picture with OR");
  frompng->add_option("--fits", c.frompng_fits,
                      "refuse unless it fits this buffer of the tutorial and its place");
  frompng->add_option("--palette", c.frompng_palette,
                      "16 palette values 0-63 (rgbRGB), comma-separated");

  CLI::App* view = app.add_subcommand("view",
                                      "Show an image file's block on the emulated screen in a "
                                      "window or this terminal, until a key is pressed");
  view->add_option("FILE", c.view_file, "image file")->required();
  CLI::Option* in_window = view->add_flag("--window", c.view_window, "show it in a window");
  view->add_flag("--terminal", c.view_terminal, "show it in this terminal")->excludes(in_window);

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
  } catch (const CLI::ParseError& error) {
    err << "bax: " << error.what() << " (bax --help for more)\n";
    return 2;
  }

  try {
    if (info->parsed()) return Info(c, out, err);
    if (topng->parsed()) return ToPng(c, err);
    if (frompng->parsed()) return FromPng(c);
    if (view->parsed()) {
      View(c.view_file,
           c.view_window     ? front::Frontend::kWindow
           : c.view_terminal ? front::Frontend::kTerminal
                             : front::Frontend::kAuto,
           err);
      return 0;
    }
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
