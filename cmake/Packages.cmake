# SPDX-License-Identifier: MIT
# The packages CPack makes of what a maker ships, the Runtime and Development components:
# `cpack` in a Linux build gives Debian packages, in a Windows build ZIP archives. Included
# after every install rule, whose components it looks at.
set(CPACK_PACKAGE_NAME ${CRASHREPORTER_PACKAGE_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "crash dialog that sends a program's crash report")
set(CPACK_PACKAGE_VERSION ${CRASHREPORTER_PACKAGE_VERSION})
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${CRASHREPORTER_PACKAGE_NAME}-${CRASHREPORTER_PACKAGE_FULL_VERSION}-Source)
# One line feed per line of Debian's extended description, which lintian wants within 80
# columns.
set(CPACK_PACKAGE_DESCRIPTION "The dialog a program's crash handler starts after a crash: \
it tells\nthe user what happened, takes a comment and an e-mail address, and uploads\nthe \
crash report (a minidump) to the maker's server.")
set(CPACK_STRIP_FILES ON)
# One package of each component a maker ships: the program (Runtime), and the launcher that
# the maker links into their own program (Development), which a user's machine never needs.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_COMPONENTS_ALL Runtime Development)
# Each description's first line is its package's synopsis.
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "launcher that starts a crash dialog from a crash handler
The static library, its C header and CMake package files
(find_package(CrashReporterLauncher)) that a program links to start its
crash dialog, ${CRASHREPORTER_PACKAGE_NAME}, from its crash handler.")

# CPack's source package (the package_source target) would take the whole source folder, build
# and install folders and untracked files with it: it holds the Source component instead, whose
# archive is the commit built.
set(CPACK_SOURCE_INSTALLED_DIRECTORIES "")
set(CPACK_SOURCE_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Source;/")
set(CPACK_SOURCE_GENERATOR TGZ)

if(WIN32)
    # Archives that each unpack into the one folder named after the program's, so that side by
    # side they make one tree: the program's, the SDK of the launcher, and, when the build
    # installs it, the source a maker must ship or offer with the static Qt.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
    set(CPACK_PACKAGE_FILE_NAME ${CRASHREPORTER_PACKAGE_NAME}-${CRASHREPORTER_PACKAGE_FULL_VERSION}-win64)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_ARCHIVE_RUNTIME_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
    set(CPACK_ARCHIVE_DEVELOPMENT_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-sdk)
    get_cmake_property(crashreporter_components COMPONENTS)
    if(Source IN_LIST crashreporter_components)
        list(APPEND CPACK_COMPONENTS_ALL Source)
        set(CPACK_ARCHIVE_SOURCE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-source)
    endif()
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_RELEASE ${CRASHREPORTER_PACKAGE_RELEASE})
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CRASHREPORTER_PACKAGE_MAINTAINER})
    set(CPACK_DEBIAN_PACKAGE_SOURCE ${CRASHREPORTER_PACKAGE_NAME})
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${CRASHREPORTER_PACKAGE_NAME})
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
    # libcurl is opened when the first upload starts (CRASHREPORTER_CURL_LIBRARY), so
    # dpkg-shlibdeps cannot see it; libcurl4 holds Debian's libcurl.so.4. It verifies an https
    # report URL against the system's certificates, which an install without recommends
    # leaves out unless named.
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libcurl4, ca-certificates")
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${CRASHREPORTER_PACKAGE_NAME}-dev)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
    # CPack would put the package's synopsis ahead of each component's own.
    unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
    # The documents only a Debian package has, written into each package's documentation
    # folder once CPack has installed the components (cmake/DebianDocuments.cmake).
    set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianDocuments.cmake)
    set(CPACK_CRASHREPORTER_UPSTREAM ${PROJECT_NAME})
    set(CPACK_CRASHREPORTER_VERSION ${PROJECT_VERSION})
    set(CPACK_CRASHREPORTER_PACKAGE_VERSION ${CRASHREPORTER_PACKAGE_FULL_VERSION})
    set(CPACK_CRASHREPORTER_DOCDIRS
        "Runtime=${CMAKE_INSTALL_DOCDIR}" "Development=${CRASHREPORTER_DEVELOPMENT_DOCDIR}")
    # What the program holds of others' code, which its copyright file names beside its own.
    set(CPACK_CRASHREPORTER_PROGRAM
        ${CRASHREPORTER_PROGRAM_DESTINATION}/${CRASHREPORTER_PROGRAM_NAME})
    set(CPACK_CRASHREPORTER_STRIP ${CMAKE_STRIP})
    set(CPACK_CRASHREPORTER_LINKED_IN "")
    if(CRASHREPORTER_GZIP_UPLOAD)
        list(APPEND CPACK_CRASHREPORTER_LINKED_IN
            "libdeflate (compresses the report)=${CRASHREPORTER_LIBDEFLATE_LIBRARY}")
    endif()
endif()
include(CPack)
