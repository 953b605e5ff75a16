# find_package(texturen): the image module as the target texturen::tga, with
# <texturen/tga.h> on its include path, which needs no OpenGL; and, where the
# installed build has it and OpenGL is found, its screenshot operation as
# texturen::screenshot, which brings OpenGL along. A program that takes
# screenshots asks for it: find_package(texturen REQUIRED COMPONENTS screenshot).
include("${CMAKE_CURRENT_LIST_DIR}/texturen-targets.cmake")

set(texturen_screenshot_FOUND FALSE)
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/texturen-screenshot-targets.cmake")
  # Quietly: a program that does not take screenshots needs no OpenGL to be found.
  find_package(OpenGL QUIET)
  if(TARGET OpenGL::GL)
    include("${CMAKE_CURRENT_LIST_DIR}/texturen-screenshot-targets.cmake")
    set(texturen_screenshot_FOUND TRUE)
  endif()
endif()

foreach(component IN LISTS texturen_FIND_COMPONENTS)
  if(NOT texturen_${component}_FOUND AND texturen_FIND_REQUIRED_${component})
    set(texturen_FOUND FALSE)
    if(component STREQUAL "screenshot")
      set(texturen_NOT_FOUND_MESSAGE "texturen::screenshot needs OpenGL's development files (libgl-dev), and a texturen built with OpenGL")
    else()
      set(texturen_NOT_FOUND_MESSAGE "texturen has no component ${component}; it has screenshot")
    endif()
  endif()
endforeach()
