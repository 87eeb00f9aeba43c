# The window (SDL2) and the terminal (libchafa) frontends, and what `cmake --install` puts in
# place for the desktop.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(CHAFA REQUIRED IMPORTED_TARGET chafa)
# zlib for the kitty pictures, which go out compressed; it comes with libpng.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(korvanel_front PUBLIC PkgConfig::SDL2 PkgConfig::CHAFA PkgConfig::ZLIB)
include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)
