// The tutorial's image buffers, from the script's table of its pictures, as the image
// library holds a picture against them: what bax and the web page say fits where.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "image/buffers.hpp"

namespace korvanel::front {

std::span<const image::TutorialBuffer> TutorialBuffers();

// The buffer named by its name or its file name, letter case not significant; nullptr if none.
const image::TutorialBuffer* FindTutorialBuffer(std::string_view name);

// "KorvanelBlock (KORVANEL.BAX), ...": every buffer by its name and its file.
std::string TutorialBufferNames();

}  // namespace korvanel::front
