# SPDX-License-Identifier: MIT
# Settings a maker fixes when building the reporter for a product. The program reads no
# configuration at run time, so these end up compiled into one generated header.
# The local receiver's upload URL at its default port; tests that read what it stored send
# there.
set(crashreporter_local_receiver_url "http://127.0.0.1:8080/upload.php")
set(CRASHREPORTER_REPORT_URL "${crashreporter_local_receiver_url}" CACHE STRING
    "URL the report is POSTed to. The default is the local receiver in collector/, so nothing leaves the machine until a maker sets its own server.")
crashreporter_shapes_program(CRASHREPORTER_REPORT_URL)
set(CRASHREPORTER_SUPPORT_EMAIL "crash-reports@example.com" CACHE STRING
    "Address the dialog asks users to mail the report to when the upload fails")
crashreporter_shapes_program(CRASHREPORTER_SUPPORT_EMAIL)
set(CRASHREPORTER_WEBSITE "https://www.example.com/contact" CACHE STRING
    "Maker's contact page named in the dialog's introduction text")
crashreporter_shapes_program(CRASHREPORTER_WEBSITE)
set(CRASHREPORTER_TRANSLATIONS "" CACHE STRING
    "Languages the dialog is built in besides its source texts, as a list of catalogue codes such as \"de;fr\" (dialog/translations/crashreporter_<code>.ts); argument 4 picks one at start. Needs Qt's lrelease.")
crashreporter_shapes_program(CRASHREPORTER_TRANSLATIONS)
# The collectors whose form the dialog can send, one row each in dialog/CollectorForm.cpp.
set(crashreporter_collectors plain socorro sentry bugsplat backtrace)
set(CRASHREPORTER_COLLECTOR "plain" CACHE STRING
    "Collector the maker's server runs, which names the report's fields and the id in its reply: plain (the local receiver in collector/, the dialog's own form), socorro, sentry, bugsplat or backtrace (README.md, \"Collectors\")")
set_property(CACHE CRASHREPORTER_COLLECTOR PROPERTY STRINGS ${crashreporter_collectors})
crashreporter_shapes_program(CRASHREPORTER_COLLECTOR)
option(CRASHREPORTER_GZIP_UPLOAD
    "Send the report's multipart body gzip-compressed, with Content-Encoding: gzip; the server must decode such bodies. Needs libdeflate (Debian: libdeflate-dev; scripts/build-libdeflate-windows.sh for Windows)."
    OFF)
crashreporter_shapes_program(CRASHREPORTER_GZIP_UPLOAD)
option(CRASHREPORTER_STREAM_UPLOAD
    "Read the report's files while the upload sends them, holding only the bytes around them, instead of building the whole body in memory first; the same bytes go out, with Content-Length. A file that changes meanwhile fails the attempt. A gzip-compressed body (CRASHREPORTER_GZIP_UPLOAD) is still built in memory."
    OFF)
crashreporter_shapes_program(CRASHREPORTER_STREAM_UPLOAD)
option(CRASHREPORTER_UPLOAD_PROGRESS
    "Run the upload on a thread of its own while the dialog shows how much of the report has gone out and offers Cancel; the window keeps repainting and answering the desktop. OFF blocks the dialog for the whole upload, with a wait cursor."
    OFF)
crashreporter_shapes_program(CRASHREPORTER_UPLOAD_PROGRESS)
option(CRASHREPORTER_KEEP_UNSENT_REPORTS
    "Leave a report whose uploads all failed where it is when the dialog closes, and name its path on standard error; OFF deletes every report on close"
    OFF)
crashreporter_shapes_program(CRASHREPORTER_KEEP_UNSENT_REPORTS)
option(CRASHREPORTER_PENDING_REPORTS
    "Move a report whose last upload attempt did not send into the user's pending store when the dialog closes, with the user's words, for a later run to send; OFF leaves the report to CRASHREPORTER_KEEP_UNSENT_REPORTS alone, as before"
    OFF)
crashreporter_shapes_program(CRASHREPORTER_PENDING_REPORTS)
option(CRASHREPORTER_OFFER_AUTO_SEND
    "Offer in the window of --send-pending to send pending reports without asking from then on; once the user chose it, --send-pending sends without a window (crashreporter --forget-consent undoes it). Needs CRASHREPORTER_PENDING_REPORTS"
    OFF)
crashreporter_shapes_program(CRASHREPORTER_OFFER_AUTO_SEND)
option(CRASHREPORTER_SHOW_DETAILS
    "Offer \"Details…\" in the dialog: a window showing the fields Upload would send, the report's name and size, and what the minidump says of the crash"
    OFF)
crashreporter_shapes_program(CRASHREPORTER_SHOW_DETAILS)
set(CRASHREPORTER_SEND_FILE_NAME "path" CACHE STRING
    "What the report part's filename holds: path (the report's whole path, folders and the user's login name in them included) or name (the report file's own name only)")
set_property(CACHE CRASHREPORTER_SEND_FILE_NAME PROPERTY STRINGS path name)
crashreporter_shapes_program(CRASHREPORTER_SEND_FILE_NAME)
set(CRASHREPORTER_PRIVACY_URL "" CACHE STRING
    "Page of the maker's privacy policy, an http:// or https:// URL the dialog links to as \"Privacy policy\". Empty: no link")
crashreporter_shapes_program(CRASHREPORTER_PRIVACY_URL)
set(CRASHREPORTER_MAX_UPLOAD_MIB "" CACHE STRING
    "Most MiB of request body an upload sends (compressed when it is); a larger report fails at once as too-large, nothing sent. Empty: no limit")
crashreporter_shapes_program(CRASHREPORTER_MAX_UPLOAD_MIB)
set(CRASHREPORTER_DAILY_UPLOAD_LIMIT "" CACHE STRING
    "Most reports sent per UTC day from one working directory (counted in its checkpoint file), by the crash dialog and by --send-pending alike; one over it is not sent, and waits in the pending store when there is one. Empty: no limit")
crashreporter_shapes_program(CRASHREPORTER_DAILY_UPLOAD_LIMIT)
set(CRASHREPORTER_MAX_ATTACHMENT_KIB 1024 CACHE STRING
    "Most KiB of one file that a report's sidecar names as an attachment; a larger one is left out of the report with a line on standard error")
crashreporter_shapes_program(CRASHREPORTER_MAX_ATTACHMENT_KIB)
set(CRASHREPORTER_PENDING_MAX_REPORTS 20 CACHE STRING
    "Most reports the pending store holds; the oldest leave first")
crashreporter_shapes_program(CRASHREPORTER_PENDING_MAX_REPORTS)
set(CRASHREPORTER_PENDING_MAX_AGE_DAYS 30 CACHE STRING
    "Days after its first attempt that a report leaves the pending store")
crashreporter_shapes_program(CRASHREPORTER_PENDING_MAX_AGE_DAYS)
set(CRASHREPORTER_PENDING_MAX_BYTES 268435456 CACHE STRING
    "Most bytes the dumps of the pending store take together (256 MiB); a larger report is not kept")
crashreporter_shapes_program(CRASHREPORTER_PENDING_MAX_BYTES)
set(CRASHREPORTER_PENDING_MAX_ATTEMPTS 5 CACHE STRING
    "Attempts after which a report that still did not go leaves the pending store")
crashreporter_shapes_program(CRASHREPORTER_PENDING_MAX_ATTEMPTS)

# A wrong value would only show at upload time, as a bare error code, or in the dialog's text;
# it stops the configure instead.
set(crashreporter_url_pattern
    "^https?://([^/?#@ ]+@)?([[][0-9A-Fa-f:.]+[]]|[^]/?#@:[ ]+)(:[0-9]+)?([/?#][^ ]*)?$")
foreach(setting CRASHREPORTER_REPORT_URL CRASHREPORTER_WEBSITE)
    if(NOT "${${setting}}" MATCHES "${crashreporter_url_pattern}")
        message(FATAL_ERROR "${setting} must be an http:// or https:// URL with a host, "
            "not \"${${setting}}\"")
    endif()
endforeach()
if(NOT "${CRASHREPORTER_PRIVACY_URL}" STREQUAL "" AND
   NOT "${CRASHREPORTER_PRIVACY_URL}" MATCHES "${crashreporter_url_pattern}")
    message(FATAL_ERROR "CRASHREPORTER_PRIVACY_URL must be empty (no link) or an http:// or "
        "https:// URL with a host, not \"${CRASHREPORTER_PRIVACY_URL}\"")
endif()
if(NOT CRASHREPORTER_SEND_FILE_NAME MATCHES "^(path|name)$")
    message(FATAL_ERROR "CRASHREPORTER_SEND_FILE_NAME must be path or name, "
        "not \"${CRASHREPORTER_SEND_FILE_NAME}\"")
endif()
# The bounds are whole numbers from 1, which the header holds as they are; a store bounded to
# nothing would keep nothing.
foreach(setting CRASHREPORTER_PENDING_MAX_REPORTS CRASHREPORTER_PENDING_MAX_AGE_DAYS
        CRASHREPORTER_PENDING_MAX_BYTES CRASHREPORTER_PENDING_MAX_ATTEMPTS)
    if(NOT "${${setting}}" MATCHES "^[1-9][0-9]*$" OR ("${${setting}}" GREATER 2147483647
            AND NOT setting STREQUAL "CRASHREPORTER_PENDING_MAX_BYTES"))
        message(FATAL_ERROR "${setting} must be a whole number from 1 (at most 2147483647), "
            "not \"${${setting}}\"")
    endif()
endforeach()
# Without the store there is nothing to send unasked.
if(CRASHREPORTER_OFFER_AUTO_SEND AND NOT CRASHREPORTER_PENDING_REPORTS)
    message(FATAL_ERROR "CRASHREPORTER_OFFER_AUTO_SEND must be OFF without "
        "CRASHREPORTER_PENDING_REPORTS=ON: it sends what that store keeps")
endif()
# In MiB, so that bytes stay far inside 64 bits.
if(NOT "${CRASHREPORTER_MAX_UPLOAD_MIB}" STREQUAL "" AND
   (NOT "${CRASHREPORTER_MAX_UPLOAD_MIB}" MATCHES "^[1-9][0-9]*$" OR
    "${CRASHREPORTER_MAX_UPLOAD_MIB}" GREATER 1048576))
    message(FATAL_ERROR "CRASHREPORTER_MAX_UPLOAD_MIB must be empty (no limit) or a whole number "
        "of MiB from 1 (at most 1048576), not \"${CRASHREPORTER_MAX_UPLOAD_MIB}\"")
endif()
# A limit of nothing would send nothing, and the tally is an int.
if(NOT "${CRASHREPORTER_DAILY_UPLOAD_LIMIT}" STREQUAL "" AND
   (NOT "${CRASHREPORTER_DAILY_UPLOAD_LIMIT}" MATCHES "^[1-9][0-9]*$" OR
    "${CRASHREPORTER_DAILY_UPLOAD_LIMIT}" GREATER 2147483647))
    message(FATAL_ERROR "CRASHREPORTER_DAILY_UPLOAD_LIMIT must be empty (no limit) or a whole "
        "number of reports from 1 (at most 2147483647), not \"${CRASHREPORTER_DAILY_UPLOAD_LIMIT}\"")
endif()
# In KiB up to 1 GiB: an attachment is read into the body whole.
if(NOT "${CRASHREPORTER_MAX_ATTACHMENT_KIB}" MATCHES "^[1-9][0-9]*$" OR
   "${CRASHREPORTER_MAX_ATTACHMENT_KIB}" GREATER 1048576)
    message(FATAL_ERROR "CRASHREPORTER_MAX_ATTACHMENT_KIB must be a whole number of KiB from 1 "
        "(at most 1048576), not \"${CRASHREPORTER_MAX_ATTACHMENT_KIB}\"")
endif()
string(LENGTH "${CRASHREPORTER_PENDING_MAX_BYTES}" crashreporter_bytes_digits)
if(crashreporter_bytes_digits GREATER 18)
    message(FATAL_ERROR "CRASHREPORTER_PENDING_MAX_BYTES must be below 10^18 bytes, "
        "not \"${CRASHREPORTER_PENDING_MAX_BYTES}\"")
endif()
if(NOT CRASHREPORTER_COLLECTOR IN_LIST crashreporter_collectors)
    list(JOIN crashreporter_collectors ", " crashreporter_names)
    message(FATAL_ERROR "CRASHREPORTER_COLLECTOR must be one of ${crashreporter_names}, "
        "not \"${CRASHREPORTER_COLLECTOR}\"")
endif()
# What a hosted collector needs in the URL to file a report under the maker's account, as its
# documentation gives the address (README.md, "Collectors").
set(crashreporter_collector_url_sentry
    "^https?://[^/?#]+/api/[0-9]+/minidump/?[?]([^#]*&)?sentry_key=[0-9A-Za-z]+([&#].*)?$")
set(crashreporter_collector_url_form_sentry
    "https://HOST/api/PROJECT_ID/minidump/?sentry_key=KEY, the project's DSN key in it")
set(crashreporter_collector_url_backtrace
    "^https?://[^/?#]+/[^/?#]+/[0-9A-Za-z]+/minidump$")
set(crashreporter_collector_url_form_backtrace
    "https://submit.backtrace.io/UNIVERSE/TOKEN/minidump, the project's submission token in it")
set(crashreporter_collector_url_bugsplat
    "^https://[0-9A-Za-z_-]+[.]bugsplat[.]com/post/bp/crash/postBP[.]php$")
set(crashreporter_collector_url_form_bugsplat
    "https://DATABASE.bugsplat.com/post/bp/crash/postBP.php, the product's database in it")
if(DEFINED crashreporter_collector_url_${CRASHREPORTER_COLLECTOR}
   AND NOT CRASHREPORTER_REPORT_URL MATCHES "${crashreporter_collector_url_${CRASHREPORTER_COLLECTOR}}")
    message(FATAL_ERROR "CRASHREPORTER_REPORT_URL must be "
        "${crashreporter_collector_url_form_${CRASHREPORTER_COLLECTOR}} for "
        "CRASHREPORTER_COLLECTOR=${CRASHREPORTER_COLLECTOR}, not \"${CRASHREPORTER_REPORT_URL}\"")
endif()
if(NOT CRASHREPORTER_SUPPORT_EMAIL MATCHES "^[^@ <>\"]+@[^@ <>\".]+([.][^@ <>\".]+)+$")
    message(FATAL_ERROR "CRASHREPORTER_SUPPORT_EMAIL must be an e-mail address such as "
        "crash-reports@your-company.com, not \"${CRASHREPORTER_SUPPORT_EMAIL}\"")
endif()

# The defaults point at the local receiver and at example.com, fine for trying the program
# out; a release that keeps one would send its reports nowhere a maker can read them. The
# project's own optimised builds (benchmarks) are no releases.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT CRASHREPORTER_DEVELOPER_MODE)
    set(crashreporter_kept_defaults)
    foreach(setting CRASHREPORTER_REPORT_URL CRASHREPORTER_SUPPORT_EMAIL CRASHREPORTER_WEBSITE)
        if("${${setting}}" MATCHES "(^|[/.@])(127[.]0[.]0[.]1|localhost|example[.](com|org|net))([:/]|$)")
            list(APPEND crashreporter_kept_defaults "${setting}=${${setting}}")
        endif()
    endforeach()
    if(crashreporter_kept_defaults)
        list(JOIN crashreporter_kept_defaults ", " crashreporter_kept_defaults)
        message(WARNING "This release build keeps example settings: ${crashreporter_kept_defaults}. "
            "Set them to the product's own server and addresses.")
    endif()
endif()

# The header holds the values as C string literals.
function(crashreporter_c_escape out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Writes the header into directory and makes an INTERFACE target that puts it on the include
# path; the settings are the variables of the caller's scope, so a test can build a variant.
function(crashreporter_add_build_settings target directory)
    foreach(setting CRASHREPORTER_REPORT_URL CRASHREPORTER_SUPPORT_EMAIL CRASHREPORTER_WEBSITE
            CRASHREPORTER_COLLECTOR CRASHREPORTER_WINDOW_TITLE CRASHREPORTER_PRIVACY_URL)
        crashreporter_c_escape(${setting}_C "${${setting}}")
    endforeach()
    set(CRASHREPORTER_SEND_FILE_NAME_ONLY 0)
    if(CRASHREPORTER_SEND_FILE_NAME STREQUAL "name")
        set(CRASHREPORTER_SEND_FILE_NAME_ONLY 1)
    endif()
    set(CRASHREPORTER_MAX_UPLOAD_BYTES 0)
    if(NOT "${CRASHREPORTER_MAX_UPLOAD_MIB}" STREQUAL "")
        math(EXPR CRASHREPORTER_MAX_UPLOAD_BYTES "${CRASHREPORTER_MAX_UPLOAD_MIB} * 1024 * 1024")
    endif()
    set(CRASHREPORTER_DAILY_UPLOADS -1)
    if(NOT "${CRASHREPORTER_DAILY_UPLOAD_LIMIT}" STREQUAL "")
        set(CRASHREPORTER_DAILY_UPLOADS "${CRASHREPORTER_DAILY_UPLOAD_LIMIT}")
    endif()
    math(EXPR CRASHREPORTER_MAX_ATTACHMENT_BYTES "${CRASHREPORTER_MAX_ATTACHMENT_KIB} * 1024")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettings.h.in
        ${directory}/BuildSettings.h @ONLY)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${directory})
endfunction()
