# Settings a maker fixes when building the reporter for a product. The program reads no
# configuration at run time, so these end up compiled into one generated header.
set(CRASHREPORTER_REPORT_URL "http://127.0.0.1:8080/upload.php" CACHE STRING
    "URL the report is POSTed to. The default is the local receiver in collector/, so nothing leaves the machine until a maker sets its own server.")
set(CRASHREPORTER_SUPPORT_EMAIL "crash-reports@example.com" CACHE STRING
    "Address the dialog asks users to mail the report to when the upload fails")
set(CRASHREPORTER_WEBSITE "https://www.example.com/contact" CACHE STRING
    "Maker's contact page named in the dialog's introduction text")
set(CRASHREPORTER_TRANSLATIONS "" CACHE STRING
    "Languages the dialog is built in besides its source texts, as a list of catalogue codes such as \"de;fr\" (dialog/translations/crashreporter_<code>.ts); argument 4 picks one at start. Needs Qt's lrelease.")

# The header holds the values as C string literals.
function(crashreporter_c_escape out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()
foreach(setting CRASHREPORTER_REPORT_URL CRASHREPORTER_SUPPORT_EMAIL CRASHREPORTER_WEBSITE)
    crashreporter_c_escape(${setting}_C "${${setting}}")
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
    ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)

add_library(build_settings INTERFACE)
target_include_directories(build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
