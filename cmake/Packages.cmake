# SPDX-License-Identifier: MIT
# The packages CPack makes of what a maker ships, the Runtime component: `cpack` in a Linux
# build gives a Debian package, in a Windows build a ZIP archive. Included after every install
# rule, whose components it looks at.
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
# Packages hold what a maker ships (the Runtime component), never the launcher that the maker
# links into their own program.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Runtime;/")

# CPack's source package (the package_source target) would take the whole source folder, build
# and install folders and untracked files with it: it holds the Source component instead, whose
# archive is the commit built.
set(CPACK_SOURCE_INSTALLED_DIRECTORIES "")
set(CPACK_SOURCE_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Source;/")
set(CPACK_SOURCE_GENERATOR TGZ)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
    set(CPACK_PACKAGE_FILE_NAME ${CRASHREPORTER_PACKAGE_NAME}-${CRASHREPORTER_PACKAGE_FULL_VERSION}-win64)
    # The source a maker must ship or offer with the static Qt, when the build installs it,
    # goes into an archive of its own beside the program's.
    get_cmake_property(crashreporter_components COMPONENTS)
    if(Source IN_LIST crashreporter_components)
        set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
        set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
        # Each archive unpacks into a folder of its own, as the archive of one component does.
        set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
        set(CPACK_COMPONENTS_ALL Runtime Source)
        set(CPACK_ARCHIVE_RUNTIME_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
        set(CPACK_ARCHIVE_SOURCE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-source)
    endif()
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_RELEASE ${CRASHREPORTER_PACKAGE_RELEASE})
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CRASHREPORTER_PACKAGE_MAINTAINER})
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # libcurl is opened when the first upload starts (CRASHREPORTER_CURL_LIBRARY), so
    # dpkg-shlibdeps cannot see it; libcurl4 holds Debian's libcurl.so.4.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS libcurl4)
    # The documents only a Debian package has, made from what the Runtime component installs.
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};DebianPackage;/")
    install(CODE "
        set(CRASHREPORTER_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
        set(CRASHREPORTER_UPSTREAM \"${PROJECT_NAME}\")
        set(CRASHREPORTER_PACKAGE \"${CRASHREPORTER_PACKAGE_NAME}\")
        set(CRASHREPORTER_VERSION \"${PROJECT_VERSION}\")
        set(CRASHREPORTER_PACKAGE_VERSION \"${CRASHREPORTER_PACKAGE_FULL_VERSION}\")
        set(CRASHREPORTER_MAINTAINER \"${CRASHREPORTER_PACKAGE_MAINTAINER}\")"
        COMPONENT DebianPackage EXCLUDE_FROM_ALL)
    install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/DebianDocuments.cmake
        COMPONENT DebianPackage EXCLUDE_FROM_ALL)
endif()
include(CPack)
