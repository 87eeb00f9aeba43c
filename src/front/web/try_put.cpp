/*
 * Keeps a background and numbered pictures between calls, and answers the page in JSON. Added
 * pictures are parsed, stored with their array bytes and handed out as ids; a composition looks
 * those ids up, runs the puts over the background and turns the resulting screen into RGBA pixels
 * and BASIC lines. The lookup must come first, then the run that fills result_, then the answer
 * built from it. The PNG is made from the same result_, so it shows the last composition and not a
 * background set since.
 */
#include "front/web/try_put.hpp"

#include <algorithm>

#include "image/colour_map.hpp"
#include "image/palettes.hpp"

namespace korvanel::front {

namespace {

using image::Error;
using image::Result;

std::string Answer(std::string_view key, std::string_view text) {
  return JsonObject().Text(key, text).Done();
}

}  // namespace

// Screen and source are replaced together, because the BASIC lines are written from the source and
// must describe the screen the puts start from.
std::string TryPut::Background(std::string words, BackgroundSource source, PutScreen screen) {
  background_ = std::move(screen);
  source_ = std::move(source);
  return Answer("background", words);
}

std::string TryPut::SetColour(int colour) {
  if (colour < 0 || colour > 15)
    return Answer("error", "colour " + std::to_string(colour) + " is none of the 16, 0 to 15");
  PutScreen screen;
  std::fill(screen.pixels.begin(), screen.pixels.end(), static_cast<std::uint8_t>(colour));
  BackgroundSource source;
  source.colour = colour;
  return Background("colour " + std::to_string(colour), std::move(source), std::move(screen));
}

std::string TryPut::SetFile(std::string_view name, std::span<const std::uint8_t> bytes) {
  Result<PutBackground> read = ReadPutBackground(name, bytes);
  if (!read) return Answer("error", read.error().what());
  BackgroundSource source;
  source.file = std::string(name);
  // Set only when the file held a block; otherwise the source keeps its default array size.
  if (read->block) source.array_bytes = read->block->Array().size();
  return Background(std::string(name), std::move(source), std::move(read->screen));
}

// Ids count up and are not reused after Forget, so a stale id finds nothing instead of another
// picture. The id also leads the file name, as in 3/CAT.BAX, which keeps two pictures of the same
// name apart.
int TryPut::Keep(std::string file, PutPicture picture) {
  const int id = next_id_++;
  // Built before the picture is moved from below, and kept so that a composition need not build it
  // again.
  std::vector<std::uint8_t> array = picture.Array();
  pictures_[id] = {std::to_string(id) + "/" + file, std::move(picture), std::move(array)};
  return id;
}

std::string TryPut::AddPicture(std::string_view name, std::span<const std::uint8_t> bytes,
                               bool mask) {
  const auto refused = [](const Error& error) { return Answer("error", error.what()); };
  // Made pictures come as two files, the mask first: they are put in that order.
  std::vector<std::pair<std::string, image::BsaveFile>> files;
  // The emptiness test guards front(); empty input takes the PNG branch. The mask choice counts
  // only there, as an image file is taken as it is.
  if (!bytes.empty() && bytes.front() == image::kBsaveMagic) {
    Result<image::BsaveFile> file = image::ParseBsave(bytes);
    if (!file) return Answer("error", std::string(name) + ": " + file.error().what());
    files.emplace_back(std::string(name), std::move(*file));
  } else {
    FromPngChoices choices;
    choices.mask = mask;
    const Result<FromPngPlan> plan = PlanFromPng(choices);
    if (!plan) return refused(plan.error());
    const Result<MadeFile> made = MakeImageFile(name, bytes, *plan);
    if (!made) return refused(made.error());
    // Without a dot rfind gives npos, which min cuts to the full length: cat.png gives cat, and
    // cat stays cat.
    const std::string base(name.substr(0, std::min(name.rfind('.'), name.size())));
    if (made->mask) {
      Result<image::BsaveFile> file = image::ParseBsave(*made->mask);
      if (!file) return refused(file.error());
      files.emplace_back(base + "-MASK.BAX", std::move(*file));
    }
    Result<image::BsaveFile> file = image::ParseBsave(made->file);
    if (!file) return refused(file.error());
    files.emplace_back(base + ".BAX", std::move(*file));
  }
  // All files are read before any is kept, so a bad second file does not leave its mask behind
  // without a partner.
  std::vector<PutPicture> read;
  for (const auto& [file, parsed] : files) {
    Result<PutPicture> picture = ReadPutPicture(file, parsed);
    if (!picture) return refused(picture.error());
    read.push_back(std::move(*picture));
  }
  std::vector<std::string> list, warnings;
  for (std::size_t i = 0; i < read.size(); ++i) {
    for (const std::string& warning : read[i].warnings)
      warnings.push_back(files[i].first + ": " + warning);
    // Size and array length are taken here because Keep moves the picture away.
    const int width = read[i].first.picture.width, height = read[i].first.picture.height;
    const std::size_t array_bytes = read[i].Array().size();
    const int id = Keep(files[i].first, std::move(read[i]));
    list.push_back(JsonObject()
                       .Number("id", id)
                       .Text("name", files[i].first)
                       .Number("width", width)
                       .Number("height", height)
                       .Number("bytes", static_cast<long long>(array_bytes))
                       .Done());
  }
  return JsonObject().Raw("pictures", JsonArray(list)).Texts("warnings", warnings).Done();
}

void TryPut::Forget(int id) {
  pictures_.erase(id);
}

// Fills two lists in step: blocks carries the array bytes for the run, named the names and sizes
// for the BASIC lines. On an unknown id they stay partly filled, and the caller must drop them.
std::optional<std::string> TryPut::Puts(std::span<const PagePut> puts,
                                        std::vector<BlockPut>& blocks,
                                        std::vector<NamedPut>& named) const {
  for (const PagePut& put : puts) {
    const auto kept = pictures_.find(put.picture);
    if (kept == pictures_.end())
      return Answer("error", "no picture " + std::to_string(put.picture));
    // Clamped before narrowing, so 40000 becomes 32767 and stays off to the right; a bare cast
    // would wrap it to -25536.
    const auto x = static_cast<std::int16_t>(std::clamp(put.x, -32768, 32767));
    const auto y = static_cast<std::int16_t>(std::clamp(put.y, -32768, 32767));
    const auto action = static_cast<runtime::PutAction>(put.action);
    blocks.push_back({kept->second.array, x, y, action});
    named.push_back({kept->second.file, kept->second.array.size(), x, y, action});
  }
  return std::nullopt;
}

std::string TryPut::Composed(std::span<const NamedPut> named) {
  // The screen's palette holds EGA values; they are turned into RGB once here, not for each of the
  // 224000 pixels.
  const image::Palette colours = [&] {
    image::Palette palette;
    for (const std::uint8_t value : result_.screen.palette)
      palette.push_back(image::EgaColour(value));
    return palette;
  }();
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    const image::Rgb& rgb = colours[result_.screen.pixels[i] & 0x0F];
    std::uint8_t* out = &rgba_[i * 4];
    out[0] = rgb.r;
    out[1] = rgb.g;
    out[2] = rgb.b;
    out[3] = 255;
  }
  // Goes in as raw JSON, so an unrefused run yields a bare null and not a quoted word.
  std::string refused = "null";
  if (result_.refused)
    refused = JsonObject()
                  .Number("index", static_cast<long long>(result_.refused->index))
                  .Text("report", result_.refused->report)
                  .Text("why", result_.refused->why)
                  .Done();
  // The BASIC lines cover every put asked for, also those after a refused one.
  return JsonObject()
      .Raw("refused", refused)
      .Text("basic", PutBasicLines(source_, background_.palette, named))
      .Done();
}

std::vector<std::uint8_t> TryPut::png() const {
  // Sixteen colours at 8 bits a pixel are always written.
  Result<std::vector<std::uint8_t>> png = PutScreenPng(result_.screen);
  return png ? std::move(*png) : std::vector<std::uint8_t>();
}

}  // namespace korvanel::front
