# The Debian package: `cpack -G DEB` in a build folder makes korvanel_VERSION_ARCH.deb from
# what `cmake --install` puts in place, its library dependencies worked out by
# dpkg-shlibdeps from the programs and from the frontend modules in lib/korvanel (which the
# programs load by name, so nothing links them). Configure with -DCMAKE_INSTALL_PREFIX=/usr
# so that the places built into the programs are the package's too.
set(CPACK_PACKAGE_NAME korvanel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "korvanel")
set(CPACK_PACKAGE_CONTACT "korvanel maintainers <maintainers@users.noreply.c-seed-a377e896.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running tutorial on painted BSAVE images in BASIC")
set(CPACK_PACKAGE_DESCRIPTION
  "On eight screens korvanel shows how a BASIC program loads a painted image saved with\n"
  "BSAVE, keeps it in an integer array and puts it on the 640x350 16-colour EGA screen\n"
  "with PUT. It runs on a small emulated PC of its own, in a window, in a terminal or\n"
  "without a display. The image tool bax reads, makes and checks such image files.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# bash loads the completions in share/bash-completion only through bash-completion.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
include(CPack)
