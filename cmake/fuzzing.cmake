# SPDX-License-Identifier: MIT
# The fuzz targets (fuzz/): libFuzzer drivers built with clang. Every target of the project is
# instrumented for coverage so that the fuzzer can steer into the code under test. The same
# targets are built for aarch64 (the fuzz-arm64 preset), where they run under qemu-user.
#
# The code is C++23 and needs std::expected, which clang cannot use from GCC 12's library; the
# fuzz build therefore takes clang's own library, libc++ (16 or later). The libFuzzer runtime of
# Debian's clang is itself built against GCC's library, so the fuzz targets link that as well,
# for the runtime alone: the two libraries keep their names apart.
if(FLIP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FLIP_FUZZ needs clang (libFuzzer); configure with the fuzz preset")
  endif()
  # A cross build takes the target's libc++ from where its packages were unpacked, linked in
  # statically so that the emulator needs no more than the target's C and C++ runtimes.
  set(libcxx_compile -stdlib=libc++)
  set(libcxx_link -stdlib=libc++)
  if(FLIP_LIBCXX_ROOT)
    set(libcxx ${FLIP_LIBCXX_ROOT}/usr/lib/llvm-16)
    set(libcxx_compile -nostdinc++ -isystem ${libcxx}/include/c++/v1)
    list(APPEND libcxx_link -L${libcxx}/lib -static-libstdc++)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link ${libcxx_compile})
  add_link_options(${libcxx_link})

  include(CheckCXXSourceCompiles)
  block()
    set(CMAKE_CXX_STANDARD 23)
    list(JOIN libcxx_compile " " CMAKE_REQUIRED_FLAGS)
    set(CMAKE_REQUIRED_LINK_OPTIONS ${libcxx_link})
    check_cxx_source_compiles([[
      #include <expected>
      int main() { std::expected<int, int> e(1); return *e - 1; }
    ]] FLIP_HAVE_STD_EXPECTED)
  endblock()
  if(NOT FLIP_HAVE_STD_EXPECTED)
    message(FATAL_ERROR "the fuzz build needs clang with libc++ 16 or later, for std::expected "
                        "(Debian: clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev; for a "
                        "cross build, FLIP_LIBCXX_ROOT from fuzz/unpack_libcxx.sh)")
  endif()
endif()
