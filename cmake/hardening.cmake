# SPDX-License-Identifier: MIT
# Hardening: the stack protector, _FORTIFY_SOURCE, read-only relocations bound at start-up
# (RELRO and BIND_NOW) and a position-independent executable, for every target of the build.
#
# The Debian package's build takes its compiler and linker flags from dpkg-buildflags with every
# hardening feature, as each Debian package's build does; PIE is the compiler's default there.
# The optimisation level stays the build type's, which comes after them on the command line.
# Any other build that asks for hardening (the static release) gets the same protections by
# name; linked statically, the program is a static PIE, so that its addresses are random too.
# The stack protector stays on in the vector kernels as well: it guards the few of them that
# keep an array on the stack once per call, not per byte: on 16 MiB of mixed text it adds
# about 0.3 % to the instructions of the line kernel and less to the others, and nothing to
# their speed beyond the noise of the benchmark.
if(FLIP_DPKG_BUILDFLAGS)
  find_program(FLIP_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags REQUIRED)
  # Run in the source directory, whose path the debug information then names as "."; asked for
  # the target's architecture in a cross build.
  set(target "")
  if(FLIP_DEBIAN_ARCHITECTURE)
    set(target DEB_HOST_ARCH=${FLIP_DEBIAN_ARCHITECTURE})
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${target}
              ${FLIP_DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE flags
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(dpkg_${kind} "${flags}")
  endforeach()
  string(APPEND CMAKE_CXX_FLAGS " ${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${dpkg_LDFLAGS}")
elseif(FLIP_HARDEN)
  if(WIN32)
    message(FATAL_ERROR "FLIP_HARDEN names ELF protections; the Windows build has none of them")
  endif()
  string(APPEND CMAKE_CXX_FLAGS " -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fPIE")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,-z,relro -Wl,-z,now")
  if(NOT FLIP_STATIC)
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -pie")
  endif()
endif()
