# SPDX-License-Identifier: MIT
# Language level and warnings shared by every target of the project. Targets link this
# interface library instead of the project setting global flags.
add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_17)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(project_options INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow>
    $<$<CXX_COMPILER_ID:MSVC>:/W4 /utf-8>)

# Debian's build flags, as its own packages are built with (dpkg-buildflags, every hardening
# feature: bind-now, fortified functions, read-only relocations, stack protector; PIE is the
# compiler's default): what lintian asks of a program in a Debian package. The build type
# keeps the choice of optimisation and debug information.
option(CRASHREPORTER_DEBIAN_BUILD_FLAGS
    "Build with Debian's hardening flags from dpkg-buildflags (package dpkg-dev), as the release preset does"
    OFF)
crashreporter_shapes_program(CRASHREPORTER_DEBIAN_BUILD_FLAGS)
if(CRASHREPORTER_DEBIAN_BUILD_FLAGS AND NOT WIN32)
    find_program(CRASHREPORTER_DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT CRASHREPORTER_DPKG_BUILDFLAGS)
        message(FATAL_ERROR "CRASHREPORTER_DEBIAN_BUILD_FLAGS needs dpkg-buildflags: install "
            "dpkg-dev, or set it OFF")
    endif()
    foreach(flags CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
        # The source folder is the one the flags' file-prefix map takes as ".".
        execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${CRASHREPORTER_DPKG_BUILDFLAGS} --get ${flags}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE debian_flags OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(debian_${flags} UNIX_COMMAND "${debian_flags}")
        list(FILTER debian_${flags} EXCLUDE REGEX "^-(g|O[0-9s]?)$")
    endforeach()
    target_compile_options(project_options INTERFACE ${debian_CPPFLAGS}
        "$<$<COMPILE_LANGUAGE:C>:${debian_CFLAGS}>"
        "$<$<COMPILE_LANGUAGE:CXX>:${debian_CXXFLAGS}>")
    target_link_options(project_options INTERFACE ${debian_LDFLAGS})
endif()
