# The RPM that `cpack -G RPM` makes of the same files as the Debian package: the shared summary
# and description, the licence, the home page, and a %changelog made from CHANGELOG.md.
set(KELMAR_URL "https://example.org/kelmar" CACHE STRING "The home page the packages name")
set(CPACK_PACKAGE_VENDOR "the KELMAR authors")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KELMAR_URL}")
set(CPACK_RPM_PACKAGE_SUMMARY "${KELMAR_SUMMARY}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${KELMAR_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Archiving")
set(CPACK_RPM_PACKAGE_URL "${KELMAR_URL}")
set(CPACK_RPM_PACKAGE_RELEASE 1)
# CPack has no field for the packager; rpmbuild takes it from this macro.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${KELMAR_MAINTAINER}")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
execute_process(COMMAND sh "${PROJECT_SOURCE_DIR}/cmake/rpm_changelog.sh"
                        "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${KELMAR_MAINTAINER}" 1
                OUTPUT_FILE "${PROJECT_BINARY_DIR}/rpm_changelog" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake/rpm_changelog.sh: no changelog for the RPM from CHANGELOG.md")
endif()
set(CPACK_RPM_CHANGELOG_FILE "${PROJECT_BINARY_DIR}/rpm_changelog")
# Folders that other packages own (the file system's, the shells'): the RPM claims only its own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1
    /usr/share/bash-completion /usr/share/bash-completion/completions
    /usr/share/zsh /usr/share/zsh/vendor-completions
    /usr/share/fish /usr/share/fish/vendor_completions.d)
