# SPDX-License-Identifier: MIT
# Names a maker gives the program and its package, and where the installed files go.
set(CRASHREPORTER_PROGRAM_NAME "crashreporter" CACHE STRING
    "File name of the installed program (Windows adds .exe). In /usr/bin a generic name such as crashreporter can clash with another product's reporter; name it after the product, for example orvane-crash-report.")
crashreporter_shapes_program(CRASHREPORTER_PROGRAM_NAME)
set(CRASHREPORTER_PACKAGE_NAME "crashreporter" CACHE STRING
    "Name of the Debian package and of the ZIP archive, and the folder of the documents (share/doc/NAME): lower-case letters, digits and + - . as Debian's package names, for example orvane-crash-reporter")
crashreporter_shapes_program(CRASHREPORTER_PACKAGE_NAME)
set(CRASHREPORTER_PACKAGE_MAINTAINER "Orvane crash reporter developers <${CRASHREPORTER_SUPPORT_EMAIL}>"
    CACHE STRING "Maintainer field of the Debian package: a name and an address in angle brackets")
crashreporter_shapes_program(CRASHREPORTER_PACKAGE_MAINTAINER)
if(NOT CRASHREPORTER_PACKAGE_NAME MATCHES "^[a-z0-9][a-z0-9+.-]+$")
    message(FATAL_ERROR "CRASHREPORTER_PACKAGE_NAME must be a Debian package name (lower-case "
        "letters, digits, + - .), not \"${CRASHREPORTER_PACKAGE_NAME}\"")
endif()
if(NOT CRASHREPORTER_PROGRAM_NAME MATCHES "^[A-Za-z0-9_][A-Za-z0-9_+.-]*$")
    message(FATAL_ERROR "CRASHREPORTER_PROGRAM_NAME must be a plain file name, not "
        "\"${CRASHREPORTER_PROGRAM_NAME}\"")
endif()

# The documents go where Debian's tools look for a package's copyright: share/doc/PACKAGE.
# An explicit -DCMAKE_INSTALL_DOCDIR still wins.
include(GNUInstallDirs)
get_property(crashreporter_docdir_setting CACHE CMAKE_INSTALL_DOCDIR PROPERTY VALUE)
if(NOT crashreporter_docdir_setting)
    set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CRASHREPORTER_PACKAGE_NAME})
endif()
