# SPDX-License-Identifier: MIT
# The libdeflate for Windows of a cross build, which the gzip upload links:
# CRASHREPORTER_LIBDEFLATE_WINDOWS when given (a folder with include/libdeflate.h and
# lib/libdeflate.a built with mingw-w64), else the one scripts/build-libdeflate-windows.sh
# keeps in its cache folder.
include(${CMAKE_CURRENT_LIST_DIR}/WindowsCachedBuild.cmake)
crashreporter_use_cached_windows_build(CRASHREPORTER_LIBDEFLATE_WINDOWS
    build-libdeflate-windows.sh)
if(CRASHREPORTER_LIBDEFLATE_WINDOWS)
    message(STATUS "libdeflate for Windows: ${CRASHREPORTER_LIBDEFLATE_WINDOWS}")
else()
    message(STATUS "No libdeflate for Windows (scripts/build-libdeflate-windows.sh builds one, "
        "or set CRASHREPORTER_LIBDEFLATE_WINDOWS): the gzip upload cannot be built")
endif()
