/*
 * Runs the bax command line. RunBax declares the options, which the parser stores in one Commands
 * object, leaves put to RunPut with its own words, answers help and version, then calls Info,
 * ToPng, FromPng or ViewFile. These turn their text options into checked Choices through Choose
 * before they read a picture, and hand finished bytes to WriteOutputFiles, text to Emit or a Shown
 * to View. Errors travel as exceptions up to RunBax, where BadOption becomes exit code 2 and Error
 * exit code 1; Info and the --out-dir loop catch errors file by file, so one bad file does not
 * stop the others.
 */
#include "bax/cli.hpp"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bax/put.hpp"
#include "bax/view.hpp"
#include "front/core/command_line.hpp"
#include "front/core/image_tool.hpp"
#include "front/core/standard_output.hpp"
#include "front/core/tutorial_buffers.hpp"
#include "image/buffers.hpp"
#include "image/convert.hpp"
#include "image/kinds/kinds.hpp"
#include "image/output_file.hpp"
#include "image/palettes.hpp"
#include "image/planes.hpp"
#include "pc/fonts.hpp"

namespace korvanel::bax {

using namespace image;

namespace {

namespace fs = std::filesystem;

// A PNG larger than this is not a picture for a 640 x 350 screen.
constexpr std::size_t kMaxPngBytes = 16 << 20;
// A palette file is at most a BSAVE header and 1536 bytes; a little more is still one.
constexpr std::size_t kMaxPaletteFileBytes = 4096;

// The keys must match the words that --dither accepts in RunBax: FromPng looks the word up with
// at(), and a word accepted there but absent here would throw std::out_of_range, which RunBax does
// not catch.
const std::map<std::string, Dither> kDithers{{"none", Dither::kNone},
                                             {"ordered", Dither::kOrdered},
                                             {"floyd", Dither::kFloyd},
                                             {"atkinson", Dither::kAtkinson}};

// Each value is a palette number and whether it is bright. The default in ReadingChoice must be
// one of these keys, because Choose looks it up for every command, also for info, which has no
// --cga-palette option.
const std::map<std::string, CgaPalette> kCgaPalettes{
    {"0", {0, false}}, {"0-bright", {0, true}}, {"1", {1, false}}, {"1-bright", {1, true}}};

// A bad option value, found after the command line was parsed: exit code 2.
using BadOption = front::BadChoice;

std::string Footer() {
  std::string kinds;
  // Names are padded to a column of 17: ega16 gets 12 spaces. The min keeps the unsigned
  // subtraction from wrapping and leaves one space after a name of 16 letters or more.
  for (const Kind* kind : Kinds())
    kinds += "  " + std::string(kind->name()) +
             std::string(17 - std::min<std::size_t>(16, kind->name().size()), ' ') +
             std::string(kind->title()) + "\n";
  return "Image files are BSAVE files: the byte 0xFD, segment, offset and length (16 bits each),\n"
         "then the saved memory: GET blocks of a screen mode (width, height, then the rows),\n"
         "a dump of a screen or of its rows, one bit plane of a screen, or a palette. The\n"
         "kinds (--mode KIND):\n" +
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

// OUT.png with --all: OUT-1.png, OUT-2.png, ...
fs::path Numbered(const fs::path& out, std::size_t number) {
  fs::path numbered = out;
  // Only the last extension is split off and the folder is kept, so pics/a.b.png with number 2
  // becomes pics/a.b-2.png, and a name without an extension just gets the number at its end.
  numbered.replace_filename(out.stem().string() + "-" + std::to_string(number) +
                            out.extension().string());
  return numbered;
}

// Text on standard output, flushed and checked at once, so that a full disk or a closed
// output is reported (with the reason the failed write gave) rather than taken for success.
void Emit(std::ostream& out, const std::string& text) {
  // A failed stream need not set errno itself, so it is cleared first; otherwise a value left by
  // some earlier call could be printed as the cause.
  errno = 0;
  out << text << std::flush;
  if (!out) throw Error(front::CannotWriteStandardOutput(errno));
}

// The caller must have ruled out a regular file already: whatever matches none of the tests is
// called a socket.
const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  return "a socket";
}

// An error that names its file once.
Error InFile(const std::string& name, const Error& error) {
  // Some errors arrive with the file's name in front and some without. For A.BAX, "A.BAX: cannot
  // open" stays as it is, while "empty file" becomes "A.BAX: empty file".
  const std::string what = error.what();
  return Error(what.starts_with(name + ":") ? what : name + ": " + what);
}

// The options that choose how files are read and coloured.
struct ReadingChoice {
  // These hold the text as typed. An empty string, or a stride of 0, means the option was not
  // given; the range check on --stride starts at 1, so a typed value cannot be mistaken for that.
  std::string mode, palette, palette_file, cga_palette = "1-bright";
  std::size_t stride = 0;
};

// The parser's options are bound by reference to these fields, so the object must stay where it is
// from the first add_option until the command has run. Each command has fields of its own, because
// --mode, --palette and others are declared once per command and must not share storage.
struct Commands {
  bool version = false;
  std::vector<std::string> info_files;
  ReadingChoice info_reading;
  bool info_brief = false;

  std::vector<std::string> topng_files;
  std::string topng_out_dir;
  ReadingChoice topng_reading;
  ToPngOptions topng;
  bool topng_all = false, topng_whole_screen = false, topng_keep_folders = false;

  // An empty mask or fits name means the option was not given; FromPng tests the mask name for
  // emptiness to decide whether a mask is wanted.
  std::string frompng_in, frompng_out, frompng_mask, frompng_fits;
  std::string frompng_dither = "none";
  ReadingChoice frompng_reading;
  FromPngOptions frompng;
  bool frompng_basic = false;

  std::vector<std::string> view_files;
  ReadingChoice view_reading;
  bool view_window = false, view_terminal = false;
  // Stays 0 without --scale, since the option accepts only 1 to 8, and is passed on to View as it
  // is.
  int view_scale = 0;
};

// The command line's reading options, checked: a bad value is a command-line error.
using Choices = front::ImageChoices;

// Turns the typed options into values. An option not given leaves the matching member of Choices
// at its own default, so the later steps can tell a choice from none.
Choices Choose(const ReadingChoice& r) {
  Choices choices;
  if (!r.mode.empty()) choices.kind = FindKind(r.mode);  // checked as the line was read
  if (r.stride > 0) choices.read.stride = r.stride;
  choices.read.cga = kCgaPalettes.at(r.cga_palette);
  try {
    if (!r.palette.empty()) choices.palette = ParsePaletteList(r.palette, 16).value();
  } catch (const Error& error) {
    // A bad list is a mistake on the command line itself, so it ends in exit code 2. A palette
    // file that cannot be read or understood stays an Error below and ends in exit code 1.
    throw BadOption(error.what());
  }
  if (!r.palette_file.empty()) {
    try {
      choices.palette_file =
          ParsePaletteFile(ReadFileBytes(r.palette_file, kMaxPaletteFileBytes).value()).value();
    } catch (const Error& error) {
      // InFile adds the file's name, and the option's name goes before it, so that the message is
      // not taken for one about the picture file.
      throw Error("--palette-file: " + std::string(InFile(r.palette_file, error).what()));
    }
  }
  return choices;
}

// Reads a file and settles its kind in one step, with the kind from --mode if there is one. A
// failure of either half leaves here with the file's name in front.
Guess Read(const std::string& name, const Choices& choices) {
  try {
    return GuessKind(ReadBsaveFile(name).value(), choices.read, choices.kind).value();
  } catch (const Error& error) {
    throw InFile(name, error);
  }
}

// Reports each file in the order given. A file that fails gets a line on err and turns the status
// to 1, and the loop goes on.
int Info(const Commands& c, std::ostream& out, std::ostream& err) {
  const Choices choices = Choose(c.info_reading);
  int status = 0;
  for (const std::string& name : c.info_files) {
    std::string report;
    try {
      const BsaveFile file = ReadBsaveFile(name).value();
      report = c.info_brief ? BriefImageFile(name, file, choices.read, choices.kind).value()
                            : DescribeImageFile(name, file, choices.read, choices.kind).value();
    } catch (const Error& error) {
      err << "bax: " << InFile(name, error).what() << "\n";
      status = 1;
    }
    // Outside the try on purpose: when standard output itself fails, the Error leaves Info and
    // ends the command instead of being blamed on this file. After a failed read the report is
    // empty, so no text is printed.
    Emit(out, report);
  }
  return status;
}

// The PNGs of one file: the first picture, or with `all` every one.
std::vector<FileToWrite> PngsOf(const std::string& name, const Guess& guess, const Choices& choices,
                                const ToPngOptions& base, bool all, bool whole_screen,
                                const std::function<fs::path(std::size_t, std::size_t)>& path) {
  // The count also goes to the path function, which can then leave the number out of the name of a
  // lone picture. All PNGs are made in memory before the caller writes any, so a failure at the
  // third picture leaves no first and second on disk.
  const std::size_t count = all ? guess.reading.images.size() : 1;
  std::vector<FileToWrite> outputs;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      outputs.push_back(
          {path(i, count), front::PictureAsPng(guess, i, choices, base, whole_screen).value()});
    } catch (const Error& error) {
      throw InFile(name, error);
    }
  }
  return outputs;
}

// The stream decides where warnings end up: topng passes err, while view passes a string stream
// and hands the text to View. Warnings do not change the exit status.
void Warn(std::ostream& err, const std::string& name, const Guess& guess) {
  for (const std::string& line : guess.reading.warnings)
    err << "bax: warning: " << name << ": " << line << "\n";
}

// The picture of a screen saved a plane a file, from the files of its planes: each file's
// plane by its name (NAME.BP0 to NAME.BP3), or by its place among them when the names do
// not say.
struct Joined {
  // JoinPlaneFiles fills both members; the picture may be lower than the screen when the files
  // hold only some of its rows.
  Picture picture;
  ScreenShape screen;
};

// The planes' files read; Error when one cannot be read.
std::vector<Guess> ReadPlanes(const std::vector<std::string>& names, const Choices& choices) {
  // Counted before any file is opened. The guesses come back in the order of the names, and the
  // functions below rely on that: guesses[i] belongs to names[i].
  if (names.size() > 4)
    throw BadOption("a picture has four planes, and " + std::to_string(names.size()) +
                    " files were given to join");
  std::vector<Guess> guesses;
  for (const std::string& name : names) guesses.push_back(Read(name, choices));
  return guesses;
}

// The name of a file of them that is no plane, or nothing.
std::optional<std::string> NotAPlane(const std::vector<std::string>& names,
                                     const std::vector<Guess>& guesses) {
  // Kinds are compared by address, so Ega16PlaneKind() must return the same object at each call,
  // the one that a guess points to.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (guesses[i].kind != &Ega16PlaneKind())
      return names[i] + ": read as " + std::string(guesses[i].kind->name()) +
             ", not as one plane of a screen: give one file, or the files of one picture's "
             "planes (NAME.BP0 to NAME.BP3) to join";
  return std::nullopt;
}

Joined JoinPlaneFiles(const std::vector<std::string>& names, const std::vector<Guess>& guesses,
                      std::ostream& err) {
  // Tested before any warning is printed, so a set that is refused gives its one error and no
  // warnings about files that will not be drawn.
  if (const auto not_plane = NotAPlane(names, guesses)) throw Error(*not_plane);
  for (std::size_t i = 0; i < names.size(); ++i) Warn(err, names[i], guesses[i]);
  std::vector<int> planes;
  // Only the file's own name is asked, not its folders. A negative number means that the name
  // tells no plane.
  for (const std::string& name : names)
    planes.push_back(PlaneOfName(fs::path(name).filename().string()));
  // Sorting brings a negative number to the front and equal numbers side by side. It works on a
  // copy, because planes must keep the order of the files.
  std::vector<int> sorted = planes;
  std::sort(sorted.begin(), sorted.end());
  // One unclear or repeated number makes all the names count for nothing: planes 2 and -1, or 1
  // and 1, become 0 and 1 by place. Keeping the good numbers and filling in the others could give
  // two files the same plane.
  if (sorted.front() < 0 || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    for (std::size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<int>(i);
  std::vector<PlaneRows> rows;
  Joined joined;
  joined.screen = kEgaScreen;
  for (std::size_t i = 0; i < guesses.size(); ++i) {
    const Image& image = guesses[i].reading.images.front();
    // Holds a pointer into guesses, so those pictures must live until JoinPlanes has run. Each
    // file passes its own top, since the parts need not start at the same row.
    rows.push_back({planes[i], image.top, &image.picture});
    // The tallest screen among the files is taken, with kEgaScreen as the least; at equal height
    // the earlier one stays.
    if (guesses[i].reading.screen.height > joined.screen.height)
      joined.screen = guesses[i].reading.screen;
  }
  joined.picture = JoinPlanes(rows);
  return joined;
}

// The joined planes' PNG.
std::vector<std::uint8_t> PlanesPng(const Joined& joined, const Choices& choices,
                                    const ToPngOptions& base, bool whole_screen) {
  // The options are copied because the palette and screen belong to this picture alone, while base
  // is used again for the other files of an --out-dir run.
  ToPngOptions options = base;
  options.palette = front::ChosenColours(Ega16Kind(), EgaDefaultColours(), choices).value();
  options.screen = joined.screen;
  if (!whole_screen) return PngFromPicture(joined.picture, options).value();
  // The canvas is made at least as high as the picture, so that a picture with more rows than the
  // screen is still copied in full. The copy starts at the top left corner.
  Picture screen(joined.screen.width, std::max(joined.screen.height, joined.picture.height));
  for (int y = 0; y < joined.picture.height; ++y)
    for (int x = 0; x < joined.picture.width; ++x) screen.at(x, y) = joined.picture.at(x, y);
  return PngFromPicture(screen, options).value();
}

bool EndsInPng(const fs::path& path) {
  // The extension is lowered first, so OUT.PNG and OUT.Png count too. The unsigned char matters:
  // tolower is undefined for negative values, which a plain char above 127 can have.
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png";
}

// A PNG written over a file whose name ends in another extension would most likely replace
// a file of another kind (topng A.BAX B.BAX, --out-dir forgotten): refused. A new file of
// such a name, or one with no extension at all, is written, with a warning. (An output that
// is an input is refused as such when it is written.)
void CheckPngName(const fs::path& out, const std::vector<std::string>& inputs, std::ostream& err) {
  if (out == "-" || EndsInPng(out)) return;
  // stat follows symbolic links, so a link to a regular file is judged as that file. If stat
  // fails, the name is treated as that of a new file.
  struct stat target {};
  const bool exists = ::stat(out.c_str(), &target) == 0;
  // A device or a FIFO is written into, not replaced, so the ending of its name does not matter.
  if (exists && !S_ISREG(target.st_mode)) return;
  for (const std::string& in : inputs)
    if (OutputReplacesInput(out, in)) return;
  // For example, an existing B.BAX is refused here, while a new B.BAX or an existing file named
  // PICTURE only gets the warning below.
  if (exists && !out.extension().empty())
    throw BadOption(out.string() +
                    " does not end in .png, and topng would replace it with a "
                    "PNG (to draw several files, give --out-dir DIR before them)");
  err << "bax: warning: " << out.string() << ": a PNG written under a name that does not end "
      << "in .png\n";
}

// The folder each input's PNGs go to under --out-dir: DIR, or with --keep-folders DIR and
// the input's folder below the one all inputs share.
std::vector<fs::path> OutputFolders(const Commands& c) {
  const fs::path dir = c.topng_out_dir;
  std::vector<fs::path> folders(c.topng_files.size(), dir);
  if (!c.topng_keep_folders) return folders;
  std::vector<fs::path> parents;
  // The paths are compared as text once made absolute and normal, so ./a/X.BAX and b/../a/Y.BAX
  // have the same parent. Symbolic links are not followed.
  for (const std::string& in : c.topng_files)
    parents.push_back(fs::absolute(fs::path(in)).lexically_normal().parent_path());
  fs::path common = parents.front();
  // Shortens common to what it shares with each parent, one whole path component at a time: /w/ab
  // and /w/ac share /w, not /w/a.
  for (const fs::path& parent : parents) {
    fs::path shared;
    auto a = common.begin(), b = parent.begin();
    for (; a != common.end() && b != parent.end() && *a == *b; ++a, ++b) shared /= *a;
    common = shared;
  }
  // With inputs /w/x/A.BAX and /w/y/A.BAX the common folder is /w, and the PNGs go to DIR/x and
  // DIR/y. An input right in the common folder gives DIR/., which claim in ToPng later reduces by
  // normalizing.
  for (std::size_t i = 0; i < parents.size(); ++i)
    folders[i] = dir / parents[i].lexically_relative(common);
  return folders;
}

// Draws to a single OUT, or to its numbered names with --all. The tests on the options and on OUT
// come before the first read, so a wrong command line is refused without touching the inputs.
int ToPngOne(const Commands& c, const Choices& choices, std::ostream& err) {
  if (c.topng_keep_folders) throw BadOption("--keep-folders keeps folders under --out-dir");
  if (c.topng_files.size() < 2)
    throw BadOption(
        "topng takes IN and OUT, the files of one picture's planes and OUT, or "
        "--out-dir DIR and the files to draw");
  // All words but the last are inputs; one is drawn by itself, several are joined as planes of one
  // picture.
  const std::vector<std::string> ins(c.topng_files.begin(), c.topng_files.end() - 1);
  const fs::path out = c.topng_files.back();
  CheckPngName(out, ins, err);
  if (ins.size() > 1) {
    if (c.topng_all) throw BadOption("--all draws the blocks of one file, not joined planes");
    const Joined joined = JoinPlaneFiles(ins, ReadPlanes(ins, choices), err);
    // The PNG is complete in memory before WriteOutputFiles is called, so a failed join or
    // conversion leaves an existing OUT untouched.
    const FileToWrite png{out, PlanesPng(joined, choices, c.topng, c.topng_whole_screen)};
    const std::vector<fs::path> inputs(ins.begin(), ins.end());
    WriteOutputFiles({&png, 1}, inputs).value();
    return 0;
  }
  const std::string& in = ins.front();
  // The number would be put into the name itself, so that - would become a file called --1.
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
  // i counts from 0 and the names from 1. With --all the number is added even when the file holds
  // a single picture, so OUT.png itself is not written then.
  WriteOutputFiles(
      PngsOf(in, guess, choices, c.topng, c.topng_all, c.topng_whole_screen,
             [&](std::size_t i, std::size_t) { return c.topng_all ? Numbered(out, i + 1) : out; }),
      {in})
      .value();
  return 0;
}

int ToPng(const Commands& c, std::ostream& err) {
  // Checked before the folder is made, so a bad palette leaves nothing behind.
  const Choices choices = Choose(c.topng_reading);
  if (c.topng_out_dir.empty()) return ToPngOne(c, choices, err);
  // Each file's PNGs are named from its own name, its extension kept (NAME.BAX.png), so no
  // two files of one folder write the same; files of one name from two folders would,
  // unless --keep-folders keeps them apart: refused before anything is read. The planes of
  // one picture given together (NAME.BP0 to NAME.BP3) make one PNG, NAME.BP.png.
  const std::vector<fs::path> folders = OutputFolders(c);
  // One unit of drawing. The inputs are places in c.topng_files: for A.BP0, B.BAX, A.BP1 in one
  // folder there are two tasks, with the inputs 0 and 2, and 1. Folder and name come from the
  // first file of a task.
  struct Task {
    std::vector<std::size_t> inputs;  // one file, or the planes of one picture
    fs::path folder;
    std::string name;  // of the PNG, without .png
  };
  std::vector<Task> tasks;
  std::map<std::pair<fs::path, std::string>, std::size_t> planes_of;
  for (std::size_t i = 0; i < c.topng_files.size(); ++i) {
    const fs::path in = c.topng_files[i];
    const std::string name = in.filename().string();
    const bool plane = PlaneOfName(name) >= 0;
    // The folder is part of the key, so that A.BP0 and A.BP1 from different folders are not taken
    // for one picture. It is made absolute and normal so that ./A.BP0 and A.BP1 do meet.
    const auto key = std::pair{fs::absolute(in).lexically_normal().parent_path(), PlanesName(name)};
    if (plane)
      if (const auto found = planes_of.find(key); found != planes_of.end()) {
        tasks[found->second].inputs.push_back(i);
        continue;
      }
    // The size now is the index that the push_back below will give the task, so this must come
    // first.
    if (plane) planes_of[key] = tasks.size();
    tasks.push_back({{i}, folders[i], name});
  }
  // A set of planes read as planes is joined; otherwise each of its files is drawn alone.
  auto planes_joined = [&](const Task& task) { return task.inputs.size() > 1; };
  // Each PNG's name, by what writes it (an input by its place on the line, the planes of one
  // picture by their task's after them) and the input it is named after.
  std::map<fs::path, std::pair<std::size_t, std::string>> claimed;
  auto claim = [&](const fs::path& png, std::size_t writer, const std::string& in) {
    // emplace leaves an earlier claim in place and hands it back. A second claim by the same
    // writer is fine, which draw needs when it claims its final names again; another writer on the
    // same path is a clash. Paths are normalized so that DIR/./A.png and DIR/A.png count as one.
    const auto [where, fresh] = claimed.emplace(png.lexically_normal(), std::pair{writer, in});
    if (!fresh && where->second.first != writer)
      throw BadOption("--out-dir: " + where->second.second + " and " + in + " would both write " +
                      png.string() +
                      (c.topng_keep_folders ? "" : " (--keep-folders keeps their folders apart)"));
  };
  // Rehearses the names before anything is read. Whether a set of planes will really be joined is
  // not known yet, so both the joined name and the name of each file alone are claimed.
  for (std::size_t t = 0; t < tasks.size(); ++t)
    for (const std::size_t i : tasks[t].inputs) {
      const std::string& in = c.topng_files[i];
      claim(tasks[t].folder / (fs::path(in).filename().string() + ".png"), i, in);
      // Task t takes the writer number t after all inputs, so it cannot equal an input's: with
      // three files, task 1 is writer 4. Each input of the task repeats the same claim, which does
      // no harm.
      if (planes_joined(tasks[t]))
        claim(tasks[t].folder / (PlanesName(tasks[t].name) + ".png"), c.topng_files.size() + t, in);
    }
  std::error_code made;
  fs::create_directories(c.topng_out_dir, made);
  // An error is forgiven when the folder is there all the same.
  if (made && !fs::is_directory(c.topng_out_dir))
    throw Error(c.topng_out_dir + ": cannot make the folder: " + made.message());
  int status = 0;
  // Each file's pictures appear together or, where one cannot be written, none of them.
  auto draw = [&](std::size_t i, const fs::path& folder) {
    const std::string& in = c.topng_files[i];
    try {
      const Guess guess = Read(in, choices);
      Warn(err, in, guess);
      const std::string name = fs::path(in).filename().string();
      // Here every picture is drawn whether --all was given or not.
      std::vector<FileToWrite> pngs =
          PngsOf(in, guess, choices, c.topng, true, c.topng_whole_screen,
                 [&](std::size_t picture, std::size_t count) {
                   return folder / front::PictureFileName(name, picture, count);
                 });
      // The number of pictures is known only now, so the numbered names are claimed here, before
      // writing. A sheet A.BAX makes A.BAX-1.png, which an input named A.BAX-1 would make too.
      for (const FileToWrite& png : pngs) claim(png.path, i, in);
      fs::create_directories(folder);
      // The input's own name goes along, so that an output which would replace it can be refused.
      WriteOutputFiles(pngs, {in}).value();
    } catch (const BadOption& error) {
      err << "bax: " << error.what() << "\n";
      // Unlike the same clash found in the rehearsal, this one gives exit code 1 and the loop goes
      // on, since other files may already have been written.
      status = 1;
    } catch (const Error& error) {
      err << "bax: " << InFile(in, error).what() << "\n";
      status = 1;
    } catch (const fs::filesystem_error& error) {
      err << "bax: " << error.path1().string()
          << ": cannot make the folder: " << error.code().message() << "\n";
      status = 1;
    }
  };
  for (const Task& task : tasks) {
    std::vector<std::string> names;
    for (const std::size_t i : task.inputs) names.push_back(c.topng_files[i]);
    // The planes of one picture, if every one of them reads as a plane.
    std::vector<Guess> planes;
    // A task with one input leaves planes empty and so takes the path of files drawn alone.
    if (planes_joined(task)) {
      try {
        planes = ReadPlanes(names, choices);
      } catch (const Error&) {
        planes.clear();  // each file says why alone
      }
    }
    // An unreadable plane, or one file of another kind, breaks up the set. draw then reads each
    // file again, prints what is wrong with the bad ones and still draws the good ones under their
    // own names.
    if (planes.empty() || NotAPlane(names, planes)) {
      for (const std::size_t i : task.inputs) draw(i, task.folder);
      continue;
    }
    try {
      // Uses the guesses already made, so the files are not read a second time.
      const Joined joined = JoinPlaneFiles(names, planes, err);
      const FileToWrite png{task.folder / (PlanesName(task.name) + ".png"),
                            PlanesPng(joined, choices, c.topng, c.topng_whole_screen)};
      fs::create_directories(task.folder);
      const std::vector<fs::path> inputs(names.begin(), names.end());
      // All planes of the picture are passed as inputs, not just the first, so the output is
      // compared with each of them.
      WriteOutputFiles({&png, 1}, inputs).value();
    } catch (const Error& error) {
      err << "bax: " << error.what() << "\n";
      status = 1;
    } catch (const fs::filesystem_error& error) {
      err << "bax: " << error.path1().string()
          << ": cannot make the folder: " << error.code().message() << "\n";
      status = 1;
    }
  }
  return status;
}

int FromPng(Commands& c, std::ostream& out) {
  // The file's bytes and the BASIC lines would be mixed in one stream.
  if (c.frompng_basic && c.frompng_out == "-")
    throw BadOption("--basic prints its lines to standard output, where OUT - writes the file");
  front::FromPngChoices choices;
  choices.reading = Choose(c.frompng_reading);
  choices.dither = kDithers.at(c.frompng_dither);
  choices.background = c.frompng.background;
  choices.mask = !c.frompng_mask.empty();
  choices.aspect = c.frompng.aspect;
  choices.fits = c.frompng_fits;
  // A plan can fail in two ways. The flag marks a bad combination of options, reported as a
  // command-line error; other failures are left to value() below and end in exit code 1.
  bool bad_choice = false;
  image::Result<front::FromPngPlan> planned = front::PlanFromPng(choices, &bad_choice);
  if (!planned && bad_choice) throw BadOption(planned.error().what());
  const front::FromPngPlan plan = std::move(planned).value();
  std::vector<std::uint8_t> png;
  try {
    // The plan is made first, so wrong options are reported without reading the PNG, and the size
    // limit stops an oversized file before it is decoded.
    png = ReadFileBytes(c.frompng_in, kMaxPngBytes).value();
  } catch (const Error& error) {
    throw InFile(c.frompng_in, error);
  }
  const front::MadeFile made = front::MakeImageFile(c.frompng_in, png, plan).value();
  std::vector<FileToWrite> outputs;
  // The mask and the picture go into one WriteOutputFiles call instead of two, so they are handled
  // as one set.
  if (made.mask) outputs.push_back({c.frompng_mask, *made.mask});
  outputs.push_back({c.frompng_out, made.file});
  WriteOutputFiles(outputs, {c.frompng_in}).value();
  // Printed after the files are written, so the lines do not appear for a file that failed. They
  // carry bare file names, without the folders of this machine. If the printing fails, the exit
  // code is 1 although the files exist.
  if (c.frompng_basic) {
    std::string lines;
    for (const std::string& line :
         front::UsingLines(made, fs::path(c.frompng_out).filename().string(),
                           fs::path(c.frompng_mask).filename().string()))
      lines += line + "\n";
    Emit(out, lines);
  }
  return 0;
}

// Collects all that View needs in one Shown, either from a set of planes joined in memory or from
// a single file. Only the single file fills shown.file.
int ViewFile(const Commands& c, std::ostream& err) {
  const Choices choices = Choose(c.view_reading);
  const std::string& name = c.view_files.front();
  Shown shown;
  if (c.view_files.size() > 1) {
    // The planes of one picture, shown as the 16-colour screen they make.
    std::ostringstream warnings;
    Joined joined = JoinPlaneFiles(c.view_files, ReadPlanes(c.view_files, choices), warnings);
    shown.kind = &Ega16PlaneKind();
    // The colours are chosen as for Ega16Kind, although the kind shown is the plane kind: a single
    // plane has two colours, the joined picture sixteen.
    shown.palette = front::ChosenColours(Ega16Kind(), EgaDefaultColours(), choices).value();
    shown.reading.screen = joined.screen;
    shown.reading.images.push_back({std::move(joined.picture), 0, 0, 0, 0, 0});
    // The warnings travel with the picture instead of going to err here, so View decides when they
    // are seen.
    shown.warnings = warnings.str();
  } else {
    Guess guess;
    try {
      shown.file = ReadBsaveFile(name).value();
      guess = GuessKind(shown.file, choices.read, choices.kind).value();
    } catch (const Error& error) {
      throw InFile(name, error);
    }
    shown.kind = guess.kind;
    shown.palette = front::ChosenColours(*guess.kind, guess.reading.palette, choices).value();
    std::ostringstream warnings;
    Warn(warnings, name, guess);
    shown.warnings = warnings.str();
    // Moved last: the palette and the warnings above are still read from guess.reading.
    shown.reading = std::move(guess.reading);
  }
  ViewOptions options;
  // RunBax has already refused both flags together, so their order here does not matter; with
  // neither, the choice is left to kAuto.
  options.frontend = c.view_window     ? front::Frontend::kWindow
                     : c.view_terminal ? front::Frontend::kTerminal
                                       : front::Frontend::kAuto;
  options.scale = c.view_scale;
  View(name, shown, options, err);
  return 0;
}

// --mode, --palette, --palette-file, --cga-palette and --stride on a command; `mode` says
// what --mode does there.
void AddReadingOptions(CLI::App* command, ReadingChoice& r, bool colours, bool stride,
                       const std::string& mode) {
  // The words allowed for --mode come from Kinds(), the list that the help prints too, so a kind
  // added there needs no change here. Choose looks the word up later and relies on this check.
  std::vector<std::string> names;
  for (const Kind* kind : Kinds()) names.emplace_back(kind->name());
  command->add_option("--mode", r.mode, mode)->option_text("KIND")->check(front::OneOf(names));
  // info passes false, as it draws nothing. The texts of the two palette options are read only in
  // Choose, which reports a bad list or file.
  if (colours) {
    command
        ->add_option("--palette", r.palette,
                     "16 palette values 0-63 (rgbRGB), comma-separated, for 16-colour pictures")
        ->option_text("LIST")
        ->check(front::AnyName("16 palette values 0-63, comma-separated"));
    command
        ->add_option("--palette-file", r.palette_file,
                     "colours from a palette file over the picture's first: 16 to 256 colours "
                     "as words or bytes, or 16 EGA palette values; BSAVE or raw")
        ->option_text("FILE")
        ->check(front::AnyName("a file"));
    command
        ->add_option("--cga-palette", r.cga_palette,
                     "the CGA's four colours: 0 (green, red, brown) or 1 (cyan, magenta, grey), "
                     "dark, or bright as 0-bright and 1-bright (the default)")
        ->option_text("P")
        ->check(front::OneOf({"0", "0-bright", "1", "1-bright"}));
  }
  // frompng passes false because it writes one block and has no array of blocks to step through.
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
  // The filter that is true for all makes CLI11 list every declared command, not just the parsed
  // ones; the loop then returns the first that was parsed. refuse relies on this even after a
  // failed parse.
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
    if (command->parsed()) return command;
  return nullptr;
}

}  // namespace

int RunBax(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  Commands c;
  CLI::App app{"", "bax"};
  front::PrepareCommandLine(app);
  // The help and version options are kept as pointers because they are looked at only after the
  // parse; they do not interrupt it.
  CLI::Option* help = front::AddHelpFlag(app);
  CLI::Option* version = front::AddVersionFlag(app);
  // Each usage text is used twice, in the overall help and in the command's own. Its further lines
  // are indented to stand under the text that follows "usage: ", so both places must put those
  // seven characters, or as many spaces, in front.
  const std::string info_usage = "bax info FILE... [--brief | -1] [--mode KIND] [--stride BYTES]";
  const std::string topng_usage =
      "bax topng IN.BAX OUT.png [--mode KIND] [--palette LIST | --palette-file FILE]\n"
      "                                [--cga-palette 0|1|0-bright|1-bright] [--scale N]\n"
      "                                [--aspect] [--all] [--whole-screen] [--stride BYTES]\n"
      "       bax topng NAME.BP0 NAME.BP1 ... OUT.png [the same options]\n"
      "       bax topng --out-dir DIR [--keep-folders] FILE... [the same options]";
  const std::string frompng_usage =
      "bax frompng IN.png OUT.BAX [--mode KIND] [--dither none|ordered|floyd|atkinson]\n"
      "                                  [--background N] [--mask MASK.BAX] [--fits NAME]\n"
      "                                  [--palette LIST | --palette-file FILE]\n"
      "                                  [--cga-palette 0|1|0-bright|1-bright] [--aspect]\n"
      "                                  [--basic]";
  const std::string view_usage =
      "bax view FILE... [--window | --terminal] [--scale N] [--mode KIND] [--stride BYTES]\n"
      "                        [--palette LIST | --palette-file FILE]\n"
      "                        [--cga-palette 0|1|0-bright|1-bright]";
  front::SetHelp(app, {"usage: " + info_usage + "\n       " + topng_usage + "\n       " +
                           frompng_usage + "\n       " + view_usage +
                           "\n"
                           "       bax put BACKGROUND PICTURE --at X,Y [--action ACTION]... "
                           "OUT.png [--basic]\n"
                           "       bax put --screen N PICTURE --at X,Y [--action ACTION]... "
                           "OUT.png [--basic]\n"
                           "       bax COMMAND --help\n"
                           "       bax -h | --help | -V | --version\n",
                       "bax: reads, makes and checks BSAVE image files (.BAX): GET blocks, "
                       "screens and parts of screens, bit planes and palettes of the EGA, VGA, "
                       "CGA and Tandy modes.",
                       {},
                       Footer()});
  const std::string read_as = "read the file as this kind, not the one guessed";

  CLI::App* info = app.add_subcommand("info",
                                      "the header, the kind and why, the pictures and where "
                                      "they lie, whether the length matches, which of the "
                                      "tutorial's buffers a 16-colour block fits, and its DIM "
                                      "line");
  CLI::Option* info_help = front::AddHelpFlag(*info);
  // The file names are not marked as required. Their absence is tested after the parse, so that
  // bax info --help is answered without a FILE.
  info->add_option("FILE", c.info_files, "image files");
  info->add_flag("-1,--brief", c.info_brief,
                 "one line a file: its name, kind, size, how many blocks, whether guessed");
  AddReadingOptions(info, c.info_reading, false, true, read_as);
  front::SetHelp(*info, CommandHelp("usage: " + info_usage, "Says what is in each image file: " +
                                                                info->get_description() + "."));

  CLI::App* topng = app.add_subcommand(
      "topng",
      "draw an image file's picture as a PNG, exact pixels: topng IN OUT, the files of one "
      "picture's planes joined, or topng --out-dir DIR FILE... for one PNG a picture of each");
  CLI::Option* topng_help = front::AddHelpFlag(*topng);
  topng->add_option("FILES", c.topng_files,
                    "IN and OUT, the planes' files and OUT, or with --out-dir the files");
  topng
      ->add_option("--out-dir", c.topng_out_dir,
                   "write every picture of every file into this folder, made if missing: "
                   "DIR/NAME.BAX.png, or NAME.BAX-1.png, NAME.BAX-2.png, ... for a sheet")
      ->option_text("DIR")
      ->check(front::AnyName("a folder"));
  topng->add_flag("--keep-folders", c.topng_keep_folders,
                  "with --out-dir, each PNG in the folder of its file below the one the files "
                  "share, so that files of one name in two folders do not clash");
  AddReadingOptions(topng, c.topng_reading, true, true, read_as);
  topng->add_option("--scale", c.topng.scale, "draw each pixel N times as large")
      ->option_text("N")
      ->check(front::WholeNumber(1, 8));
  topng->add_flag("--aspect", c.topng.aspect,
                  "the shape on a 4:3 screen: rows repeated where the mode's pixels are tall "
                  "(1.37 times in 640x350), columns where they are wide");
  topng->add_flag("--all", c.topng_all, "every block of a sheet: OUT-1.png, OUT-2.png, ...");
  topng->add_flag("--whole-screen", c.topng_whole_screen,
                  "a part of a screen on the whole screen at its place, the rest colour 0 "
                  "(without it, the rows the file holds)");
  front::SetHelp(*topng, CommandHelp("usage: " + topng_usage,
                                     "Draws an image file's picture as a PNG, exact pixels: "
                                     "the first picture (--all: every block of a sheet); the "
                                     "picture the files of its planes make together; or with "
                                     "--out-dir every picture of every file, each named after "
                                     "its file with the extension kept, the planes of one "
                                     "picture given together as one (NAME.BP.png)."));

  CLI::App* frompng = app.add_subcommand(
      "frompng", "make an image file from a PNG of at most 640x350 (or the --mode's screen)");
  CLI::Option* frompng_help = front::AddHelpFlag(*frompng);
  frompng->add_option("IN", c.frompng_in, "PNG to read");
  frompng->add_option("OUT", c.frompng_out, "image file to write");
  AddReadingOptions(frompng, c.frompng_reading, true, false,
                    "the kind of file to write: ega16, the tutorial's 16-colour blocks, unless "
                    "another is named");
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
  // The name is not looked up here; it goes with the other choices to PlanFromPng.
  frompng
      ->add_option("--fits", c.frompng_fits,
                   "refuse unless it fits this buffer of the tutorial and its place")
      ->option_text("NAME")
      ->check(front::AnyName("a buffer of the tutorial's: " + front::TutorialBufferNames()));
  frompng->add_flag("--aspect", c.frompng.aspect,
                    "take a square-pixel picture to the mode's pixel shape first (to 350/480 of "
                    "its height for 640x350)");
  frompng->add_flag("--basic", c.frompng_basic,
                    "print the BASIC lines that load and show the file: SCREEN, DIM, DEF SEG, "
                    "BLOAD, PUT (with --mask the mask's too, and its PUT with AND before the "
                    "picture's with OR)");
  front::SetHelp(*frompng, CommandHelp("usage: " + frompng_usage,
                                       "Makes an image file from a PNG of at most 640x350 (or "
                                       "the --mode's screen)."));

  CLI::App* view = app.add_subcommand("view",
                                      "show an image file's picture on the emulated screen in a "
                                      "window or this terminal, until a key is pressed");
  CLI::Option* view_help = front::AddHelpFlag(*view);
  view->add_option("FILE", c.view_files, "image file, or the files of one picture's planes");
  // Gives back the two option objects instead of filling fields of Commands, so their counts are
  // copied over after the parse.
  const front::ScreenFlags screen = front::AddScreenFlags(*view, "it");
  view->add_option("--scale", c.view_scale, "the window's first size: N times 640x480")
      ->option_text("N")
      ->check(front::WholeNumber(1, 8));
  AddReadingOptions(view, c.view_reading, true, true, read_as);
  front::SetHelp(*view,
                 CommandHelp("usage: " + view_usage,
                             "Shows an image file's picture as its program shows it, " +
                                 std::string(front::kWhereShown) +
                                 ", until a key is pressed: a part of a screen at its place, "
                                 "the files of one picture's planes joined."));

  // put is declared like the others so that it has its help and is recognized by the parser, but
  // its words are read by RunPut.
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
  // Tested before the parse so that a mistyped command gets a message listing the right ones. A
  // first word with a dash is left to the parser, since options may stand there.
  if (!first.empty() && first[0] != '-' && first != "info" && first != "topng" &&
      first != "frompng" && first != "view" && first != "put")
    return refuse("no command " + first + "; the commands are info, topng, frompng, view and put");
  // put reads its own words: each picture's options follow it.
  const auto put_words = [&](int from) {
    return std::vector<std::string>(argv + from, argv + argc);
  };
  // Must come before the parse, which would take put's repeated options apart without regard to
  // the picture they follow. The words begin after "bax put", at index 2.
  if (first == "put") return RunPut(put_words(2), *put, out, err);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return refuse(front::Explain(error, app));
  }

  // Help and the version answer a command line that is otherwise sound.
  std::string answer;
  // Help and version given to bax itself win over the help of a command, which the loop below
  // consults only while the answer is still empty.
  if (const CLI::Option* asked = front::FirstGiven(app, {help, version}))
    answer = asked == help ? app.help() : "bax " + std::string(KORVANEL_VERSION) + "\n";
  // put is not in this list, because RunPut gets its words, --help included.
  for (const auto& [command, command_help] : {std::pair{info, info_help},
                                              {topng, topng_help},
                                              {frompng, frompng_help},
                                              {view, view_help}})
    if (answer.empty() && command->parsed() && command_help->count() > 0) answer = command->help();
  if (!answer.empty()) {
    // This stands outside the try that surrounds the commands, so it turns a failed write into
    // exit code 1 by itself.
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
  // Reached when put was not the first word, as when something with a dash stands before it. Its
  // words then start after the place where put is found.
  if (put->parsed())
    for (int i = 1; i < argc; ++i)
      if (std::string_view(argv[i]) == "put") return RunPut(put_words(i + 1), *put, out, err);
  if (info->parsed() && c.info_files.empty()) return refuse("info takes one or more image files");
  if (frompng->parsed() && (c.frompng_in.empty() || c.frompng_out.empty()))
    return refuse("frompng takes IN.png and OUT.BAX");
  if (view->parsed() && c.view_files.empty()) return refuse("view takes an image file");
  // Each flag is valid alone, so the clash shows only after the parse.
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
    // Goes through refuse, so the user gets the same form of message as for a line the parser
    // rejects, with the command's name.
    return refuse(error.what());
  } catch (const NoDisplay& error) {
    // Exit code 2 too, but without the command-line message: the options were right, there is just
    // nowhere to show the picture.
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
