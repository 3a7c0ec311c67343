# SPDX-License-Identifier: MIT
# Install step of the DebianPackage component, run after the Runtime component has been
# installed into the same place (as CPack does): writes the two documents Debian asks of every
# package into the documentation folder. The copyright file is in the machine-readable format
# lintian reads, made from what that folder holds: the reporter's licence as the one Files
# paragraph, the notices installed beside it as the header's comment. The changelog
# names the package's version; it is changelog.Debian, as the version has a Debian revision.
#
# Set before this runs: CRASHREPORTER_DOCDIR (relative to the prefix), CRASHREPORTER_UPSTREAM,
# CRASHREPORTER_PACKAGE, CRASHREPORTER_VERSION (the reporter's), CRASHREPORTER_PACKAGE_VERSION
# (the package's, with its revision), CRASHREPORTER_MAINTAINER.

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

set(docdir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${CRASHREPORTER_DOCDIR}")
file(READ "${docdir}/LICENSE" licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+(.*)$")
    message(FATAL_ERROR "${docdir}/LICENSE has no \"Copyright (c)\" line")
endif()
set(holders "${CMAKE_MATCH_1}")
debian_field_text(licence_text "${CMAKE_MATCH_2}")

# The Markdown notices say what is used under which licence; full licence texts stay files of
# their own, named here, as Debian keeps the GPL's text out of copyright files.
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
    string(APPEND notices "The licence texts are in this folder: ${text_files}; the GNU GPL and "
        "LGPL are also in /usr/share/common-licenses.\n")
endif()
debian_field_text(notices_text "${notices}")

file(WRITE "${docdir}/copyright"
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${CRASHREPORTER_UPSTREAM}\n"
    "Comment:\n${notices_text}"
    "\n"
    "Files: *\n"
    "Copyright: ${holders}\n"
    "License: Expat\n${licence_text}")

# SOURCE_DATE_EPOCH, when set, gives the entry's date, so that a rebuild is identical.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${docdir}/changelog.Debian"
    "${CRASHREPORTER_PACKAGE} (${CRASHREPORTER_PACKAGE_VERSION}) stable; urgency=medium\n\n"
    "  * Crash reporter ${CRASHREPORTER_VERSION}.\n\n"
    " -- ${CRASHREPORTER_MAINTAINER}  ${date}\n")
# Debian's documents are compressed at the highest level, without name or time stamp.
execute_process(COMMAND gzip -9nf "${docdir}/changelog.Debian" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${docdir}/changelog.Debian")
endif()
file(CHMOD "${docdir}/copyright" "${docdir}/changelog.Debian.gz"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
