# SPDX-License-Identifier: MIT
# The msi target of a Windows build: PACKAGE-VERSION-RELEASE-win64.msi in the build folder
# (CRASHREPORTER_PACKAGE_VERSION and _RELEASE, as the ZIP is named), made with
# msitools' wixl from the Runtime component, the files of the ZIP. It installs per machine into
# Program Files\PACKAGE, with an uninstall entry, silently with msiexec /qn, and replaces an
# older version of the same package (a major upgrade). Its upgrade code is a name-based UUID
# (SHA-1, RFC 4122) of the package name in the namespace below, so it stays the same for every
# build of one package and differs between packages; the product code is one of the package
# name, the version and the release. Included once the program and its licence texts have their targets.
find_program(CRASHREPORTER_WIXL wixl)
# The Manufacturer and the uninstall entry's Publisher: the maintainer's name, without the address.
string(REGEX REPLACE " *<[^>]*> *$" "" crashreporter_msi_manufacturer "${CRASHREPORTER_PACKAGE_MAINTAINER}")
set(crashreporter_msi_script ${CMAKE_BINARY_DIR}/make-msi.cmake)
# The variables a caller (a test making a later version) sets on the command line win.
file(CONFIGURE OUTPUT ${crashreporter_msi_script} CONTENT [=[
# Made by cmake/Msi.cmake: cmake [-Dversion=VERSION -Drelease=RELEASE -Doutput=FILE] -P make-msi.cmake
cmake_minimum_required(VERSION 3.21)
set(binary_dir [==[@CMAKE_BINARY_DIR@]==])
set(wixl [==[@CRASHREPORTER_WIXL@]==])
set(template [==[@PROJECT_SOURCE_DIR@/cmake/Product.wxs.in]==])
set(namespace 9d0e6f0c-3b51-4c3e-8a5e-5b0f3f6c2a17)
set(package [==[@CRASHREPORTER_PACKAGE_NAME@]==])
set(name [==[@CRASHREPORTER_PACKAGE_NAME@]==])
set(manufacturer [==[@crashreporter_msi_manufacturer@]==])
if(NOT DEFINED version)
    set(version [==[@CRASHREPORTER_PACKAGE_VERSION@]==])
endif()
if(NOT DEFINED release)
    set(release [==[@CRASHREPORTER_PACKAGE_RELEASE@]==])
endif()
if(NOT DEFINED output)
    set(output ${binary_dir}/${package}-${version}-${release}-win64.msi)
endif()
include([==[@PROJECT_SOURCE_DIR@/cmake/make_msi.cmake]==])
]=] @ONLY)
# Signed as it is made, with the program's certificate, when the build signs (Signing.cmake).
crashreporter_sign_command(crashreporter_msi_sign
    ${CMAKE_BINARY_DIR}/${CRASHREPORTER_PACKAGE_NAME}-${CRASHREPORTER_PACKAGE_FULL_VERSION}-win64.msi
    "${CRASHREPORTER_WINDOW_TITLE}")
add_custom_target(msi
    COMMAND ${CMAKE_COMMAND} -P ${crashreporter_msi_script}
    ${crashreporter_msi_sign}
    COMMENT "Making the MSI of the Runtime component"
    VERBATIM)
add_dependencies(msi crashreporter)
if(TARGET third_party_licenses)
    add_dependencies(msi third_party_licenses)
endif()
