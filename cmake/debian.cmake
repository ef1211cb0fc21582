# SPDX-License-Identifier: MIT
# The Debian package as the policy asks: the manual page and the changelogs compressed with
# `gzip -9n`, the copyright in the machine-readable form, a Debian revision, and the changelog
# entry dated at the source date (cmake/install.cmake).
flip_source_date(FLIP_DEBIAN_DATE "%a, %d %b %Y %H:%M:%S +0000")

# A text as the body of a copyright-file field: every line indented by one space, an empty
# line as " .".
function(flip_debian_field_text out text)
  string(STRIP "${text}" text)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()

# Both licence texts come from LICENSE, where the project keeps them: the project's own from
# its permission notice to the first rule, the Unicode one from its title to the data
# package's notice.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" mit_start)
string(FIND "${license}" "\n\n---" mit_end)
string(FIND "${license}" "UNICODE LICENSE V3" unicode_start)
string(FIND "${license}" "\n\n@unicode/" unicode_end)
if(mit_start LESS 0 OR mit_end LESS mit_start OR unicode_start LESS 0
   OR unicode_end LESS unicode_start)
  message(FATAL_ERROR "LICENSE does not hold the MIT and Unicode texts in the expected order")
endif()
math(EXPR length "${mit_end} - ${mit_start}")
string(SUBSTRING "${license}" ${mit_start} ${length} text)
flip_debian_field_text(FLIP_MIT_TEXT "${text}")
math(EXPR length "${unicode_end} - ${unicode_start}")
string(SUBSTRING "${license}" ${unicode_start} ${length} text)
flip_debian_field_text(FLIP_UNICODE_TEXT "${text}")

set(debian ${PROJECT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${debian}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.Debian.in ${debian}/changelog.Debian
               @ONLY)

flip_gzip_files(compressed ${debian} "${FLIP_MANUAL_PAGE}:flip-text.1.gz"
                "${PROJECT_SOURCE_DIR}/CHANGELOG.md:changelog.gz"
                "${debian}/changelog.Debian:changelog.Debian.gz")
add_custom_target(flip_debian_files ALL DEPENDS ${compressed})

install(FILES ${debian}/flip-text.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${debian}/copyright ${debian}/changelog.gz ${debian}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/flip-text)

set(CPACK_DEBIAN_PACKAGE_RELEASE ${FLIP_PACKAGE_REVISION})
