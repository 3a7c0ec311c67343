# SPDX-License-Identifier: MIT
# Names a maker gives the program and its package, and where the installed files go.
set(CRASHREPORTER_PROGRAM_NAME "crashreporter" CACHE STRING
    "File name of the installed program (Windows adds .exe); name it after the product, for example orvane-crash-report, so that a process list says whose it is.")
crashreporter_shapes_program(CRASHREPORTER_PROGRAM_NAME)
set(CRASHREPORTER_PACKAGE_NAME "crashreporter" CACHE STRING
    "Name of the Debian package and of the ZIP archive, and the folder of the documents (share/doc/NAME): lower-case letters, digits and + - . as Debian's package names, for example orvane-crash-reporter")
crashreporter_shapes_program(CRASHREPORTER_PACKAGE_NAME)
set(CRASHREPORTER_PACKAGE_MAINTAINER "Orvane crash reporter developers <${CRASHREPORTER_SUPPORT_EMAIL}>"
    CACHE STRING "Maintainer field of the Debian package: a name and an address in angle brackets")
crashreporter_shapes_program(CRASHREPORTER_PACKAGE_MAINTAINER)
# The maker's version of what they ship: a rebuild with a new report URL needs a newer package
# version, or apt keeps the old program. The program and the launcher keep the reporter's own
# version (the project's).
set(CRASHREPORTER_PACKAGE_VERSION "${PROJECT_VERSION}" CACHE STRING
    "Version of the packages and archives (the Debian package's upstream version), for example the product's 4.2.1; the program and the launcher keep the reporter's own")
crashreporter_shapes_program(CRASHREPORTER_PACKAGE_VERSION)
set(CRASHREPORTER_PACKAGE_RELEASE "1" CACHE STRING
    "Release of the packages of one CRASHREPORTER_PACKAGE_VERSION (the Debian revision): raise it for each rebuild of the same version, for example 3 gives 4.2.1-3")
crashreporter_shapes_program(CRASHREPORTER_PACKAGE_RELEASE)
# Each name as what reads it takes it: Debian's package names and version syntax (an upstream
# version starting with a digit, a revision without a hyphen, no epoch, which no archive name
# could carry), a plain file name. Rows: setting, pattern, what it must be.
set(crashreporter_name_rules
    CRASHREPORTER_PACKAGE_NAME "^[a-z0-9][a-z0-9+.-]+$"
    "a Debian package name (lower-case letters, digits, + - .)"
    CRASHREPORTER_PROGRAM_NAME "^[A-Za-z0-9_][A-Za-z0-9_+.-]*$" "a plain file name"
    CRASHREPORTER_PACKAGE_VERSION "^[0-9][A-Za-z0-9.+~-]*$"
    "a Debian upstream version (a digit first, then letters, digits and . + ~ -)"
    CRASHREPORTER_PACKAGE_RELEASE "^[A-Za-z0-9.+~]+$"
    "a Debian revision (letters, digits and . + ~)")
while(crashreporter_name_rules)
    list(POP_FRONT crashreporter_name_rules setting pattern form)
    if(NOT "${${setting}}" MATCHES "${pattern}")
        message(FATAL_ERROR "${setting} must be ${form}, not \"${${setting}}\"")
    endif()
endwhile()
# The version the packages and archives are named with.
set(CRASHREPORTER_PACKAGE_FULL_VERSION
    "${CRASHREPORTER_PACKAGE_VERSION}-${CRASHREPORTER_PACKAGE_RELEASE}")

# The launcher's library goes where Debian's compilers look for a library of this system's
# architecture (lib/x86_64-linux-gnu), as a Debian package must put it. An explicit
# -DCMAKE_INSTALL_LIBDIR still wins.
if(NOT WIN32 AND CMAKE_LIBRARY_ARCHITECTURE)
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
        "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)
# The documents go where Debian's tools look for a package's copyright: share/doc/PACKAGE.
# An explicit -DCMAKE_INSTALL_DOCDIR still wins.
get_property(crashreporter_docdir_setting CACHE CMAKE_INSTALL_DOCDIR PROPERTY VALUE)
if(NOT crashreporter_docdir_setting)
    set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CRASHREPORTER_PACKAGE_NAME})
endif()
# The launcher's documents are those of a package of their own, the -dev one, whose files
# may not clash with the program's.
set(CRASHREPORTER_DEVELOPMENT_DOCDIR ${CMAKE_INSTALL_DOCDIR}-dev)
# The program is started by the maker's crash handler, never by a user: on Linux it sits in
# libexec, in a folder of the package's own, where Debian puts such programs; on Windows beside
# its documents' folder, in bin.
if(WIN32)
    set(CRASHREPORTER_PROGRAM_DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
    set(CRASHREPORTER_PROGRAM_DESTINATION
        ${CMAKE_INSTALL_LIBEXECDIR}/${CRASHREPORTER_PACKAGE_NAME})
endif()
