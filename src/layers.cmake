# The libraries of the layers under src/, one a folder, as both the native build
# (src/CMakeLists.txt) and the web page's (src/front/web/CMakeLists.txt) define them.
# Dependencies point down only. Where libpng is not there (the web page: its script decodes
# PNGs as libpng does) the PNG code is left out; nothing the page links calls it.
set(korvanel_src ${CMAKE_CURRENT_LIST_DIR})

function(korvanel_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${korvanel_src}/${name}/*.cpp ${korvanel_src}/${name}/*/*.cpp)
  if(NOT TARGET PkgConfig::PNG)
    list(FILTER sources EXCLUDE REGEX "/png_io\\.cpp$")
  endif()
  add_library(korvanel_${name} STATIC ${sources})
  target_include_directories(korvanel_${name} PUBLIC ${korvanel_src})
  target_link_libraries(korvanel_${name} PUBLIC ${ARGN})
endfunction()

korvanel_layer(pc)
korvanel_layer(runtime korvanel_pc)
korvanel_layer(draw korvanel_pc)
korvanel_layer(script korvanel_runtime korvanel_draw)
# BSAVE image files and what is in them: nothing of ours below it.
korvanel_layer(image)
if(TARGET PkgConfig::PNG)
  target_link_libraries(korvanel_image PRIVATE PkgConfig::PNG)
endif()

# The frontends' core. A browser runs the tutorial and converts its frames, but has no
# command line, loads no modules, looks for no installed pictures and takes no shots.
file(GLOB korvanel_core_sources CONFIGURE_DEPENDS ${korvanel_src}/front/core/*.cpp)
if(EMSCRIPTEN)
  list(FILTER korvanel_core_sources EXCLUDE REGEX
    "/(options|command_line|standard_output|screen_host|headless|shots|picture_folder)\\.cpp$")
endif()
add_library(korvanel_front_core STATIC ${korvanel_core_sources})
target_include_directories(korvanel_front_core PUBLIC ${korvanel_src})
target_link_libraries(korvanel_front_core PUBLIC korvanel_script korvanel_pc korvanel_image)
# Both programs' command lines are read with CLI11 (header only), through the core.
if(NOT EMSCRIPTEN)
  target_link_libraries(korvanel_front_core PUBLIC CLI11::CLI11)
endif()

# What the web page does that needs no browser (its key map, the visitor's own picture): the
# page links it, and the native tests do.
add_library(korvanel_front_web STATIC ${korvanel_src}/front/web/web_keys.cpp
  ${korvanel_src}/front/web/own_picture.cpp)
target_link_libraries(korvanel_front_web PUBLIC korvanel_pc korvanel_image)
