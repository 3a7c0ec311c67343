# SPDX-License-Identifier: MIT
# The Qt 5 for Windows of a cross build: CRASHREPORTER_QT_WINDOWS when given (a Qt built for
# Windows with mingw-w64), else the one scripts/build-qt-windows.sh keeps in its cache folder.
# Without one, only the submission library and its tests are built.
include(${CMAKE_CURRENT_LIST_DIR}/WindowsCachedBuild.cmake)
crashreporter_use_cached_windows_build(CRASHREPORTER_QT_WINDOWS build-qt-windows.sh)
if(CRASHREPORTER_QT_WINDOWS)
    message(STATUS "Qt for Windows: ${CRASHREPORTER_QT_WINDOWS}")
else()
    message(STATUS "No Qt 5 for Windows (scripts/build-qt-windows.sh builds one, or set "
        "CRASHREPORTER_QT_WINDOWS): building submit/ and its tests only, without the dialog "
        "and crashreporter.exe")
    set(CRASHREPORTER_BUILD_QT OFF)
endif()
