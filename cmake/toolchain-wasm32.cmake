# WebAssembly (wasm32) for the npm package in web/: Debian's clang and wasm-ld,
# with wasi-libc and LLVM's libc++ for wasm32 in /usr (their include and lib
# folders wasm32-wasi). Nothing runs at build time, so no emulator: the project
# is configured with -DTEXTUREN_OPENGL=OFF -DTEXTUREN_PICTURES=OFF
# -DTEXTUREN_TESTS=OFF and only web/'s targets are built (scripts/web).

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(triple wasm32-wasi)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_SYSROOT /usr)
# A module of its own cannot be tried by running it: CMake's checks link a
# static library instead of a program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# No exceptions (Debian's libc++abi for wasm32 has none to throw), and the
# module's code gathered by function so that the link keeps only what is called.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti -ffunction-sections -fdata-sections")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
