# SPDX-License-Identifier: MIT
# The release: the tree of the `dist` preset builds no program of its own. It runs the workflow
# preset of each package and archive, which builds, makes and checks it in its own tree, copies
# what each made into one folder named after the release (build/dist/flip-text-0.1.3-2), writes
# there one SHA256SUMS that lists them all, and checks the set (ctest --preset dist:
# tests/install/check_release.py).
#
# FLIP_DIST_ARTEFACTS holds one entry per file of the release: the workflow preset that makes
# it, then the file, relative to the source tree. A new package or archive is one more entry
# here, made and checked by its own workflow; nothing else changes.
set(release ${PROJECT_VERSION}-${FLIP_PACKAGE_REVISION})
set(FLIP_DIST_ARTEFACTS
    "package build/package/flip-text_${release}_amd64.deb"
    "rpm build/rpm/flip-text-${release}.x86_64.rpm"
    "release build/release/flip-text-${release}-x86_64-linux.tar.gz"
    "arm64-package build/arm64-package/flip-text_${release}_arm64.deb"
    "arm64 build/arm64/flip-text-${release}-aarch64-linux.tar.gz"
    "windows-package build/windows-package/flip-text-${release}-x86_64-windows.zip")

# The folder is made anew, so that it holds this release's files only.
set(folder ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${release})
add_custom_target(flip_dist_folder
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
  VERBATIM)
set(files)
set(steps)
foreach(entry IN LISTS FLIP_DIST_ARTEFACTS)
  separate_arguments(entry UNIX_COMMAND "${entry}")
  list(GET entry 0 preset)
  list(GET entry 1 made)
  get_filename_component(name ${made} NAME)
  # Always run, since the workflow itself knows what is up to date, and one at a time (the
  # terminal's), since each builds with every processor it is given.
  add_custom_target(flip_dist_${preset}
    COMMAND ${CMAKE_COMMAND} --workflow --preset ${preset}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${made} ${folder}/${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    USES_TERMINAL
    VERBATIM)
  add_dependencies(flip_dist_${preset} flip_dist_folder)
  list(APPEND steps flip_dist_${preset})
  list(APPEND files ${folder}/${name})
endforeach()

string(REPLACE ";" "$<SEMICOLON>" packages "${files}")
add_custom_target(flip_dist ALL
  COMMAND ${CMAKE_COMMAND} -DCPACK_PACKAGE_FILES=${packages}
          -DCPACK_PACKAGE_DIRECTORY=${folder}
          -P ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake
  COMMENT "Listing the release in SHA256SUMS"
  VERBATIM)
add_dependencies(flip_dist ${steps})

enable_testing()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
list(TRANSFORM files REPLACE "^.*/" "")
add_test(NAME release.artefacts
         COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/install/check_release.py
                 --dir ${folder} --release ${release}
                 --changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md --scratch
                 ${PROJECT_BINARY_DIR}/release-test ${files})
set_tests_properties(release.artefacts PROPERTIES LABELS package)
