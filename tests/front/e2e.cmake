# End-to-end runs of the window (under Xvfb, keys from xdotool) and the terminal (in tmux),
# and of bax view in the terminal.
# Each script exits 77, which ctest counts as skipped, when its tools are missing.
# libx11-dev comes with libsdl2-dev.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
set(e2e_dir ${CMAKE_CURRENT_SOURCE_DIR}/front)
add_executable(korvanel_e2e_helper ${e2e_dir}/tools/e2e_helper.cpp)
target_include_directories(korvanel_e2e_helper PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
korvanel_quiet_gcc12(korvanel_e2e_helper)
target_link_libraries(korvanel_e2e_helper PRIVATE korvanel_front_window korvanel_front_terminal PkgConfig::X11)

foreach(run window terminal terminal_stop)
  if(EXISTS ${e2e_dir}/${run}_e2e.sh)
    add_test(NAME e2e_${run}
      COMMAND ${e2e_dir}/${run}_e2e.sh $<TARGET_FILE:korvanel> $<TARGET_FILE:korvanel_e2e_helper>
        ${PROJECT_SOURCE_DIR}/assets)
    # Under the sanitizers the X11 libraries that SDL loads and unloads at run time leave
    # memory LeakSanitizer cannot name; leaks of our own code are the unit tests' to find.
    set_tests_properties(e2e_${run} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endforeach()

# The pictures in real terminals under Xvfb, held against the headless shots pixel by pixel:
# sixels in xterm, kitty's graphics protocol in kitty.
foreach(terminal xterm kitty)
  add_test(NAME e2e_terminal_pictures_${terminal}
    COMMAND ${e2e_dir}/terminal_pictures_e2e.sh $<TARGET_FILE:korvanel>
      $<TARGET_FILE:korvanel_e2e_helper> ${PROJECT_SOURCE_DIR}/assets ${terminal})
  set_tests_properties(e2e_terminal_pictures_${terminal} PROPERTIES SKIP_RETURN_CODE 77
    TIMEOUT 600 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endforeach()

# Keys typed in a burst while frames go out slowly over a pseudo-terminal all reach the PC.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  foreach(graphics kitty sixel)
    add_test(NAME e2e_terminal_typeahead_${graphics}
      COMMAND Python3::Interpreter ${e2e_dir}/terminal_typeahead_e2e.py $<TARGET_FILE:korvanel>
        ${PROJECT_SOURCE_DIR}/assets ${graphics})
    set_tests_properties(e2e_terminal_typeahead_${graphics} PROPERTIES TIMEOUT 300
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endforeach()
  # On a pseudo-terminal of the test's own: each signal that ends a program, and the line
  # after pictures the terminal never confirmed.
  foreach(run signals unanswered)
    add_test(NAME e2e_terminal_${run}
      COMMAND Python3::Interpreter ${e2e_dir}/terminal_${run}_e2e.py $<TARGET_FILE:korvanel>
        ${PROJECT_SOURCE_DIR}/assets)
    set_tests_properties(e2e_terminal_${run} PROPERTIES TIMEOUT 300
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endforeach()
endif()

# bax view in the terminal, and its refusals where there is nothing to show it in.
if(TARGET bax)
  add_test(NAME e2e_bax_view
    COMMAND ${e2e_dir}/bax_view_e2e.sh $<TARGET_FILE:bax> $<TARGET_FILE:korvanel_e2e_helper>)
  set_tests_properties(e2e_bax_view PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

# ./run.sh builds only when a source changed.
add_test(NAME e2e_run_script COMMAND ${e2e_dir}/run_script_e2e.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(e2e_run_script PROPERTIES TIMEOUT 60)

# An install into a scratch prefix, run from elsewhere.
add_test(NAME e2e_install
  COMMAND ${e2e_dir}/install_e2e.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
set_tests_properties(e2e_install PROPERTIES TIMEOUT 300)

# What each process loads: a headless run and bax info no frontend libraries.
add_test(NAME e2e_libraries
  COMMAND ${e2e_dir}/libraries_e2e.sh $<TARGET_FILE:korvanel> $<TARGET_FILE:bax>
    ${PROJECT_SOURCE_DIR}/assets)
set_tests_properties(e2e_libraries PROPERTIES TIMEOUT 120)

# The pictures a user meets: the line naming one that cannot be loaded, and --picture.
add_test(NAME e2e_pictures
  COMMAND ${e2e_dir}/pictures_e2e.sh $<TARGET_FILE:korvanel> ${PROJECT_SOURCE_DIR}/assets)
set_tests_properties(e2e_pictures PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
# Paths that cannot be used and a standard output that takes nothing, in both programs.
add_test(NAME e2e_command_line
  COMMAND ${e2e_dir}/command_line_e2e.sh $<TARGET_FILE:korvanel> $<TARGET_FILE:bax>
    ${PROJECT_SOURCE_DIR}/assets)
set_tests_properties(e2e_command_line PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
# --start in the window and the terminal.
add_test(NAME e2e_start
  COMMAND ${e2e_dir}/start_e2e.sh $<TARGET_FILE:korvanel> $<TARGET_FILE:korvanel_e2e_helper>
    ${PROJECT_SOURCE_DIR}/assets)
set_tests_properties(e2e_start PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
# The completions and manual pages name every option, and Tab completes in bash and zsh.
add_test(NAME e2e_completion
  COMMAND ${e2e_dir}/completion_e2e.sh $<TARGET_FILE:korvanel> $<TARGET_FILE:bax>
    ${PROJECT_SOURCE_DIR}/data)
set_tests_properties(e2e_completion PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
