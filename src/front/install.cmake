# What `cmake --install` puts in place beside korvanel and bax (each installed where it is
# built): the five pictures in share/korvanel/ (where the launcher looks when the current
# directory has none); the manual pages and the shells' completions; for the desktop an
# entry, an icon made from the paint-can picture and the AppStream description.
set(korvanel_assets ${PROJECT_SOURCE_DIR}/assets)
set(korvanel_data ${PROJECT_SOURCE_DIR}/data)
file(GLOB korvanel_pictures CONFIGURE_DEPENDS ${korvanel_assets}/*.BAX ${korvanel_assets}/*.bax)
install(FILES ${korvanel_pictures} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvanel)
install(FILES ${korvanel_data}/korvanel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The manual pages, and completion of both programs' options in bash and zsh.
install(FILES ${korvanel_data}/korvanel.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${korvanel_data}/bax.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${korvanel_data}/completion/korvanel.bash DESTINATION
  ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME korvanel)
install(FILES ${korvanel_data}/completion/bax.bash DESTINATION
  ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME bax)
# zsh reads the system's packages' completions from vendor-completions, others' from
# site-functions.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(korvanel_zsh_dir ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
else()
  set(korvanel_zsh_dir ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
endif()
install(FILES ${korvanel_data}/completion/_korvanel ${korvanel_data}/completion/_bax
  DESTINATION ${korvanel_zsh_dir})
# The AppStream description, named after its component id.
install(FILES ${korvanel_data}/io.github.korvanel.korvanel.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the paint can, at each size of the icon theme, made at build time from its .BAX
# file.
add_executable(korvanel_make_icon ${korvanel_data}/make_icon.cpp)
target_link_libraries(korvanel_make_icon PRIVATE korvanel_front_core)
set(korvanel_icon_picture "")
foreach(picture ${korvanel_pictures})
  get_filename_component(picture_name ${picture} NAME)
  string(TOUPPER ${picture_name} picture_name)
  if(picture_name STREQUAL "PNTCAN.BAX")
    set(korvanel_icon_picture ${picture})
  endif()
endforeach()
if(korvanel_icon_picture)
  set(korvanel_icon_dir ${PROJECT_BINARY_DIR}/icons)
  set(korvanel_icons "")
  foreach(size 16 32 48 64 128 256)
    list(APPEND korvanel_icons ${korvanel_icon_dir}/korvanel-${size}.png)
    install(FILES ${korvanel_icon_dir}/korvanel-${size}.png RENAME korvanel.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_command(OUTPUT ${korvanel_icons}
    COMMAND korvanel_make_icon ${korvanel_icon_picture} ${korvanel_icon_dir}
    DEPENDS korvanel_make_icon ${korvanel_icon_picture}
    COMMENT "Making the desktop icon from the paint-can picture")
  add_custom_target(korvanel_icon ALL DEPENDS ${korvanel_icons})
else()
  message(STATUS "assets/PNTCAN.BAX not there yet: no desktop icon")
endif()
