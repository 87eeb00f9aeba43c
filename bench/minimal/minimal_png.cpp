// The smallest C++ program that links libpng and libstdc++: the floor a process start of
// korvanel or bax is measured against.
#include <png.h>

#include <cstdio>
#include <string>

int main() {
  const std::string version = png_get_libpng_ver(nullptr);
  std::printf("libpng %s\n", version.c_str());
  return 0;
}
