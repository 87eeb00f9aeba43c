# Further tests beyond the GoogleTest cases of each layer.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/front/e2e.cmake)
  include(${CMAKE_CURRENT_SOURCE_DIR}/front/e2e.cmake)
endif()
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/web/web.cmake)
  include(${CMAKE_CURRENT_SOURCE_DIR}/web/web.cmake)
endif()
