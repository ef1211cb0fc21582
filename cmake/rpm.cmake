# SPDX-License-Identifier: MIT
# The RPM package, for Fedora, RHEL and openSUSE, made by CPack's RPM generator from the same
# install rules as the other packages. It holds the statically linked release program, which
# runs whatever C and C++ libraries the system has; the completions go where Fedora's shells
# read them (bash-completion's folder, zsh's site-functions, fish's vendor completions), which
# the install rules' defaults already are; the licence goes where RPM systems keep licences,
# marked as one; the manual page is compressed with gzip, as Fedora's are. rpmbuild takes every
# time stamp from the source date (cmake/install.cmake).
flip_gzip_files(compressed ${PROJECT_BINARY_DIR}/rpm "${FLIP_MANUAL_PAGE}:flip-text.1.gz")
add_custom_target(flip_rpm_files ALL DEPENDS ${compressed})
install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_RPM_PACKAGE_RELEASE ${FLIP_PACKAGE_REVISION})
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE "MIT AND Unicode-3.0")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_PACKAGE_VENDOR "The flip-text developers")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_SUMMARY "Reverse text or UTF-8 files, character by character")
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/flip-text/LICENSE")
# Only the package's own folders are its; the system's (/usr/share/man and the like) are not.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/bash-completion /usr/share/bash-completion/completions /usr/share/fish
    /usr/share/fish/vendor_completions.d /usr/share/licenses /usr/share/man /usr/share/man/man1
    /usr/share/zsh /usr/share/zsh/site-functions)

# The changelog entry is dated at the source date.
flip_source_date(FLIP_RPM_DATE "%a %b %d %Y")
configure_file(${CMAKE_CURRENT_LIST_DIR}/rpm/changelog.in ${PROJECT_BINARY_DIR}/rpm/changelog
               @ONLY)
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm/changelog)

# The same sources give the same bytes: the build time and every file's time are the source
# date, and the build host is not named.
set(CPACK_RPM_SPEC_INSTALL_POST "find %{buildroot} -exec touch -h -d @$SOURCE_DATE_EPOCH {} +")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define use_source_date_epoch_as_buildtime 1
%define _buildhost reproducible
%define _build_id_links none
%define packager ${FLIP_PACKAGE_MAINTAINER}")
