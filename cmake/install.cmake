# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, and the Debian package built from the same rules.
include(GNUInstallDirs)

# Compresses each INPUT:NAME pair into DIRECTORY/NAME when the project is built, as packages
# keep manual pages and changelogs, and sets OUT to the compressed files. gzip -n leaves the
# input's name and time out, so that the same input gives the same bytes.
function(flip_gzip_files out directory)
  find_program(FLIP_GZIP gzip REQUIRED)
  set(compressed)
  foreach(pair IN LISTS ARGN)
    string(REGEX REPLACE ":[^:]*$" "" input "${pair}")
    string(REGEX REPLACE "^.*:" "${directory}/" output "${pair}")
    add_custom_command(OUTPUT ${output} COMMAND ${FLIP_GZIP} -9n -c ${input} > ${output}
                       DEPENDS ${input} VERBATIM)
    list(APPEND compressed ${output})
  endforeach()
  set(${out} ${compressed} PARENT_SCOPE)
endfunction()

# The documents that go wherever the program goes (the Debian package has its own copyright file
# and changelogs instead).
set(FLIP_DOCUMENTS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/PERFORMANCE.md
                   ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

if(WIN32)
  # The Windows archive holds everything side by side: the program, its documents and the
  # PowerShell completion.
  install(TARGETS flip-text RUNTIME DESTINATION .)
  install(FILES ${FLIP_DOCUMENTS} ${PROJECT_SOURCE_DIR}/completion/flip-text.ps1 DESTINATION .)
else()
  install(TARGETS flip-text RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Stripped (cmake --install --strip, and every package), the program keeps no compiler
  # identification either: its .comment section says only which compiler built its objects.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/flip-text\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
  # The page carries the project version, so it is configured rather than copied, and whom
  # to send bug reports to: the packager who built this copy, once named, else the project.
  if(FLIP_PACKAGE_MAINTAINER MATCHES "^PLACEHOLDER")
    set(FLIP_BUG_REPORTS "the flip\\-text developers, where you got its sources")
  else()
    string(REPLACE "\\" "\\e" maintainer "${FLIP_PACKAGE_MAINTAINER}")
    string(REPLACE "-" "\\-" maintainer "${maintainer}")
    set(FLIP_BUG_REPORTS "${maintainer}, who built this copy")
  endif()
  set(FLIP_MANUAL_PAGE ${PROJECT_BINARY_DIR}/man/flip-text.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/flip-text.1.in ${FLIP_MANUAL_PAGE} @ONLY)
  if(FLIP_RPM_PACKAGE)
    # RPM systems keep the licence apart from the documents.
    list(REMOVE_ITEM FLIP_DOCUMENTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
            DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/${PROJECT_NAME})
  endif()
  # The packages install the page compressed.
  if(NOT FLIP_DEBIAN_PACKAGE AND NOT FLIP_RPM_PACKAGE)
    install(FILES ${FLIP_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  if(NOT FLIP_DEBIAN_PACKAGE)
    install(FILES ${FLIP_DOCUMENTS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
  set(completion ${PROJECT_SOURCE_DIR}/completion)
  install(FILES ${completion}/flip-text.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME flip-text)
  install(FILES ${completion}/_flip-text DESTINATION ${FLIP_ZSH_COMPLETION_DIR})
  install(FILES ${completion}/flip-text.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endif()

set(CPACK_PACKAGE_NAME flip-text)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The archives are named after the release: the version and its revision.
set(FLIP_RELEASE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${FLIP_PACKAGE_REVISION})
set(CPACK_PACKAGE_CONTACT ${FLIP_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reverse text or UTF-8 files, character by character")
set(CPACK_PACKAGE_DESCRIPTION
    "flip-text reverses its argument one Unicode scalar value at a time and
prints the result. With --file it reverses the contents of a UTF-8 file
instead, as a whole or, with --line-by-line, each line on its own; with
--output it writes the result into a file. Help and error screens are
coloured on terminals, as NO_COLOR, CLICOLOR_FORCE and CLICOLOR ask.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Every time stamp in a package is the source date, so that the same sources give the same
# bytes: the SOURCE_DATE_EPOCH of the environment, else the time of the last commit, else (in a
# tree without history) that of CHANGELOG.md. CPack reads it from its environment, which the
# project's CPack file sets unless the caller did.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(FLIP_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE FLIP_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT FLIP_SOURCE_DATE_EPOCH)
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CHANGELOG.md FLIP_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
# Sets OUT to the source date in string(TIMESTAMP)'s FORMAT, in UTC, for the packages'
# changelog entries. string(TIMESTAMP) formats the time that SOURCE_DATE_EPOCH holds, which is
# set for it and then put back as the caller had it.
function(flip_source_date out format)
  set(caller_date "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${FLIP_SOURCE_DATE_EPOCH})
  string(TIMESTAMP date "${format}" UTC)
  if(caller_date STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} ${caller_date})
  endif()
  set(${out} "${date}" PARENT_SCOPE)
endfunction()
# CPack would name the host's architecture; a cross build's Debian package is for its target.
if(CMAKE_CROSSCOMPILING AND FLIP_DEBIAN_PACKAGE)
  if(NOT FLIP_DEBIAN_ARCHITECTURE)
    message(FATAL_ERROR "The Debian package of a cross build needs dpkg-architecture (dpkg-dev)")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${FLIP_DEBIAN_ARCHITECTURE})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack-environment.cmake.in
               ${PROJECT_BINARY_DIR}/cpack-environment.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-environment.cmake)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # The Debian tree makes the package; any other tree a tarball of the installed files, which
  # the statically linked release build makes portable to any Linux of its architecture.
  if(FLIP_DEBIAN_PACKAGE)
    set(CPACK_GENERATOR DEB)
  elseif(FLIP_RPM_PACKAGE)
    set(CPACK_GENERATOR RPM)
  else()
    set(CPACK_GENERATOR TGZ)
    set(CPACK_PACKAGE_FILE_NAME ${FLIP_RELEASE_NAME}-${CMAKE_SYSTEM_PROCESSOR}-linux)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # A statically linked binary needs nothing; any other build takes its library
  # dependencies from what the binary actually links.
  if(NOT FLIP_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  if(FLIP_DEBIAN_PACKAGE)
    include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
  elseif(FLIP_RPM_PACKAGE)
    include(${CMAKE_CURRENT_LIST_DIR}/rpm.cmake)
  endif()
endif()

if(WIN32)
  # A zip archive, which every Windows opens without tools, with its checksums beside it.
  set(CPACK_GENERATOR ZIP)
  # The program is stripped when it is linked; stripping it again would write the time into
  # its header.
  set(CPACK_STRIP_FILES OFF)
  set(CPACK_PACKAGE_FILE_NAME ${FLIP_RELEASE_NAME}-${CMAKE_SYSTEM_PROCESSOR}-windows)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake)
endif()

include(CPack)

# The tree that makes the package checks it: the package is built with the tree's own CPack
# configuration, unpacked and its metadata and program checked (ctest --preset package).
if(FLIP_TEST_PACKAGE AND FLIP_DEBIAN_PACKAGE AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  enable_testing()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME package.deb
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/install/check_package.py
                   --cpack ${CMAKE_CPACK_COMMAND} --build-dir ${PROJECT_BINARY_DIR}
                   --source-dir ${PROJECT_SOURCE_DIR} --page ${FLIP_MANUAL_PAGE}
                   --version ${PROJECT_VERSION}-${FLIP_PACKAGE_REVISION}
                   --source-date-epoch ${FLIP_SOURCE_DATE_EPOCH}
                   --zsh-dir ${FLIP_ZSH_COMPLETION_DIR} --scratch ${PROJECT_BINARY_DIR}/package-test
                   "--architecture=${FLIP_DEBIAN_ARCHITECTURE}" --launcher "${FLIP_E2E_LAUNCHER}")
  set_tests_properties(package.deb PROPERTIES LABELS package)
endif()

if(FLIP_TEST_PACKAGE AND FLIP_RPM_PACKAGE)
  enable_testing()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME package.rpm
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/install/check_rpm.py
                   --cpack ${CMAKE_CPACK_COMMAND} --build-dir ${PROJECT_BINARY_DIR}
                   --source-dir ${PROJECT_SOURCE_DIR} --page ${FLIP_MANUAL_PAGE}
                   --version ${PROJECT_VERSION} --revision ${FLIP_PACKAGE_REVISION}
                   --source-date-epoch ${FLIP_SOURCE_DATE_EPOCH}
                   --rpmlint-config ${PROJECT_SOURCE_DIR}/cmake/rpm/rpmlint.toml
                   --scratch ${PROJECT_BINARY_DIR}/package-test)
  set_tests_properties(package.rpm PROPERTIES LABELS package)
endif()

if(FLIP_TEST_PACKAGE AND WIN32)
  enable_testing()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME package.windows
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/install/check_windows_package.py
                   --cpack ${CMAKE_CPACK_COMMAND} --cmake ${CMAKE_COMMAND}
                   --build-dir ${PROJECT_BINARY_DIR} --source-dir ${PROJECT_SOURCE_DIR}
                   --toolchain ${CMAKE_TOOLCHAIN_FILE} --version ${PROJECT_VERSION}
                   --revision ${FLIP_PACKAGE_REVISION}
                   --scratch ${PROJECT_BINARY_DIR}/package-test)
  set_tests_properties(package.windows PROPERTIES LABELS package)
endif()
