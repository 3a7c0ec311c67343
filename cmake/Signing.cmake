# SPDX-License-Identifier: MIT
# Authenticode signatures for what a maker ships on Windows, made with osslsigncode from the
# maker's PKCS#12 certificate. The password is read from its file by osslsigncode itself, so it
# is on no command line, in no cache and in no log.
set(CRASHREPORTER_SIGN_PKCS12 "" CACHE FILEPATH
    "PKCS#12 file (.p12, .pfx) with the code-signing certificate and key that sign the Windows program when it is installed or packaged; empty: unsigned")
set(CRASHREPORTER_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File that holds the password of CRASHREPORTER_SIGN_PKCS12 and nothing else")
set(CRASHREPORTER_SIGN_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamp server that countersigns each signature, so that it stays valid after the certificate expires; empty: no time stamp")

set(crashreporter_signing OFF)
if(NOT CRASHREPORTER_SIGN_PKCS12 STREQUAL "" OR NOT CRASHREPORTER_SIGN_PASSWORD_FILE STREQUAL "")
    foreach(setting CRASHREPORTER_SIGN_PKCS12 CRASHREPORTER_SIGN_PASSWORD_FILE)
        if("${${setting}}" STREQUAL "")
            message(FATAL_ERROR "${setting} must be set too: signing needs both "
                "CRASHREPORTER_SIGN_PKCS12 and CRASHREPORTER_SIGN_PASSWORD_FILE")
        endif()
        if(NOT EXISTS "${${setting}}" OR IS_DIRECTORY "${${setting}}")
            message(FATAL_ERROR "${setting} must be the path of a file: \"${${setting}}\"")
        endif()
    endforeach()
    set(crashreporter_signing ON)
endif()
if(NOT CRASHREPORTER_SIGN_TIMESTAMP_URL STREQUAL "")
    if(NOT crashreporter_signing)
        message(FATAL_ERROR "CRASHREPORTER_SIGN_TIMESTAMP_URL must be left empty without "
            "CRASHREPORTER_SIGN_PKCS12 and CRASHREPORTER_SIGN_PASSWORD_FILE")
    endif()
    if(NOT CRASHREPORTER_SIGN_TIMESTAMP_URL MATCHES "^https?://[^/?# ]+([/?#][^ ]*)?$")
        message(FATAL_ERROR "CRASHREPORTER_SIGN_TIMESTAMP_URL must be an http:// or https:// "
            "URL, not \"${CRASHREPORTER_SIGN_TIMESTAMP_URL}\"")
    endif()
endif()
if(crashreporter_signing AND NOT WIN32)
    message(WARNING "CRASHREPORTER_SIGN_PKCS12 signs Windows programs only; this build's "
        "files stay unsigned")
    set(crashreporter_signing OFF)
endif()
if(crashreporter_signing)
    find_program(CRASHREPORTER_OSSLSIGNCODE osslsigncode REQUIRED)
endif()

# A custom command's clause that signs file in place, with description as the signature's
# program name: COMMAND and `cmake -P cmake/SignFile.cmake` with the settings, or nothing when
# the build does not sign, so that it can follow the command that makes an installer.
function(crashreporter_sign_command out file description)
    set(command)
    if(crashreporter_signing)
        set(command COMMAND ${CMAKE_COMMAND}
            -DCRASHREPORTER_OSSLSIGNCODE=${CRASHREPORTER_OSSLSIGNCODE}
            -DCRASHREPORTER_SIGN_PKCS12=${CRASHREPORTER_SIGN_PKCS12}
            -DCRASHREPORTER_SIGN_PASSWORD_FILE=${CRASHREPORTER_SIGN_PASSWORD_FILE}
            -DCRASHREPORTER_SIGN_TIMESTAMP_URL=${CRASHREPORTER_SIGN_TIMESTAMP_URL}
            -DCRASHREPORTER_SIGN_DESCRIPTION=${description}
            -DCRASHREPORTER_SIGN_FILE=${file}
            -P ${PROJECT_SOURCE_DIR}/cmake/SignFile.cmake)
    endif()
    set(${out} "${command}" PARENT_SCOPE)
endfunction()

# Signs a file of the install step as it lands (so that the ZIP and every other package made
# from the install carry the signed file) with the same command: path is relative to the
# install prefix and may hold generator expressions.
function(crashreporter_sign_installed_file path description component)
    # The install script fills in where it installs to when it runs.
    crashreporter_sign_command(command "@install_folder@/${path}" "${description}")
    if(NOT command)
        return()
    endif()
    list(REMOVE_AT command 0)
    set(code "execute_process(COMMAND_ERROR_IS_FATAL ANY COMMAND")
    foreach(argument IN LISTS command)
        # Quoted for the install script, whose variable references a value must not start;
        # generator expressions are filled in before.
        crashreporter_c_escape(argument "${argument}")
        string(REPLACE "\${" "\\\${" argument "${argument}")
        string(REPLACE "@install_folder@" "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}" argument
            "${argument}")
        string(APPEND code " \"${argument}\"")
    endforeach()
    install(CODE "${code})" COMPONENT ${component})
endfunction()
