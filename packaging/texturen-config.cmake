# find_package(texturen): the image module as the target texturen::tga, with
# <texturen/tga.h> on its include path. It brings OpenGL along, which the
# screenshot operation calls.
include(CMakeFindDependencyMacro)
find_dependency(OpenGL)
include("${CMAKE_CURRENT_LIST_DIR}/texturen-targets.cmake")
