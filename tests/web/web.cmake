# The web page: its key map and the visitor's own picture in the native suite, and the page
# itself in headless Chromium and Firefox ESR, held against the headless run (only in the
# plain build: the page is the same whatever the native build's sanitizers).
target_link_libraries(korvanel_tests PRIVATE korvanel_front_web)

if(NOT KORVANEL_SANITIZE)
  # The page is built in the build tree, not in the source tree's build-web/.
  add_test(NAME e2e_web COMMAND ${CMAKE_CURRENT_LIST_DIR}/web_e2e.sh ${PROJECT_SOURCE_DIR}
    $<TARGET_FILE:korvanel> $<TARGET_FILE:bax> ${PROJECT_BINARY_DIR}/web)
  set_tests_properties(e2e_web PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
