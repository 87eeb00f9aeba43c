# The libraries of the layers under src/, one a folder, as both the native build
# (src/CMakeLists.txt) and the web page's (src/front/web/CMakeLists.txt) define them.
# Dependencies point down only.
set(korvanel_src ${CMAKE_CURRENT_LIST_DIR})

function(korvanel_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${korvanel_src}/${name}/*.cpp ${korvanel_src}/${name}/*/*.cpp)
  add_library(korvanel_${name} STATIC ${sources})
  target_include_directories(korvanel_${name} PUBLIC ${korvanel_src})
  target_link_libraries(korvanel_${name} PUBLIC ${ARGN})
endfunction()

korvanel_layer(pc)
korvanel_layer(runtime korvanel_pc)
korvanel_layer(draw korvanel_pc)
korvanel_layer(script korvanel_runtime korvanel_draw)
# BSAVE image files and what is in them, PNG reading and writing included: nothing of ours
# below it, and no library but the C++ one.
korvanel_layer(image)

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

# What the web pages do that needs no browser (the tutorial's key map, the visitor's own
# picture, the converter's answers): the pages link it, and the native tests do.
add_library(korvanel_front_web STATIC ${korvanel_src}/front/web/web_keys.cpp
  ${korvanel_src}/front/web/own_picture.cpp ${korvanel_src}/front/web/converter.cpp
  ${korvanel_src}/front/web/try_put.cpp ${korvanel_src}/front/web/try_put_runs.cpp)
target_link_libraries(korvanel_front_web PUBLIC korvanel_front_core korvanel_pc korvanel_image)
