# SPDX-License-Identifier: MIT
# The Source component: the reporter's own source archive, made at install time from the commit
# the program was built from (see SourceArchive.cmake), a SOURCE.md on rebuilding it with this
# build's settings, and, for a static Qt of scripts/build-qt-windows.sh, the Debian source
# package and the configure options of that Qt (and of the libdeflate of
# scripts/build-libdeflate-windows.sh when the program links it). Not installed by default: a
# maker ships it or offers it, at CRASHREPORTER_SOURCE_URL, in the written offer that the
# Runtime component then carries.
include(GNUInstallDirs)

set(CRASHREPORTER_SOURCE_URL "" CACHE STRING
    "Address where the maker offers the Source component's files (the reporter's source, the source of the Qt and libdeflate linked in, SOURCE.md), named in the written offer SOURCE-OFFER.txt that ships with the program. Required for a Windows release, whose program links Qt statically")
crashreporter_shapes_program(CRASHREPORTER_SOURCE_URL)
if(NOT CRASHREPORTER_SOURCE_URL STREQUAL "" AND
   NOT CRASHREPORTER_SOURCE_URL MATCHES "${crashreporter_url_pattern}")
    message(FATAL_ERROR "CRASHREPORTER_SOURCE_URL must be an http:// or https:// URL with a "
        "host, not \"${CRASHREPORTER_SOURCE_URL}\"")
endif()
# The LGPL-3.0 asks whoever ships a program with Qt linked in for Qt's source or a written
# offer of it; a ZIP or MSI made without one could not be shipped lawfully. Developer builds
# ship nothing.
if(WIN32 AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT CRASHREPORTER_DEVELOPER_MODE
   AND CRASHREPORTER_SOURCE_URL STREQUAL "")
    message(FATAL_ERROR "CRASHREPORTER_SOURCE_URL must be set for a Windows release: the "
        "program links Qt statically, and its ZIP and MSI carry a written offer of the source "
        "(install the Source component there), for example "
        "-DCRASHREPORTER_SOURCE_URL=https://www.your-company.com/source/crash-reporter")
endif()

function(crashreporter_add_source_offer program)
    set(destination ${CMAKE_INSTALL_DATADIR}/CrashReporter/source)
    set(folder crashreporter-${PROJECT_VERSION})
    set(CRASHREPORTER_SOURCE_ARCHIVE ${folder}-source.tar.gz)
    set(CRASHREPORTER_SOURCE_FOLDER ${folder})
    # Known once every setting is made (crashreporter_write_program_settings).
    set(CRASHREPORTER_SOURCE_SETTINGS @CRASHREPORTER_SOURCE_SETTINGS@)

    set(CRASHREPORTER_LINKED_SOURCE_ROWS "")
    set(linked_sources "")
    get_target_property(qt_core_type Qt5::Core TYPE)
    if(WIN32)
        set(CRASHREPORTER_SOURCE_PRESET windows-release)
    else()
        set(CRASHREPORTER_SOURCE_PRESET release)
    endif()
    if(qt_core_type STREQUAL "STATIC_LIBRARY")
        crashreporter_offer_cached_source(${CRASHREPORTER_QT_WINDOWS} "Qt" "LGPL-3.0" ${destination})
        string(APPEND linked_sources "- Debian's source package of the Qt linked into the program "
            "(${cached_source_version}), with the options it was configured with;\n")
        string(JOIN "\n" CRASHREPORTER_QT_RELINK
            "Qt is linked into the program. To relink it with a modified Qt:"
            ""
            "1. `dpkg-source -x` the `.dsc` above into a folder SOURCE, which applies Debian's"
            "   patches (elsewhere: unpack the `.orig` tarball, then the `.debian` one into it,"
            "   and apply `debian/patches` in the order of `debian/patches/series`), and change"
            "   what you like;"
            "2. in an empty folder, `SOURCE/configure -prefix FOLDER $(cat configure-options.txt)`,"
            "   then `make` and `make install`;"
            "3. build the reporter as above, adding `-DCRASHREPORTER_QT_WINDOWS=FOLDER"
            "   -DCRASHREPORTER_QT_SOURCE=SOURCE` (the licence texts are made from that source).")
    else()
        string(JOIN "\n" CRASHREPORTER_QT_RELINK
            "Qt is loaded at run time from the system's shared libraries (Debian's `libqt5core5a`,"
            "`libqt5gui5`, `libqt5widgets5`, whose source is `apt-get source qtbase-opensource-src`),"
            "so a modified Qt of the same series replaces them without relinking the program.")
    endif()
    # The gzip upload links libdeflate in.
    if(CRASHREPORTER_GZIP_UPLOAD AND CRASHREPORTER_LIBDEFLATE_WINDOWS)
        crashreporter_offer_cached_source(${CRASHREPORTER_LIBDEFLATE_WINDOWS} "libdeflate" "MIT"
            ${destination})
        string(APPEND linked_sources
            "- Debian's source package of the libdeflate linked into the program (${cached_source_version});\n")
    elseif(CRASHREPORTER_GZIP_UPLOAD)
        crashreporter_debian_source_of(${CRASHREPORTER_LIBDEFLATE_LIBRARY} libdeflate_source)
        if(libdeflate_source)
            string(APPEND CRASHREPORTER_LINKED_SOURCE_ROWS
                "| (Debian's archive) | the source of the libdeflate linked into the program (MIT): `apt-get source ${libdeflate_source}` |\n")
            string(APPEND linked_sources "- the name of Debian's source package of the libdeflate "
                "linked into the program (`${libdeflate_source}`);\n")
        else()
            string(APPEND CRASHREPORTER_LINKED_SOURCE_ROWS
                "| (missing) | the source of the libdeflate linked into the program (MIT), `${CRASHREPORTER_LIBDEFLATE_LIBRARY}`: add it |\n")
        endif()
    endif()

    # What the archive holds is known once it is made, at install time.
    set(CRASHREPORTER_SOURCE_HOLDS @CRASHREPORTER_SOURCE_HOLDS@)
    set(CRASHREPORTER_SOURCE_NOTE @CRASHREPORTER_SOURCE_NOTE@)
    set(source_md ${PROJECT_BINARY_DIR}/source/SOURCE.md)
    set(settings_file ${crashreporter_program_settings_file})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/SOURCE.md.in ${source_md}.in @ONLY)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL crashreporter_write_program_settings)

    install(CODE "
        set(source_dir \"${PROJECT_SOURCE_DIR}\")
        set(binary_dir \"${PROJECT_BINARY_DIR}\")
        set(folder \"${folder}\")
        set(archive \"${PROJECT_BINARY_DIR}/source/${CRASHREPORTER_SOURCE_ARCHIVE}\")
        include(\"${PROJECT_SOURCE_DIR}/cmake/SourceArchive.cmake\")
        file(READ \"${settings_file}\" CRASHREPORTER_SOURCE_SETTINGS)
        configure_file(\"${source_md}.in\" \"${source_md}\" @ONLY)
        # Both are new at each install: file(INSTALL) would keep older ones of the same second.
        file(REMOVE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/SOURCE.md\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${CRASHREPORTER_SOURCE_ARCHIVE}\")
        file(INSTALL \"\${archive}\" \"${source_md}\"
            DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\")"
        COMPONENT Source EXCLUDE_FROM_ALL)

    # The written offer goes wherever the program goes.
    if(NOT CRASHREPORTER_SOURCE_URL STREQUAL "")
        set(CRASHREPORTER_LINKED_SOURCES "${linked_sources}")
        file(READ ${PROJECT_SOURCE_DIR}/cmake/SOURCE-OFFER.txt.in offer)
        # Without the template's own licence line.
        string(FIND "${offer}" "\n" first_line_end)
        math(EXPR first_line_end "${first_line_end} + 1")
        string(SUBSTRING "${offer}" ${first_line_end} -1 offer)
        file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/SOURCE-OFFER.txt CONTENT "${offer}" @ONLY)
        install(FILES ${PROJECT_BINARY_DIR}/SOURCE-OFFER.txt
            DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
    endif()
endfunction()

# The source package that a script of scripts/ keeps in PREFIX/source beside a library it
# built, installed with the Source component and named in SOURCE.md's table; sets
# cached_source_version to the package and version that PREFIX/.complete names. A library of
# the maker's own has no source kept there, which the table says is to be added.
macro(crashreporter_offer_cached_source prefix name licence destination)
    file(GLOB cached_source_files ${prefix}/source/*)
    set(cached_source_version "the ${name} in `${prefix}`")
    if(EXISTS ${prefix}/.complete)
        file(STRINGS ${prefix}/.complete cached_source_version LIMIT_COUNT 1)
        string(REGEX REPLACE ",.*" "" cached_source_version "${cached_source_version}")
    endif()
    if(NOT cached_source_files)
        string(APPEND CRASHREPORTER_LINKED_SOURCE_ROWS
            "| (missing) | the source of ${cached_source_version} (${licence}), with the options it was configured with: add them |\n")
    endif()
    install(FILES ${cached_source_files} DESTINATION ${destination} COMPONENT Source EXCLUDE_FROM_ALL)
    foreach(cached_source_file ${cached_source_files})
        get_filename_component(cached_source_name ${cached_source_file} NAME)
        if(cached_source_name STREQUAL "configure-options.txt")
            string(APPEND CRASHREPORTER_LINKED_SOURCE_ROWS
                "| `${cached_source_name}` | the options ${name} was configured with, one a line, after `-prefix FOLDER` |\n")
        else()
            string(APPEND CRASHREPORTER_LINKED_SOURCE_ROWS
                "| `${cached_source_name}` | Debian's source package of the ${name} linked into the program (${licence}) |\n")
        endif()
    endforeach()
endmacro()

# out: "SOURCE=VERSION" of the Debian package that installed file, for apt-get source, or
# empty when no Debian package did.
function(crashreporter_debian_source_of file out)
    set(source "")
    execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE failed
        ERROR_QUIET)
    if(NOT failed)
        string(REGEX REPLACE ":.*" "" owner "${owner}")
        execute_process(COMMAND dpkg-query -W "-f=\${source:Package}=\${source:Version}" ${owner}
            OUTPUT_VARIABLE source ERROR_QUIET)
    endif()
    set(${out} "${source}" PARENT_SCOPE)
endfunction()

# The rebuild command's settings, written once the whole project is read.
set(crashreporter_program_settings_file ${PROJECT_BINARY_DIR}/source/program-settings.txt)
function(crashreporter_write_program_settings)
    crashreporter_program_settings_arguments(arguments)
    file(WRITE ${crashreporter_program_settings_file} "${arguments}")
endfunction()
