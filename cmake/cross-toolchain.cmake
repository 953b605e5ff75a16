# What the cross toolchain files share: Debian's cross compiler for
# TEXTUREN_CROSS_TRIPLE, its sysroot /usr/TRIPLE for libraries and headers, and
# qemu-user as the emulator through which CMake and CTest run the target's
# programs (the tests, the seed-corpus generator, the default texture). No
# binfmt_misc registration is needed: every program is started through qemu.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TEXTUREN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TEXTUREN_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TEXTUREN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# GoogleTest comes from a build of Debian's sources for the target, found
# through GTest_DIR outside the sysroot.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${TEXTUREN_CROSS_QEMU} -L /usr/${TEXTUREN_CROSS_TRIPLE})
