# SPDX-License-Identifier: MIT
# The fuzz targets (fuzz/): libFuzzer drivers built with clang. Every target of the project is
# instrumented for coverage so that the fuzzer can steer into the code under test. Built with
# GCC, for a processor whose clang has no libFuzzer here (aarch64, run under qemu-user: the
# fuzz-arm64 preset), the targets take the random-change driver fuzz/mutate_main.cc instead.
#
# The code is C++23 and needs std::expected, which clang cannot use from GCC 12's library; the
# fuzz build therefore takes clang's own library, libc++ (16 or later). The libFuzzer runtime of
# Debian's clang is itself built against GCC's library, so the fuzz targets link that as well,
# for the runtime alone: the two libraries keep their names apart.
if(FLIP_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link -stdlib=libc++)
  add_link_options(-stdlib=libc++)

  include(CheckCXXSourceCompiles)
  block()
    set(CMAKE_CXX_STANDARD 23)
    set(CMAKE_REQUIRED_FLAGS -stdlib=libc++)
    check_cxx_source_compiles([[
      #include <expected>
      int main() { std::expected<int, int> e(1); return *e - 1; }
    ]] FLIP_HAVE_STD_EXPECTED)
  endblock()
  if(NOT FLIP_HAVE_STD_EXPECTED)
    message(FATAL_ERROR "the fuzz build needs clang with libc++ 16 or later, for std::expected "
                        "(Debian: clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev)")
  endif()
endif()
