// SPDX-License-Identifier: MIT
#pragma once

// The invariant check of the fuzz targets: a broken invariant prints which one and stops the
// process, so that libFuzzer saves the input as a finding.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)
