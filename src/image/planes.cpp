/*
 * Combines one-bit pictures into one of colour indexes, and tells from the last digit of a file
 * name which plane it holds and what the other planes' files are called, every name function
 * resting on PlaneOfName.
 */
#include "image/planes.hpp"

#include <algorithm>

namespace korvanel::image {

Picture JoinPlanes(std::span<const PlaneRows> planes) {
  int width = 0, height = 0;
  for (const PlaneRows& plane : planes) {
    width = std::max(width, plane.picture->width);
    height = std::max(height, plane.top + plane.picture->height);
  }
  Picture joined(width, height);
  for (const PlaneRows& plane : planes) {
    // Planes 0 and 2 both set at a pixel give 1 | 4 = 5, whatever order the planes come in.
    const auto bit = static_cast<std::uint8_t>(1 << plane.plane);
    for (int y = 0; y < plane.picture->height; ++y)
      for (int x = 0; x < plane.picture->width; ++x)
        if (plane.picture->at(x, y) & 1) joined.at(x, plane.top + y) |= bit;
  }
  return joined;
}

int PlaneOfName(std::string_view name) {
  if (name.empty() || name.back() < '0' || name.back() > '3') return -1;
  return name.back() - '0';
}

std::vector<std::string> OtherPlaneNames(std::string_view name) {
  const int plane = PlaneOfName(name);
  if (plane < 0) return {};
  std::vector<std::string> names;
  for (char digit = '0'; digit <= '3'; ++digit)
    if (digit != name.back()) names.push_back(std::string(name.substr(0, name.size() - 1)) + digit);
  return names;
}

std::string PlanesName(std::string_view name) {
  return std::string(PlaneOfName(name) < 0 ? name : name.substr(0, name.size() - 1));
}

}  // namespace korvanel::image
