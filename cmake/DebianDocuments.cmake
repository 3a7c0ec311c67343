# SPDX-License-Identifier: MIT
# CPack's pre-build script for the Debian packages, run once CPack has installed each component
# into a folder of its own: writes the two documents Debian asks of every package into each
# package's documentation folder. The copyright file is in the machine-readable format lintian
# reads, made from what that folder holds: the reporter's licence as the Files paragraph of
# everything, the notices installed beside it as the header's comment, and a paragraph for the
# program that names the code of others linked into it. The changelog names the package's
# version; it is changelog.Debian, as the version has a Debian revision. The licence file, whose
# text the copyright file then holds, leaves the package. Binaries are stripped as Debian's
# packaging tools strip them, and lintian is told what Debian's rules do not ask here.
#
# Set in CPack's configuration (cmake/Packages.cmake): CPACK_CRASHREPORTER_DOCDIRS (COMPONENT=
# documentation folder, relative to the prefix), CPACK_CRASHREPORTER_UPSTREAM,
# CPACK_CRASHREPORTER_VERSION (the reporter's), CPACK_CRASHREPORTER_PACKAGE_VERSION (the
# packages', with its revision), CPACK_CRASHREPORTER_PROGRAM (relative to the prefix),
# CPACK_CRASHREPORTER_LINKED_IN (TITLE=library file, for each library linked in statically),
# CPACK_CRASHREPORTER_STRIP (the toolchain's strip).

# CPack runs scripts with its policies unset.
cmake_policy(VERSION 3.21)
# CPack runs it for every package, the source package's too, which is no Debian one.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

# Text as a field's continuation lines: each line indented by one space, an empty one as " .".
# The text stays one string: as a CMake list, its semicolons and brackets would split lines.
function(debian_field_text out text)
    string(REPLACE "\r" "" text "${text}")
    string(REGEX REPLACE "\n+$" "" text "${text}")
    string(REPLACE "\n" "\n " text " ${text}")
    # A match takes the line feed that ends a blank line, so the blank line after it takes the
    # second pass.
    foreach(pass 1 2)
        string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")
    endforeach()
    set(${out} "${text}\n" PARENT_SCOPE)
endfunction()

# The Files paragraph of the program: its own copyright and licence and those of each library
# linked into it, as the library's Debian copyright file gives them for all its files, and the
# licence paragraphs that file holds beside them.
function(debian_program_paragraph out program holders)
    set(copyrights " ${holders}")
    set(licences Expat)
    set(titles "")
    set(licence_paragraphs "")
    foreach(entry IN LISTS CPACK_CRASHREPORTER_LINKED_IN)
        string(REGEX MATCH "^([^=]+)=(.+)$" entry "${entry}")
        set(title "${CMAKE_MATCH_1}")
        set(library "${CMAKE_MATCH_2}")
        # "libdeflate-dev:amd64: /usr/lib/x86_64-linux-gnu/libdeflate.a"
        execute_process(COMMAND dpkg-query -S "${library}" OUTPUT_VARIABLE owner
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:, ]+)(:[^:, ]+)?: ")
            message(FATAL_ERROR "No Debian package holds ${library} (${title})")
        endif()
        set(package "${CMAKE_MATCH_1}")
        file(READ "/usr/share/doc/${package}/copyright" text)
        if(NOT text MATCHES "\nFiles: \\*\nCopyright: ([^\n]*(\n [^\n]*)*)\nLicense: ([^\n]+)")
            message(FATAL_ERROR "/usr/share/doc/${package}/copyright has no Files: * paragraph")
        endif()
        string(STRIP "${CMAKE_MATCH_3}" licence)
        string(REGEX REPLACE "\n +" "\n " lines "${CMAKE_MATCH_1}")
        string(APPEND copyrights "\n ${lines}")
        if(NOT licence IN_LIST licences)
            list(APPEND licences "${licence}")
            if(text MATCHES "\n\n(License: ${licence}\n[^\n]+(\n [^\n]*)*)")
                string(APPEND licence_paragraphs "\n${CMAKE_MATCH_1}\n")
            endif()
        endif()
        list(APPEND titles "${title} from Debian's ${package}")
    endforeach()
    if(NOT titles)
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    list(JOIN licences " and " licences)
    list(JOIN titles ", " titles)
    string(CONCAT paragraph "\nFiles: ${program}\nCopyright:${copyrights}\n"
        "License: ${licences}\n"
        "Comment: The program holds, linked in statically, ${titles}.\n${licence_paragraphs}")
    set(${out} "${paragraph}" PARENT_SCOPE)
endfunction()

foreach(entry IN LISTS CPACK_CRASHREPORTER_DOCDIRS)
    string(REGEX MATCH "^([^=]+)=(.+)$" entry "${entry}")
    set(component "${CMAKE_MATCH_1}")
    set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
    set(docdir "${root}/${CMAKE_MATCH_2}")
    string(TOUPPER "${component}" upper)
    set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")

    file(READ "${docdir}/LICENSE" licence)
    if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+(.*)$")
        message(FATAL_ERROR "${docdir}/LICENSE has no \"Copyright (c)\" line")
    endif()
    set(holders "${CMAKE_MATCH_1}")
    debian_field_text(licence_text "${CMAKE_MATCH_2}")

    # The Markdown notices say what is used under which licence; full licence texts stay files
    # of their own, named here, as Debian keeps the GPL's text out of copyright files.
    file(GLOB notice_files LIST_DIRECTORIES false "${docdir}/*.md")
    file(GLOB text_files LIST_DIRECTORIES false RELATIVE "${docdir}" "${docdir}/*")
    list(REMOVE_ITEM text_files LICENSE copyright changelog.Debian.gz)
    list(FILTER text_files EXCLUDE REGEX "[.]md$")
    list(SORT notice_files)
    list(SORT text_files)
    set(notices "")
    foreach(file IN LISTS notice_files)
        file(READ "${file}" text)
        # A licence comment heads each of the project's Markdown sources; it says nothing here.
        string(REGEX REPLACE "^<!--[^\n]*-->\n" "" text "${text}")
        string(STRIP "${text}" text)
        string(APPEND notices "${text}\n\n")
    endforeach()
    if(text_files)
        list(JOIN text_files ", " text_files)
        string(APPEND notices "The licence texts are in this folder: ${text_files}; the GNU GPL "
            "and LGPL are also in /usr/share/common-licenses.\n")
    endif()
    debian_field_text(notices_text "${notices}")

    file(REMOVE "${docdir}/LICENSE")

    # What dh_strip leaves of a program and of a static library.
    set(overrides "")
    set(program_paragraph "")
    if(EXISTS "${root}/${CPACK_CRASHREPORTER_PROGRAM}")
        execute_process(COMMAND ${CPACK_CRASHREPORTER_STRIP} --remove-section=.comment
            --remove-section=.note "${root}/${CPACK_CRASHREPORTER_PROGRAM}"
            COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX REPLACE "^/" "" program "${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_CRASHREPORTER_PROGRAM}")
        # The dialog's texts are spelt so on purpose: they are the keys of its translations
        # (docs/design-choices.md).
        foreach(misspelling "occured occurred" "sofware software")
            string(APPEND overrides "${package}: spelling-error-in-binary ${misspelling} "
                "[${program}]\n")
        endforeach()
        debian_program_paragraph(program_paragraph "${program}" "${holders}")
    endif()
    file(GLOB_RECURSE libraries "${root}/*.a")
    foreach(library IN LISTS libraries)
        execute_process(COMMAND ${CPACK_CRASHREPORTER_STRIP} --strip-debug
            --remove-section=.comment --remove-section=.note --enable-deterministic-archives
            "${library}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    # A first release (revision 1) closes the bug that asked for the package in Debian's
    # archive; a maker's package has none.
    if(CPACK_CRASHREPORTER_PACKAGE_VERSION MATCHES "-1$")
        string(APPEND overrides "${package}: initial-upload-closes-no-bugs\n")
    endif()
    if(overrides)
        file(WRITE "${root}/share/lintian/overrides/${package}" "${overrides}")
    endif()

    file(WRITE "${docdir}/copyright"
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: ${CPACK_CRASHREPORTER_UPSTREAM}\n"
        "Comment:\n${notices_text}"
        "\n"
        "Files: *\n"
        "Copyright: ${holders}\n"
        "License: Expat\n${licence_text}"
        "${program_paragraph}")

    # SOURCE_DATE_EPOCH, when set, gives the entry's date, so that a rebuild is identical.
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    file(WRITE "${docdir}/changelog.Debian"
        "${CPACK_DEBIAN_PACKAGE_SOURCE} (${CPACK_CRASHREPORTER_PACKAGE_VERSION}) stable; "
        "urgency=medium\n\n"
        "  * Crash reporter ${CPACK_CRASHREPORTER_VERSION}.\n\n"
        " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n")
    # Debian's documents are compressed at the highest level, without name or time stamp.
    execute_process(COMMAND gzip -9nf "${docdir}/changelog.Debian" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${docdir}/changelog.Debian")
    endif()
    file(CHMOD "${docdir}/copyright" "${docdir}/changelog.Debian.gz"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
