# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit Arm Linux with clang, for the fuzz targets: Debian's clang takes
# libFuzzer's aarch64 runtime from libclang-rt-16-dev:arm64, and the target's libc++ from
# Debian's arm64 packages unpacked into FLIP_LIBCXX_ROOT (fuzz/unpack_libcxx.sh), since they do
# not install beside the host's. The programs run under qemu-user, as those of the GCC cross
# build do (the top CMakeLists.txt names the emulator).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_COMPILER_TARGET ${triple})

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
