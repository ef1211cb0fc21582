# SPDX-License-Identifier: MIT
# Builds every target with the listed sanitizers (a comma-separated list, such as
# "address,undefined"). Any finding stops the process at once with a report: nothing recovers
# and carries on, so a finding can never pass as a clean run.
if(FLIP_SANITIZE)
  if(FLIP_STATIC)
    message(FATAL_ERROR "FLIP_SANITIZE needs a dynamically linked executable; turn FLIP_STATIC off")
  endif()
  add_compile_options(-fsanitize=${FLIP_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${FLIP_SANITIZE})
endif()

# The executable replaces the global operator new and delete (src/new_delete.cc, linked
# into the executable only, never into the tests). Under the sanitizers the replacement stays
# in: it allocates with malloc and frees with free, which AddressSanitizer intercepts, so every
# heap error is still found and the executable under test is the one that ships. What is lost is
# only the check that new and delete are paired, which the unit tests (built without the
# replacement) keep. The test preset lets a failed malloc return null instead of stopping
# (allocator_may_return_null), so the program's own out-of-memory paths run as in a release
# build.
