// A 16-colour screen saved a bit plane a file: a picture 640 pixels wide is too large for one
// BSAVE file (350 rows take 112,000 bytes), so programs save each of its four planes from
// A000, the map mask choosing it, as NAME.BP0 to NAME.BP3, and load them back the same way.
// A file alone is a two-colour picture of its plane; the files together are the picture.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/picture.hpp"

namespace korvanel::image {

// One plane of a screen: its rows from `top`, a pixel 0 or 1.
struct PlaneRows {
  int plane = 0;  // 0 to 3: the bit of the colour it holds
  int top = 0;
  const Picture* picture = nullptr;
};

// The picture of the planes: each pixel's colour has bit p set where plane p's pixel is; a
// plane not given, or rows it does not hold, give 0. As tall as the lowest plane reaches,
// as wide as the widest.
Picture JoinPlanes(std::span<const PlaneRows> planes);

// The plane a file's name says it holds: its last character, a digit 0 to 3 (NAME.BP2 is
// plane 2); -1 when it says none.
int PlaneOfName(std::string_view name);

// The names of the other planes of the one picture: NAME.BP0 gives NAME.BP1, NAME.BP2 and
// NAME.BP3; nothing for a name that says no plane.
std::vector<std::string> OtherPlaneNames(std::string_view name);

// The name of the picture the planes make: NAME.BP0 gives NAME.BP.
std::string PlanesName(std::string_view name);

}  // namespace korvanel::image
