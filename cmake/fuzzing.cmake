# The fuzz targets (fuzz/): libFuzzer drivers built with clang. Every target of the project is
# instrumented for coverage so that the fuzzer can steer into the code under test.
if(FLIP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FLIP_FUZZ needs clang (libFuzzer); configure with the fuzz preset")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)

  # Clang 14 cannot use the std::expected of GCC 12's library; fuzz/compat fills the gap.
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles([[
    #include <expected>
    int main() { std::expected<int, int> e(1); return *e - 1; }
  ]] FLIP_HAVE_STD_EXPECTED)
  if(NOT FLIP_HAVE_STD_EXPECTED)
    include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/fuzz/compat)
  endif()
endif()
