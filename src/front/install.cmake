# What `cmake --install` puts in place beside korvanel and bax (each installed where it is
# built): the five pictures in share/korvanel/ (where the launcher looks when the current
# directory has none), and for the desktop an entry and an icon made from the headline
# picture.
set(korvanel_assets ${PROJECT_SOURCE_DIR}/assets)
set(korvanel_data ${PROJECT_SOURCE_DIR}/data)
file(GLOB korvanel_pictures CONFIGURE_DEPENDS ${korvanel_assets}/*.BAX ${korvanel_assets}/*.bax)
install(FILES ${korvanel_pictures} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvanel)
install(FILES ${korvanel_data}/korvanel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon: the headline picture on a square, made at build time from the .BAX file.
add_executable(korvanel_make_icon ${korvanel_data}/make_icon.cpp)
target_link_libraries(korvanel_make_icon PRIVATE korvanel_front_core)
set(korvanel_headline "")
foreach(picture ${korvanel_pictures})
  get_filename_component(picture_name ${picture} NAME)
  string(TOUPPER ${picture_name} picture_name)
  if(picture_name STREQUAL "KORVANEL.BAX")
    set(korvanel_headline ${picture})
  endif()
endforeach()
if(korvanel_headline)
  set(korvanel_icon ${PROJECT_BINARY_DIR}/korvanel.png)
  add_custom_command(OUTPUT ${korvanel_icon}
    COMMAND korvanel_make_icon ${korvanel_headline} ${korvanel_icon}
    DEPENDS korvanel_make_icon ${korvanel_headline}
    COMMENT "Making the desktop icon from the headline picture")
  add_custom_target(korvanel_icon ALL DEPENDS ${korvanel_icon})
  install(FILES ${korvanel_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
else()
  message(STATUS "assets/KORVANEL.BAX not there yet: no desktop icon")
endif()
