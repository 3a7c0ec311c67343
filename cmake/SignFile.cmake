# SPDX-License-Identifier: MIT
# Signs CRASHREPORTER_SIGN_FILE in place with osslsigncode, run by the command
# crashreporter_sign_command in cmake/Signing.cmake gives with the settings. osslsigncode
# writes the signed copy beside the file, which then replaces it.
set(crashreporter_signed "${CRASHREPORTER_SIGN_FILE}.signed")
set(crashreporter_timestamp)
if(NOT CRASHREPORTER_SIGN_TIMESTAMP_URL STREQUAL "")
    set(crashreporter_timestamp -ts "${CRASHREPORTER_SIGN_TIMESTAMP_URL}")
endif()
file(REMOVE "${crashreporter_signed}")
message(STATUS "Signing: ${CRASHREPORTER_SIGN_FILE}")
execute_process(
    COMMAND "${CRASHREPORTER_OSSLSIGNCODE}" sign
        -pkcs12 "${CRASHREPORTER_SIGN_PKCS12}" -readpass "${CRASHREPORTER_SIGN_PASSWORD_FILE}"
        -h sha256 -n "${CRASHREPORTER_SIGN_DESCRIPTION}" ${crashreporter_timestamp}
        -in "${CRASHREPORTER_SIGN_FILE}" -out "${crashreporter_signed}"
    RESULT_VARIABLE crashreporter_sign_result
    OUTPUT_VARIABLE crashreporter_sign_output
    ERROR_VARIABLE crashreporter_sign_output)
if(NOT crashreporter_sign_result EQUAL 0)
    file(REMOVE "${crashreporter_signed}")
    message(FATAL_ERROR "osslsigncode could not sign ${CRASHREPORTER_SIGN_FILE}: "
        "${crashreporter_sign_output}")
endif()
file(RENAME "${crashreporter_signed}" "${CRASHREPORTER_SIGN_FILE}")
