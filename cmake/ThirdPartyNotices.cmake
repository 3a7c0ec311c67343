# SPDX-License-Identifier: MIT
# THIRD-PARTY-LICENSES.txt, made at build time by write_notices.py from what the program links:
# on Linux the Debian copyright files of the libraries it loads, which each directory names
# with crashreporter_add_notice where it links one; for a static Qt for Windows, from the
# linker's map, every part of Qt (through qtattributionsscanner on the Qt source kept beside
# it, whose includes the compiler resolves for the target) and of the toolchain's runtime that
# went into the program.
function(crashreporter_add_notice title target_or_file)
    set(file ${target_or_file})
    if(TARGET ${target_or_file})
        set(file $<TARGET_FILE:${target_or_file}>)
    endif()
    set_property(GLOBAL APPEND PROPERTY CRASHREPORTER_NOTICES "--package=${title}=${file}")
endfunction()

# Called once the program's target exists. Without Debian's tools (a native Windows build,
# another Linux) there is nothing to make the notices from, and the maker collects them.
function(crashreporter_add_third_party_licenses program)
    find_package(Python3 COMPONENTS Interpreter)
    find_program(CRASHREPORTER_DPKG_QUERY dpkg-query)
    if(NOT Python3_Interpreter_FOUND OR NOT CRASHREPORTER_DPKG_QUERY)
        message(WARNING "No Python 3 or no dpkg-query: THIRD-PARTY-LICENSES.txt is not made; "
            "collect the licence texts of what the program links yourself")
        return()
    endif()
    set(output ${PROJECT_BINARY_DIR}/THIRD-PARTY-LICENSES.txt)
    get_property(arguments GLOBAL PROPERTY CRASHREPORTER_NOTICES)
    set(depends ${program})

    get_target_property(qt_core_type Qt5::Core TYPE)
    if(qt_core_type STREQUAL "STATIC_LIBRARY")
        crashreporter_static_qt_source(qt_source qt_source_stamp qt_version)
        find_program(CRASHREPORTER_QTATTRIBUTIONSSCANNER qtattributionsscanner
            PATHS /usr/lib/qt5/bin REQUIRED)
        # The map's relative paths start in the folder the link ran in, which the link records,
        # ahead of any launcher the maker set.
        set(link_dir_record ${PROJECT_BINARY_DIR}/${program}.link-dir)
        set(launcher ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/record_link_dir.py
            ${link_dir_record})
        get_target_property(maker_launcher ${program} CXX_LINKER_LAUNCHER)
        if(maker_launcher)
            list(APPEND launcher ${maker_launcher})
        endif()
        set_target_properties(${program} PROPERTIES CXX_LINKER_LAUNCHER "${launcher}")
        list(APPEND arguments
            --link-map $<TARGET_FILE_DIR:${program}>/${program}.map --link-dir-file ${link_dir_record}
            --own-tree ${PROJECT_BINARY_DIR} --own-tree ${PROJECT_SOURCE_DIR}
            --qt-prefix ${CRASHREPORTER_QT_WINDOWS} --qt-source ${qt_source}
            --qt-version ${qt_version} --scanner ${CRASHREPORTER_QTATTRIBUTIONSSCANNER}
            --compiler ${CMAKE_CXX_COMPILER})
        list(APPEND depends ${qt_source_stamp})
        if(CRASHREPORTER_LIBDEFLATE_WINDOWS)
            list(APPEND arguments
                "--cached-build=libdeflate (compresses the report)=${CRASHREPORTER_LIBDEFLATE_WINDOWS}")
        endif()
    endif()
    # The LGPL-3.0 asks for its own text and that of the GPL-3.0 it builds on.
    list(APPEND arguments --require-license LGPL-3 --require-license GPL-3)

    add_custom_command(OUTPUT ${output}
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/write_notices.py
            --output ${output} ${arguments}
        DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/write_notices.py
        COMMENT "Collecting the licence texts of what ${program} links"
        VERBATIM)
    add_custom_target(third_party_licenses ALL DEPENDS ${output})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
endfunction()

# The source of the static Qt, unpacked with Debian's patches from the source package that
# scripts/build-qt-windows.sh keeps beside it, or CRASHREPORTER_QT_SOURCE, a Qt source tree.
function(crashreporter_static_qt_source out_dir out_stamp out_version)
    set(CRASHREPORTER_QT_SOURCE "" CACHE PATH
        "Source tree of the static Qt the program links, for its notices (default: the source package kept beside a Qt of scripts/build-qt-windows.sh)")
    if(CRASHREPORTER_QT_SOURCE)
        set(${out_dir} ${CRASHREPORTER_QT_SOURCE} PARENT_SCOPE)
        set(${out_stamp} "" PARENT_SCOPE)
        set(${out_version} "5" PARENT_SCOPE)
        return()
    endif()
    file(GLOB dsc ${CRASHREPORTER_QT_WINDOWS}/source/*.dsc)
    if(NOT dsc)
        message(FATAL_ERROR "The static Qt in ${CRASHREPORTER_QT_WINDOWS} has no source kept "
            "beside it, which its notices are made from: run scripts/build-qt-windows.sh (it "
            "fetches the source alone), or set CRASHREPORTER_QT_SOURCE to the Qt source tree")
    endif()
    file(STRINGS ${dsc} version REGEX "^Version: ")
    string(REPLACE "Version: " "" version "${version}")
    set(unpacked ${PROJECT_BINARY_DIR}/qt-source)
    add_custom_command(OUTPUT ${unpacked}/.unpacked
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${unpacked}
        COMMAND dpkg-source --no-check -x ${dsc} ${unpacked} > /dev/null
        COMMAND ${CMAKE_COMMAND} -E touch ${unpacked}/.unpacked
        DEPENDS ${dsc}
        COMMENT "Unpacking the source of the static Qt, for its notices")
    set(${out_dir} ${unpacked} PARENT_SCOPE)
    set(${out_stamp} ${unpacked}/.unpacked PARENT_SCOPE)
    set(${out_version} "${version} (Debian's qtbase-opensource-src)" PARENT_SCOPE)
endfunction()
