// The parts of a file's path that reports and BASIC lines name, taken from the text as
// POSIX paths are (the page's file names may also use backslashes, so the separators can be
// given), without the standard library's file system support.
#pragma once

#include <string>
#include <string_view>

namespace korvanel::image {

// The last part of a path: "pictures/HOVRAT.BAX" gives "HOVRAT.BAX", "a/" gives "".
inline std::string_view FileNameOf(std::string_view path, std::string_view separators = "/") {
  const std::size_t slash = path.find_last_of(separators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A file name without its extension: "HOVRAT.BAX" gives "HOVRAT"; ".BAX", "." and ".." stay.
inline std::string_view StemOf(std::string_view file_name) {
  if (file_name == "." || file_name == "..") return file_name;
  const std::size_t dot = file_name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

// The path of `name` in the folder `path` lies in.
inline std::string Beside(std::string_view path, std::string_view name) {
  const std::size_t slash = path.find_last_of('/');
  return (slash == std::string_view::npos ? std::string()
                                          : std::string(path.substr(0, slash + 1))) +
         std::string(name);
}

}  // namespace korvanel::image
