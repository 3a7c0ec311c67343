# SPDX-License-Identifier: MIT
# Which cache variables shape the program a maker ships: SOURCE.md's rebuild command gives each
# of them with the value this build has, so a rebuild from the offered source is the same
# program. A setting is marked where it is made; at the end of the configure every
# CRASHREPORTER_ cache variable must be one of them or a place of a tool or dependency below,
# so a new setting cannot be left out of the offer by forgetting it.

# crashreporter_shapes_program(NAME...): NAME's value is part of the program (or of what is
# shipped with it).
function(crashreporter_shapes_program)
    set_property(GLOBAL APPEND PROPERTY CRASHREPORTER_PROGRAM_SETTINGS ${ARGN})
endfunction()
crashreporter_shapes_program(CMAKE_BUILD_TYPE)

# Places of the tools and dependencies the build uses, and switches of what else it builds:
# the program is the same whatever they are. SOURCE.md names the dependencies' sources itself.
set(crashreporter_settings_shaping_nothing
    CRASHREPORTER_DEVELOPER_MODE CRASHREPORTER_BUILD_QT CRASHREPORTER_BUILD_COLLECTOR
    CRASHREPORTER_BUILD_BENCHMARKS CRASHREPORTER_BUILD_FUZZERS CRASHREPORTER_TEST_PACKAGES
    CRASHREPORTER_QT_WINDOWS CRASHREPORTER_QT_SOURCE CRASHREPORTER_LIBDEFLATE_WINDOWS
    CRASHREPORTER_LIBDEFLATE_INCLUDE_DIR CRASHREPORTER_LIBDEFLATE_LIBRARY
    CRASHREPORTER_DPKG_QUERY CRASHREPORTER_QTATTRIBUTIONSSCANNER CRASHREPORTER_LRELEASE
    CRASHREPORTER_WIXL CRASHREPORTER_WINE CRASHREPORTER_WINESERVER CRASHREPORTER_WINE_FONTS
    CRASHREPORTER_MINGW_NM CRASHREPORTER_MINGW_OBJDUMP
    CRASHREPORTER_DEBIAN_PYTHON CRASHREPORTER_GTEST_SOURCE_DIR CRASHREPORTER_LINUX_COLLECTOR
    CRASHREPORTER_DPKG_BUILDFLAGS CRASHREPORTER_ICON_PYTHON CRASHREPORTER_OSSLSIGNCODE
    CRASHREPORTER_TEST_OSSLSIGNCODE CRASHREPORTER_LINUX_MINIDUMP_SUMMARY
    CRASHREPORTER_LINUX_DETAILS_PROGRAM
    # The maker's key signs the program but is no part of it, and its place stays private.
    CRASHREPORTER_SIGN_PKCS12 CRASHREPORTER_SIGN_PASSWORD_FILE CRASHREPORTER_SIGN_TIMESTAMP_URL)

# Run once the whole project is read, when every setting has been made.
function(crashreporter_check_program_settings)
    get_property(shaping GLOBAL PROPERTY CRASHREPORTER_PROGRAM_SETTINGS)
    get_cmake_property(cache_variables CACHE_VARIABLES)
    set(unknown)
    foreach(variable ${cache_variables})
        if(variable MATCHES "^CRASHREPORTER_" AND NOT variable IN_LIST shaping
           AND NOT variable IN_LIST crashreporter_settings_shaping_nothing)
            list(APPEND unknown ${variable})
        endif()
    endforeach()
    if(unknown)
        list(JOIN unknown ", " unknown)
        message(FATAL_ERROR "${unknown} must be a setting of the reporter: a misspelt name? (A "
            "new setting is marked with crashreporter_shapes_program() where it is made, or "
            "listed in cmake/ProgramSettings.cmake when it does not change the program.)")
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL crashreporter_check_program_settings)

# shell_word: value as one word for a POSIX shell, in single quotes unless it needs none;
# CMake then reads a "de;fr" as the list it was.
function(crashreporter_shell_word out value)
    if(value MATCHES "^[-A-Za-z0-9_=.,/:@+]+$")
        set(${out} "${value}" PARENT_SCOPE)
    else()
        string(REPLACE "'" "'\\''" value "${value}")
        set(${out} "'${value}'" PARENT_SCOPE)
    endif()
endfunction()

# The settings that shape the program as arguments of a cmake command, one a line after a
# backslash, in the order they were marked.
function(crashreporter_program_settings_arguments out)
    get_property(shaping GLOBAL PROPERTY CRASHREPORTER_PROGRAM_SETTINGS)
    set(arguments "")
    foreach(setting ${shaping})
        if(DEFINED ${setting})
            crashreporter_shell_word(word "-D${setting}=${${setting}}")
            string(APPEND arguments " \\\n      ${word}")
        endif()
    endforeach()
    set(${out} "${arguments}" PARENT_SCOPE)
endfunction()
