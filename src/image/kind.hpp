// One kind of BSAVE picture: GET blocks of one screen mode, a dump of one screen's memory (or
// of its rows, or of one bit plane), a palette. Each kind is a reader, which says whether a file
// can be one and reads its pictures and palette, and a writer, which makes one from a picture. The
// kinds that differ only in numbers (bits a pixel, screen, segment, banks) are rows of the table in
// kinds.cpp, read by their family (block_kind, screen_kind, text_kind); a kind whose reading is its
// own has a file under kinds/. Which kind a file is, when more than one can be, is the guess's to
// say (guess.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/bsave_file.hpp"
#include "image/buffers.hpp"
#include "image/picture.hpp"

namespace korvanel::image {

// The CGA's palettes of its four-colour mode, each dark or bright (its intensity bit):
// 0 green, red, brown; 1 cyan, magenta, grey; colour 0 black.
struct CgaPalette {
  int number = 1;
  bool bright = true;  // as the BIOS sets the 320 x 200 mode
};

// The colours a mode shows at power-on (palettes.hpp says which they are).
enum class ModeColours {
  kEga,      // the EGA's 16, also the Tandy's and the text modes'
  kCgaFour,  // the CGA's four-colour palette that CgaPalette chooses
  kCgaTwo,   // black and bright white
  kVga256,   // the 256-colour mode's DAC
};

// The 8 x 14 font a text screen's cells are drawn in and matched against: 256 glyphs of 14
// rows, a byte a row, bit 7 the left pixel. The caller gives it (the PC's own font); the
// image library holds none.
using Font = std::span<const std::uint8_t>;
inline constexpr std::size_t kFontBytes = 256 * 14;

struct ReadOptions {
  // Blocks this many bytes apart, from the start of the data (--stride).
  std::optional<std::size_t> stride;
  // The kind was named on the command line: the file's segment is not held against it.
  bool forced = false;
  CgaPalette cga;
  // Text screens are read only with a font (kFontBytes of it).
  Font font;
  // The buffers info holds a 16-colour block against (the tutorial's); none: no such line.
  std::span<const TutorialBuffer> buffers;
};

// Why a file can or cannot be a kind.
struct Identification {
  bool possible = false;
  std::string why;  // "segment 0xA000 and 64000 bytes: the whole screen"
};

// A stretch of the data that a reading takes as its pictures and their headers.
struct Span {
  std::size_t begin, end;
};

// One picture of a file: a block of a sheet, a screen, the rows of a screen a file holds,
// a page of text.
struct Image {
  Picture picture;
  std::size_t start = 0;     // where its bytes begin in the data
  std::size_t bytes = 0;     // how many it takes by its header (or the screen's size)
  std::size_t short_by = 0;  // how many of those the data lack: drawn as colour 0
  // Where it lies on its screen: a part of a screen at the row it was saved from (a block
  // has no place of its own).
  int left = 0, top = 0;
};

struct Reading {
  std::vector<Image> images;
  Palette palette;                    // the kind's own, before any --palette
  std::vector<std::string> report;    // `bax info`'s lines on the reading, without indent
  std::vector<std::string> warnings;  // what topng and view say on standard error
  std::vector<Span> explained;
  std::size_t missing = 0;  // bytes it needs that the data do not hold
  // Whether it accounts for every byte of the file: nothing unread, nothing lacking.
  bool exact = false;
  // The screen its pictures lie on: the kind's, or the one its rows fill.
  ScreenShape screen;
  // For info --brief, after the pictures' size: "rows 18 to 79", "224 colours".
  std::string brief;
  // Pictures in other forms than the images, for the guess (a text screen's characters and
  // attributes); when empty, the images are read at the kind's bits a pixel.
  std::vector<Picture> cells;
};

// What frompng writes for a kind: the BSAVE data and where they claim to come from.
struct Written {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  std::vector<std::uint8_t> data;
};

// What a kind is, the same for every file.
struct KindFacts {
  std::string_view name;   // what --mode takes: "vga256"
  std::string_view title;  // for --help and info: "256-colour GET blocks (SCREEN 13)"
  ScreenShape screen;      // the screen whose pixels these are: their shape on a 4:3 display
  int bits_per_pixel;      // as the guess reads them
  int colours;             // that a palette has
  bool is_block;           // blocks are put somewhere on their screen; a dump is the whole screen
  ModeColours palette;     // the colours the pictures show with when nothing else is said
  // Pixels packed in their bytes, highest bits first, so that one of twice the bits is two of
  // these side by side (not so in planes, byte pairs or text cells).
  bool packed = false;
  // The display memory a dump of this kind is saved from; 0 for blocks and palettes.
  std::uint16_t segment = 0;
};

class Kind {
 public:
  explicit Kind(const KindFacts& facts) : facts_(facts) {}
  virtual ~Kind() = default;
  Kind(const Kind&) = delete;
  Kind& operator=(const Kind&) = delete;

  std::string_view name() const { return facts_.name; }
  std::string_view title() const { return facts_.title; }
  ScreenShape screen() const { return facts_.screen; }
  int bits_per_pixel() const { return facts_.bits_per_pixel; }
  int colours() const { return facts_.colours; }
  bool is_block() const { return facts_.is_block; }
  bool packed() const { return facts_.packed; }
  std::uint16_t segment() const { return facts_.segment; }
  // The largest picture frompng writes; a dump takes any smaller one at its top left.
  int max_width() const { return facts_.screen.width; }
  int max_height() const { return facts_.screen.height; }
  // The colours the pictures show with when nothing else is said.
  Palette DefaultPalette(const CgaPalette& cga) const;

  // Whether the file can be one, and why or why not: by its segment, offset and length, its
  // headers, and where they must tell, its bytes. Allocates nothing a header claims.
  virtual Identification Identify(const BsaveFile& file, const ReadOptions& options) const = 0;
  // The pictures; call only when Identify says it can be.
  virtual Result<Reading> Read(const BsaveFile& file, const ReadOptions& options) const = 0;
  // info's last lines: how a program uses the file of that name:
  // the DIM line of its array, the lines that load a screen.
  virtual std::vector<std::string> Uses(std::string_view file_name, const BsaveFile& file,
                                        const Reading& reading,
                                        const ReadOptions& options) const = 0;

  // How many data bytes the file frompng makes of a width x height picture holds.
  virtual std::uint64_t WrittenBytes(int width, int height) const = 0;
  // frompng: the BSAVE data for a picture of at most max_width x max_height whose colours
  // are indexes into DefaultPalette; NotMadeFromPictures() when this kind is not made from
  // pictures.
  // Text screens are written only with a font (kFontBytes of it); other kinds need none.
  virtual Result<Written> Write(const Picture& picture, Font font) const = 0;
  // The lines a BASIC program uses the file with (FILE its name, `data_bytes` its length),
  // from its SCREEN statement to its PUT or BLOAD; with a mask (MASK its name), the mask
  // PUT with AND first and the picture with OR over it.
  virtual std::vector<std::string> BasicLines(std::string_view file, std::size_t data_bytes,
                                              std::string_view mask) const = 0;

 protected:
  // "NAME is not made from pictures".
  Error NotMadeFromPictures() const;

 private:
  KindFacts facts_;
};

// Every kind, in the order --help names them.
std::span<const Kind* const> Kinds();
// The kind of that name; nullptr if none.
const Kind* FindKind(std::string_view name);
// "ega16, vga256, ...".
std::string KindNames();

}  // namespace korvanel::image
