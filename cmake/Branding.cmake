# SPDX-License-Identifier: MIT
# The names a maker ships the program under: the window's title, the company and the icon,
# and the version record of the Windows program, which carries them with the program's name
# and versions.
set(CRASHREPORTER_WINDOW_TITLE "Orvane crash reporter" CACHE STRING
    "Title of the dialog's window, and the product name and description in the Windows program's version record. The default title is translated in the dialog's catalogues; a maker's title is shown as given in every language.")
set(CRASHREPORTER_COMPANY_NAME "Orvane" CACHE STRING
    "Company named in the Windows program's version record")
crashreporter_shapes_program(CRASHREPORTER_WINDOW_TITLE CRASHREPORTER_COMPANY_NAME)
set(CRASHREPORTER_ICON "${PROJECT_SOURCE_DIR}/dialog/icon/mosaique.png" CACHE FILEPATH
    "Square PNG, at least 256x256, that the build scales into the dialog's window icon and the Windows program icon")
crashreporter_shapes_program(CRASHREPORTER_ICON)
# Names go into a window title, a generated form and a resource script, none of which has a
# use for a line break or a control character.
string(ASCII 1 crashreporter_first_control)
string(ASCII 31 crashreporter_last_control)
string(ASCII 127 crashreporter_delete)
set(crashreporter_control_class
    "[${crashreporter_first_control}-${crashreporter_last_control}${crashreporter_delete}]")
foreach(setting CRASHREPORTER_WINDOW_TITLE CRASHREPORTER_COMPANY_NAME)
    if("${${setting}}" STREQUAL "" OR "${${setting}}" MATCHES "${crashreporter_control_class}")
        message(FATAL_ERROR "${setting} must be a non-empty name on one line, "
            "not \"${${setting}}\"")
    endif()
endforeach()
if(NOT EXISTS "${CRASHREPORTER_ICON}" OR IS_DIRECTORY "${CRASHREPORTER_ICON}")
    message(FATAL_ERROR "CRASHREPORTER_ICON must be a PNG file: \"${CRASHREPORTER_ICON}\"")
endif()
# The signature and the header chunk's width and height, the first 24 bytes of every PNG.
file(READ "${CRASHREPORTER_ICON}" crashreporter_icon_head LIMIT 24 HEX)
string(LENGTH "${crashreporter_icon_head}" crashreporter_icon_head_length)
if(NOT crashreporter_icon_head MATCHES "^89504e470d0a1a0a0000000d49484452"
   OR crashreporter_icon_head_length LESS 48)
    message(FATAL_ERROR "CRASHREPORTER_ICON must be a PNG file: \"${CRASHREPORTER_ICON}\"")
endif()
string(SUBSTRING "${crashreporter_icon_head}" 32 8 crashreporter_icon_width)
string(SUBSTRING "${crashreporter_icon_head}" 40 8 crashreporter_icon_height)
math(EXPR crashreporter_icon_width "0x${crashreporter_icon_width}")
math(EXPR crashreporter_icon_height "0x${crashreporter_icon_height}")
if(NOT crashreporter_icon_width EQUAL crashreporter_icon_height OR crashreporter_icon_width LESS 256)
    message(FATAL_ERROR "CRASHREPORTER_ICON must be square and at least 256x256 (the largest "
        "Windows program icon), not ${crashreporter_icon_width}x${crashreporter_icon_height}: "
        "\"${CRASHREPORTER_ICON}\"")
endif()
# The version record's product version is the packages' version (PackageNames.cmake), whose
# leading numbers Windows keeps, each in 16 bits.
set(crashreporter_product_version "${CRASHREPORTER_PACKAGE_VERSION}")
if(NOT crashreporter_product_version MATCHES "^[0-9]+([.][0-9]+)?([.][0-9]+)?([.][0-9]+)?")
    message(FATAL_ERROR "CRASHREPORTER_PACKAGE_VERSION must be a version that starts with a "
        "number, such as 4.2.1, not \"${CRASHREPORTER_PACKAGE_VERSION}\"")
endif()

# Pillow scales the icon; Debian's python3 is looked for first, where python3-pil installs it.
find_program(CRASHREPORTER_ICON_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(CRASHREPORTER_ICON_PYTHON python3 REQUIRED)
execute_process(COMMAND ${CRASHREPORTER_ICON_PYTHON} -c "import PIL"
    RESULT_VARIABLE crashreporter_pillow_missing OUTPUT_QUIET ERROR_QUIET)
if(crashreporter_pillow_missing)
    message(FATAL_ERROR "${CRASHREPORTER_ICON_PYTHON} has no Pillow, which scales "
        "CRASHREPORTER_ICON (Debian: python3-pil)")
endif()

# The window icon at the one size the dialog shows, and on Windows the program icon; a target
# that other folders' programs and resources wait for.
set(CRASHREPORTER_WINDOW_ICON ${PROJECT_BINARY_DIR}/branding/window-icon.png)
# Ninja makes an output's folder itself, make does not.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/branding)
set(crashreporter_icon_outputs ${CRASHREPORTER_WINDOW_ICON})
set(crashreporter_ico_argument)
if(WIN32)
    set(CRASHREPORTER_PROGRAM_ICON ${PROJECT_BINARY_DIR}/branding/program.ico)
    list(APPEND crashreporter_icon_outputs ${CRASHREPORTER_PROGRAM_ICON})
    set(crashreporter_ico_argument ${CRASHREPORTER_PROGRAM_ICON})
endif()
add_custom_command(OUTPUT ${crashreporter_icon_outputs}
    COMMAND ${CRASHREPORTER_ICON_PYTHON} ${PROJECT_SOURCE_DIR}/dialog/icon/make_icons.py
        ${CRASHREPORTER_ICON} ${CRASHREPORTER_WINDOW_ICON} 128 ${crashreporter_ico_argument}
    DEPENDS ${CRASHREPORTER_ICON} ${PROJECT_SOURCE_DIR}/dialog/icon/make_icons.py
    COMMENT "Scaling the icon ${CRASHREPORTER_ICON}"
    VERBATIM)
add_custom_target(branding_icons DEPENDS ${crashreporter_icon_outputs})

# A resource script's string is a C string (cmake/BuildSettings.cmake) whose quotes are
# doubled instead.
function(crashreporter_rc_escape out value)
    crashreporter_c_escape(value "${value}")
    string(REPLACE "\\\"" "\"\"" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The four 16-bit numbers of a version record from the leading numbers of a version.
function(crashreporter_rc_version_numbers out version)
    string(REGEX MATCH "^[0-9]+([.][0-9]+)?([.][0-9]+)?([.][0-9]+)?" numbers "${version}")
    string(REPLACE "." ";" numbers "${numbers}")
    list(LENGTH numbers count)
    while(count LESS 4)
        list(APPEND numbers 0)
        math(EXPR count "${count} + 1")
    endwhile()
    foreach(number IN LISTS numbers)
        if(number GREATER 65535)
            message(FATAL_ERROR "The version \"${version}\" has a part over 65535, which a "
                "Windows version record cannot hold")
        endif()
    endforeach()
    list(JOIN numbers "," numbers)
    set(${out} "${numbers}" PARENT_SCOPE)
endfunction()

# The program's manifest (app/crashreporter.manifest.in) at CRASHREPORTER_PROGRAM_MANIFEST: its
# assembly named Company.Program in the letters, digits and dots an assembly name takes, at
# the reporter's own version, described by the window's title.
set(CRASHREPORTER_PROGRAM_MANIFEST ${PROJECT_BINARY_DIR}/branding/crashreporter.manifest)
function(crashreporter_write_program_manifest)
    set(name "${CRASHREPORTER_COMPANY_NAME}.${CRASHREPORTER_PROGRAM_NAME}")
    string(REGEX REPLACE "[^A-Za-z0-9.]" "" name "${name}")
    string(REGEX REPLACE "^[.]+|[.]+$" "" name "${name}")
    string(REGEX REPLACE "[.][.]+" "." crashreporter_manifest_name "${name}")
    if(crashreporter_manifest_name STREQUAL "")
        set(crashreporter_manifest_name "CrashReporter")
    endif()
    crashreporter_rc_version_numbers(version "${PROJECT_VERSION}")
    string(REPLACE "," "." crashreporter_manifest_version "${version}")
    set(text "${CRASHREPORTER_WINDOW_TITLE}")
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(crashreporter_manifest_description "${text}")
    configure_file(${PROJECT_SOURCE_DIR}/app/crashreporter.manifest.in
        ${CRASHREPORTER_PROGRAM_MANIFEST} @ONLY)
endfunction()

# Writes the program's resource script (app/crashreporter.rc.in) into the build tree and puts
# it in out; a program target adds it to its sources and waits for branding_icons.
function(crashreporter_write_program_resources out)
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
    string(REGEX MATCH "Copyright [^\n]*" copyright "${license}")
    crashreporter_rc_escape(crashreporter_rc_copyright "${copyright}")
    crashreporter_rc_escape(crashreporter_rc_title "${CRASHREPORTER_WINDOW_TITLE}")
    crashreporter_rc_escape(crashreporter_rc_company "${CRASHREPORTER_COMPANY_NAME}")
    crashreporter_rc_escape(crashreporter_rc_program "${CRASHREPORTER_PROGRAM_NAME}.exe")
    crashreporter_rc_escape(crashreporter_rc_product_version_text "${crashreporter_product_version}")
    crashreporter_rc_escape(crashreporter_rc_icon "${CRASHREPORTER_PROGRAM_ICON}")
    crashreporter_write_program_manifest()
    crashreporter_rc_escape(crashreporter_rc_manifest "${CRASHREPORTER_PROGRAM_MANIFEST}")
    crashreporter_rc_version_numbers(crashreporter_rc_file_version "${PROJECT_VERSION}")
    crashreporter_rc_version_numbers(crashreporter_rc_product_version
        "${crashreporter_product_version}")
    set(script ${PROJECT_BINARY_DIR}/branding/crashreporter.rc)
    configure_file(${PROJECT_SOURCE_DIR}/app/crashreporter.rc.in ${script} @ONLY)
    set_source_files_properties(${script} PROPERTIES
        OBJECT_DEPENDS "${CRASHREPORTER_PROGRAM_ICON};${CRASHREPORTER_PROGRAM_MANIFEST}")
    set(${out} ${script} PARENT_SCOPE)
endfunction()
