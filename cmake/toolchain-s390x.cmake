# s390x (64-bit IBM Z, big-endian), through Debian's g++-s390x-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TEXTUREN_CROSS_TRIPLE s390x-linux-gnu)
set(TEXTUREN_CROSS_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
