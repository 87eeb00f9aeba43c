// PNG files of the screen, written with libpng.
#pragma once

#include <filesystem>
#include <string>

#include "pc/host.hpp"

namespace korvanel::front {

// Writes 640x350 RGB; returns an empty string, or what went wrong. The file appears whole
// or not at all (written beside and renamed).
std::string WriteScreenPng(const pc::ScreenView& view, const std::filesystem::path& path);

}  // namespace korvanel::front
