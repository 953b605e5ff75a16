# arm64 (64-bit ARM, little-endian), through Debian's g++-aarch64-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TEXTUREN_CROSS_TRIPLE aarch64-linux-gnu)
set(TEXTUREN_CROSS_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
