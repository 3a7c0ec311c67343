# SPDX-License-Identifier: MIT
# The Source component: the reporter's own source archive, made at install time from the commit
# the program was built from (see SourceArchive.cmake), a SOURCE.md on rebuilding it with this
# build's settings, and, for a static Qt of scripts/build-qt-windows.sh, the Debian source
# package and the configure options of that Qt. Not installed by default: a maker ships it or
# offers it.
include(GNUInstallDirs)

function(crashreporter_add_source_offer program)
    set(destination ${CMAKE_INSTALL_DATADIR}/CrashReporter/source)
    set(folder crashreporter-${PROJECT_VERSION})
    set(CRASHREPORTER_SOURCE_ARCHIVE ${folder}-source.tar.gz)
    set(CRASHREPORTER_SOURCE_FOLDER ${folder})

    # The settings a maker chose are compiled in; rebuilding with them gives the same program.
    set(settings)
    foreach(setting CMAKE_BUILD_TYPE CRASHREPORTER_REPORT_URL CRASHREPORTER_SUPPORT_EMAIL
            CRASHREPORTER_WEBSITE CRASHREPORTER_KEEP_UNSENT_REPORTS CRASHREPORTER_GZIP_UPLOAD
            CRASHREPORTER_TRANSLATIONS CRASHREPORTER_CURL_LIBRARY)
        if(DEFINED ${setting})
            list(APPEND settings "\\\n      \"-D${setting}=${${setting}}\"")
        endif()
    endforeach()
    list(JOIN settings " " CRASHREPORTER_SOURCE_SETTINGS)

    set(CRASHREPORTER_QT_SOURCE_ROWS "")
    get_target_property(qt_core_type Qt5::Core TYPE)
    if(WIN32)
        set(CRASHREPORTER_SOURCE_PRESET windows-release)
    else()
        set(CRASHREPORTER_SOURCE_PRESET release)
    endif()
    if(qt_core_type STREQUAL "STATIC_LIBRARY")
        file(GLOB qt_package ${CRASHREPORTER_QT_WINDOWS}/source/*)
        if(qt_package)
            install(FILES ${qt_package} DESTINATION ${destination} COMPONENT Source EXCLUDE_FROM_ALL)
            foreach(file ${qt_package})
                get_filename_component(name ${file} NAME)
                if(name STREQUAL "configure-options.txt")
                    string(APPEND CRASHREPORTER_QT_SOURCE_ROWS
                        "| `${name}` | the options Qt was configured with, one a line, after `-prefix FOLDER` |\n")
                else()
                    string(APPEND CRASHREPORTER_QT_SOURCE_ROWS
                        "| `${name}` | Debian's source package of the Qt linked into the program (LGPL-3.0) |\n")
                endif()
            endforeach()
        else()
            string(APPEND CRASHREPORTER_QT_SOURCE_ROWS
                "| (missing) | the source of the Qt in `${CRASHREPORTER_QT_WINDOWS}`, with the options it was configured with: add them |\n")
        endif()
        string(JOIN "\n" CRASHREPORTER_QT_RELINK
            "Qt is linked into the program. To relink it with a modified Qt:"
            ""
            "1. `dpkg-source -x` the `.dsc` above, which applies Debian's patches (elsewhere: unpack"
            "   the `.orig` tarball, then the `.debian` one into it, and apply `debian/patches` in"
            "   the order of `debian/patches/series`), and change what you like;"
            "2. in an empty folder, `SOURCE/configure -prefix FOLDER $(cat configure-options.txt)`,"
            "   then `make` and `make install`;"
            "3. build the reporter as above, adding `-DCRASHREPORTER_QT_WINDOWS=FOLDER`.")
    else()
        string(JOIN "\n" CRASHREPORTER_QT_RELINK
            "Qt is loaded at run time from the system's shared libraries (Debian's `libqt5core5a`,"
            "`libqt5gui5`, `libqt5widgets5`, whose source is `apt-get source qtbase-opensource-src`),"
            "so a modified Qt of the same series replaces them without relinking the program.")
    endif()
    # What the archive holds is known once it is made, at install time.
    set(CRASHREPORTER_SOURCE_HOLDS @CRASHREPORTER_SOURCE_HOLDS@)
    set(CRASHREPORTER_SOURCE_NOTE @CRASHREPORTER_SOURCE_NOTE@)
    set(source_md ${PROJECT_BINARY_DIR}/source/SOURCE.md)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/SOURCE.md.in ${source_md}.in @ONLY)

    install(CODE "
        set(source_dir \"${PROJECT_SOURCE_DIR}\")
        set(binary_dir \"${PROJECT_BINARY_DIR}\")
        set(folder \"${folder}\")
        set(archive \"${PROJECT_BINARY_DIR}/source/${CRASHREPORTER_SOURCE_ARCHIVE}\")
        include(\"${PROJECT_SOURCE_DIR}/cmake/SourceArchive.cmake\")
        configure_file(\"${source_md}.in\" \"${source_md}\" @ONLY)
        # Both are new at each install: file(INSTALL) would keep older ones of the same second.
        file(REMOVE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/SOURCE.md\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${CRASHREPORTER_SOURCE_ARCHIVE}\")
        file(INSTALL \"\${archive}\" \"${source_md}\"
            DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\")"
        COMPONENT Source EXCLUDE_FROM_ALL)
endfunction()
