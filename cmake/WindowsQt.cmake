# SPDX-License-Identifier: MIT
# The Qt 5 for Windows of a cross build: CRASHREPORTER_QT_WINDOWS when given (a Qt built for
# Windows with mingw-w64), else the one scripts/build-qt-windows.sh keeps in its cache folder.
# Without one, only the submission library and its tests are built.
if(NOT CRASHREPORTER_QT_WINDOWS)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-qt-windows.sh --where
        OUTPUT_VARIABLE cached_qt OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS ${cached_qt}/.complete)
        set(CRASHREPORTER_QT_WINDOWS ${cached_qt})
    endif()
endif()

if(CRASHREPORTER_QT_WINDOWS)
    message(STATUS "Qt for Windows: ${CRASHREPORTER_QT_WINDOWS}")
    # The toolchain limits package searches to its root paths.
    list(APPEND CMAKE_FIND_ROOT_PATH ${CRASHREPORTER_QT_WINDOWS})
else()
    message(STATUS "No Qt 5 for Windows (scripts/build-qt-windows.sh builds one, or set "
        "CRASHREPORTER_QT_WINDOWS): building submit/ and its tests only, without the dialog "
        "and crashreporter.exe")
    set(CRASHREPORTER_BUILD_QT OFF)
endif()
