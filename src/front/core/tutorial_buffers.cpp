/*
 * Builds the table of the tutorial's image buffers from the script's pictures at compile time. The
 * span, the lookup and the list of names all read that one constant table, so they agree in
 * content and order.
 */
#include "front/core/tutorial_buffers.hpp"

#include <array>

#include "script/pictures.hpp"

namespace korvanel::front {

namespace {

// Sizes in bytes where the script counts words.
constexpr std::array<image::TutorialBuffer, script::kPictures.size()> MakeBuffers() {
  std::array<image::TutorialBuffer, script::kPictures.size()> buffers{};
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    const script::TutorialPicture& p = script::kPictures[i];
    // Values go in by position, so this order must follow TutorialBuffer's own; a picture of 100
    // words gets 200 bytes.
    buffers[i] = {p.buffer,        p.file,        p.words * 2,    p.screen_width,
                  p.screen_height, p.whole_width, p.whole_height, p.place};
  }
  return buffers;
}
constexpr std::array<image::TutorialBuffer, script::kPictures.size()> kBuffers = MakeBuffers();

}  // namespace

std::span<const image::TutorialBuffer> TutorialBuffers() {
  return kBuffers;
}

const image::TutorialBuffer* FindTutorialBuffer(std::string_view name) {
  return image::FindBuffer(kBuffers, name);
}

std::string TutorialBufferNames() {
  std::string names;
  for (const image::TutorialBuffer& buffer : kBuffers)
    names += (names.empty() ? "" : ", ") + std::string(buffer.name) + " (" +
             std::string(buffer.file) + ")";
  return names;
}

}  // namespace korvanel::front
