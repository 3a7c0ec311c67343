# SPDX-License-Identifier: MIT
# The tests of a Windows cross build run under Wine. The prefix (Wine's Windows folder tree)
# belongs to the build folder and is made once, before any test program is run, since its
# first use takes several seconds. Wine's debug output stays out of the log, and no window
# is needed: the services that would want a display (the .NET and browser installers) are off.
find_program(CRASHREPORTER_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(CRASHREPORTER_WINE wine64)
if(NOT CRASHREPORTER_WINE)
    message(FATAL_ERROR "wine64 not found (Debian package wine64): the Windows tests run under it")
endif()
get_filename_component(wine_dir ${CRASHREPORTER_WINE} DIRECTORY)
find_program(CRASHREPORTER_WINESERVER wineserver PATHS ${wine_dir} NO_DEFAULT_PATH)
if(NOT CRASHREPORTER_WINESERVER)
    message(FATAL_ERROR "wineserver not found beside ${CRASHREPORTER_WINE}")
endif()

# Wine's own fonts (Debian package fonts-wine), which a new prefix of Debian's Wine lacks.
find_path(CRASHREPORTER_WINE_FONTS tahoma.ttf
    PATHS ${wine_dir}/../../share/wine/fonts /usr/share/wine/fonts
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CRASHREPORTER_WINE_FONTS)
    message(FATAL_ERROR "Wine's fonts not found (Debian package fonts-wine): the dialog needs Tahoma")
endif()

set(CRASHREPORTER_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# The stamp, not a file of the prefix, is what a clean of the build removes.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/wine-prefix.stamp
    COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh --new-prefix
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/wine-prefix.stamp
    COMMENT "Making the Wine prefix for the Windows tests"
    VERBATIM)
add_custom_target(wine_prefix DEPENDS ${CMAKE_BINARY_DIR}/wine-prefix.stamp)
