// Where the tutorial's image files are found when no folder is named: the same for korvanel
// and for `bax put --screen`.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace korvanel::front {

// The current directory when it holds any of the tutorial's image files, else the installed
// pictures (beside this program's bin/, else under the configured prefix), else the current
// directory (where the tutorial then reports the missing file). The files named in `given`
// (DOS names in capitals, given otherwise) do not count: the others are found as without them.
std::filesystem::path DefaultPictureFolder(std::span<const std::string> given = {});

}  // namespace korvanel::front
