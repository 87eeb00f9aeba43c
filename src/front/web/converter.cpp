/*
 * Turns a named file's bytes and the page's option words into a PageAnswer: JSON text plus the
 * bytes of the files offered for download. ReadForPage parses a BSAVE file, settles its kind and
 * draws its pictures as PNGs; MakeForPage goes the other way, from PNG to image file and optional
 * mask. Both check the option words first through ChoicesOf and Lookup, and the first failed step
 * ends the work with RefusedForPage's answer. The functions here keep no state between calls, and
 * JsonObject builds the answers by appending.
 */
#include "front/web/converter.hpp"

#include <algorithm>

#include "image/bsave_file.hpp"
#include "image/file_names.hpp"
#include "image/number_text.hpp"
#include "pc/fonts.hpp"

namespace korvanel::front {

namespace {

using image::Error;

const std::pair<std::string_view, image::CgaPalette> kCgaPalettes[] = {
    {"0", {0, false}}, {"0-bright", {0, true}}, {"1", {1, false}}, {"1-bright", {1, true}}};
const std::pair<std::string_view, image::Dither> kDithers[] = {
    {"none", image::Dither::kNone},
    {"ordered", image::Dither::kOrdered},
    {"floyd", image::Dither::kFloyd},
    {"atkinson", image::Dither::kAtkinson}};

// The match is exact, case included, and an empty word is no default: it is refused, since neither
// table has an empty name. The option only labels the error, so "2" for the palette gives
// "--cga-palette: no such choice 2".
template <typename T, std::size_t N>
image::Result<T> Lookup(const std::pair<std::string_view, T> (&table)[N], std::string_view word,
                        std::string_view option) {
  for (const auto& [name, value] : table)
    if (name == word) return value;
  return Error(std::string(option) + ": no such choice " + std::string(word));
}

image::Result<ImageChoices> ChoicesOf(std::string_view mode, std::string_view cga) {
  ImageChoices choices;
  if (!mode.empty()) {
    // FindKind's null means an unknown name. It must be refused here, because later steps would
    // take a null kind as a request to guess.
    choices.kind = image::FindKind(mode);
    if (choices.kind == nullptr) return Error("--mode: no kind " + std::string(mode));
  }
  const image::Result<image::CgaPalette> palette = Lookup(kCgaPalettes, cga, "--cga-palette");
  if (!palette) return palette.error();
  choices.read.cga = *palette;
  return choices;
}

// "[a,b]".
std::string Pair(int a, int b) {
  std::string pair = "[";
  pair += std::to_string(a);
  pair += ',';
  pair += std::to_string(b);
  pair += ']';
  return pair;
}

// The name's last part without its extension, as a BASIC file name's stem is taken.
std::string_view Stem(std::string_view name) {
  // Both slashes part folders, whatever system the name came from: "art/CAT.png" gives "CAT".
  return image::StemOf(image::FileNameOf(name, "/\\"));
}

}  // namespace

PageAnswer RefusedForPage(std::string_view name, std::string_view error) {
  return {JsonObject().Text("name", name).Text("error", error).Done(), {}};
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view value) {
  return Raw(key, JsonString(value));
}
JsonObject& JsonObject::Number(std::string_view key, long long value) {
  return Raw(key, std::to_string(value));
}
JsonObject& JsonObject::Bool(std::string_view key, bool value) {
  return Raw(key, value ? "true" : "false");
}
JsonObject& JsonObject::Texts(std::string_view key, std::span<const std::string> values) {
  std::vector<std::string> texts;
  for (const std::string& value : values) texts.push_back(JsonString(value));
  return Raw(key, JsonArray(texts));
}
// An empty text_ marks that no field has been added, so the first field opens the brace and later
// ones put a comma. The key is escaped but the value is not: it must already be valid JSON.
JsonObject& JsonObject::Raw(std::string_view key, std::string_view value) {
  text_ += text_.empty() ? '{' : ',';
  text_ += JsonString(key);
  text_ += ':';
  text_ += value;
  return *this;
}
// The closing brace goes on a copy, so text_ stays open and more fields could still follow.
std::string JsonObject::Done() const {
  return text_.empty() ? "{}" : text_ + "}";
}

std::string JsonArray(std::span<const std::string> values) {
  std::string list = "[";
  for (const std::string& value : values) {
    // A size of 1 is the opening bracket alone, so no comma goes before the first value.
    if (list.size() > 1) list += ',';
    list += value;
  }
  list += ']';
  return list;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
    // characters below. As unsigned they are copied unchanged, which keeps UTF-8 text whole.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u" + image::HexDigits(byte, 4, false);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string KindsForPage() {
  std::vector<std::string> kinds;
  // Whether a kind can be made is found by having it write a one-pixel picture, so there is no
  // separate list to keep in step.
  for (const image::Kind* kind : image::Kinds())
    kinds.push_back(JsonObject()
                        .Text("name", kind->name())
                        .Text("title", kind->title())
                        .Bool("made", kind->Write(image::Picture(1, 1), pc::kFont8x14).has_value())
                        .Bool("tutorial", kind == &image::TutorialKind())
                        .Done());
  return JsonArray(kinds);
}

PageAnswer ReadForPage(std::string_view name, std::span<const std::uint8_t> start, std::size_t size,
                       const PageReading& reading) {
  // An error names the file once.
  const auto failed = [name](const Error& error) {
    const std::string what = error.what();
    return RefusedForPage(
        name, what.starts_with(std::string(name) + ":") ? what : std::string(name) + ": " + what);
  };
  const image::Result<ImageChoices> chosen = ChoicesOf(reading.mode, reading.cga);
  if (!chosen) return failed(chosen.error());
  const ImageChoices& choices = *chosen;
  // Bytes past the largest header and data are not parsed. The min is needed because first() must
  // not ask for more than the span holds.
  image::Result<image::BsaveFile> parsed = image::ParseBsave(
      start.first(std::min(start.size(), image::kBsaveHeaderBytes + image::kBsaveMaxData)));
  if (!parsed) return failed(parsed.error());
  image::BsaveFile& file = *parsed;
  // The count needs the whole file's size, as start may be just its beginning; max keeps that size
  // from falling below the bytes given.
  image::CountTrailing(file, std::max(size, start.size()));
  PageAnswer answer;
  const image::Result<std::string> report =
      image::DescribeImageFile(std::string(name), file, choices.read, choices.kind);
  if (!report) return failed(report.error());
  const image::Result<image::Guess> guessed = image::GuessKind(file, choices.read, choices.kind);
  if (!guessed) return failed(guessed.error());
  const image::Guess& guess = *guessed;
  image::ToPngOptions options;
  options.aspect = reading.aspect;
  // A scale of 0 becomes 1 and 20 becomes 8.
  options.scale = std::clamp(reading.scale, 1, 8);
  std::vector<std::string> images;
  std::vector<std::string> names;
  const std::size_t count = guess.reading.images.size();
  // Index i stands for the same picture in images, names and answer.files, so the page can match
  // them by position.
  for (std::size_t i = 0; i < count; ++i) {
    const image::Picture& picture = guess.reading.images[i].picture;
    images.push_back(Pair(picture.width, picture.height));
    names.push_back(PictureFileName(name, i, count));
    image::Result<std::vector<std::uint8_t>> png = PictureAsPng(guess, i, choices, options);
    // One picture that fails refuses the whole file, and the PNGs already made are dropped with
    // answer.
    if (!png) return failed(png.error());
    answer.files.push_back(std::move(*png));
  }
  const image::Kind& kind = *guess.kind;
  const image::ScreenShape screen = guess.reading.screen;
  std::vector<std::string> basic;
  if (!guess.reading.images.empty()) basic = kind.BasicLines(name, file.data.size(), {});
  answer.json = JsonObject()
                    .Text("name", name)
                    .Text("report", *report)
                    .Text("kind", kind.name())
                    .Text("title", kind.title())
                    .Bool("guessed", guess.guessed)
                    .Bool("forced", guess.forced)
                    .Raw("screen", Pair(screen.width, screen.height))
                    .Texts("warnings", guess.reading.warnings)
                    .Raw("images", JsonArray(images))
                    .Texts("files", names)
                    .Texts("basic", basic)
                    .Done();
  return answer;
}

PageAnswer MakeForPage(std::string_view name, std::span<const std::uint8_t> png,
                       const PageMaking& making) {
  const auto failed = [name](const Error& error) { return RefusedForPage(name, error.what()); };
  FromPngChoices choices;
  image::Result<ImageChoices> chosen = ChoicesOf(making.mode, making.cga);
  if (!chosen) return failed(chosen.error());
  choices.reading = std::move(*chosen);
  const image::Result<image::Dither> dither = Lookup(kDithers, making.dither, "--dither");
  if (!dither) return failed(dither.error());
  choices.dither = *dither;
  choices.background = making.background;
  choices.mask = making.mask;
  choices.fits = making.fits;
  choices.aspect = making.aspect;
  // The options are settled into a plan before the PNG's bytes are used, so a bad choice is
  // reported first.
  const image::Result<FromPngPlan> plan = PlanFromPng(choices);
  if (!plan) return failed(plan.error());
  image::Result<MadeFile> made = MakeImageFile(name, png, *plan);
  if (!made) return failed(made.error());
  const std::string stem(Stem(name));
  const std::string file = stem + ".BAX";
  JsonObject json;
  json.Text("name", name).Text("file", file);
  // The field is present just when a mask was made, and then the mask is the second file.
  if (made->mask) json.Text("mask", stem + "-MASK.BAX");
  json.Text("kind", made->kind->name())
      .Number("width", made->width)
      .Number("height", made->height)
      .Number("bytes", static_cast<long long>(made->file.size()))
      .Texts("basic", UsingLines(*made, file, stem + "-MASK.BAX"));
  // This moves the bytes out of made, so their size and the BASIC lines have to be taken before
  // it.
  PageAnswer answer{json.Done(), {std::move(made->file)}};
  if (made->mask) answer.files.push_back(std::move(*made->mask));
  return answer;
}

}  // namespace korvanel::front
