# SPDX-License-Identifier: MIT
# Run by the msi target (cmake -P BUILD_DIR/make-msi.cmake, which sets the variables below and
# includes this): installs the Runtime component, stripped as in the ZIP, into a staging
# folder and makes the MSI of it with wixl, the one place where the MSI is made.
#
#   binary_dir   the build folder          package, name, manufacturer   the product's names
#   version      the product's version     release                        its release
#   output       the .msi to write
#   wixl         wixl's path               template                       cmake/Product.wxs.in
#   namespace    the UUID namespace of the reporter's MSIs
if(NOT wixl)
    message(FATAL_ERROR "wixl was not found (Debian package wixl), which makes the MSI")
endif()
# Windows Installer compares the first three fields of a version, each within these bounds.
if(NOT version MATCHES "^([0-9]+)[.]([0-9]+)[.]([0-9]+)([.][0-9]+)?$"
   OR CMAKE_MATCH_1 GREATER 255 OR CMAKE_MATCH_2 GREATER 255 OR CMAKE_MATCH_3 GREATER 65535)
    message(FATAL_ERROR "The MSI's version, CRASHREPORTER_PACKAGE_VERSION, must be "
        "MAJOR.MINOR.BUILD (up to 255.255.65535, an optional fourth field), not \"${version}\"")
endif()

set(work ${binary_dir}/msi)
set(stage ${work}/stage)
file(REMOVE_RECURSE ${work})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${binary_dir} --component Runtime
    --prefix ${stage} --strip OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# The upgrade code is the package name's: every version of one package replaces the one
# installed. The product code is new with each version and release, as a major upgrade asks.
string(UUID msi_upgrade_code NAMESPACE ${namespace} NAME "upgrade code of ${package}" TYPE SHA1 UPPER)
string(UUID msi_product_code NAMESPACE ${namespace}
    NAME "product code of ${package} ${version}-${release}" TYPE SHA1 UPPER)

function(msi_escape out value)
    string(REPLACE "&" "&amp;" value "${value}")
    string(REPLACE "<" "&lt;" value "${value}")
    string(REPLACE ">" "&gt;" value "${value}")
    string(REPLACE "\"" "&quot;" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The Directory elements below the staged folder stage/relative (relative "." for the top), with a component per file and one
# per folder that removes the folder at uninstall (Windows Installer leaves a folder that holds
# no component of its own). Components are named after their path, so each keeps its GUID
# from one version to the next.
function(msi_directory relative out_xml out_refs)
    set(xml "")
    set(refs "")
    string(MD5 id "${relative}")
    string(UUID guid NAMESPACE ${namespace} NAME "folder ${package} ${relative}" TYPE SHA1 UPPER)
    string(APPEND xml "<Component Id=\"d${id}\" Guid=\"${guid}\" Win64=\"yes\">"
        "<RemoveFolder Id=\"r${id}\" On=\"uninstall\"/><CreateFolder/></Component>\n")
    string(APPEND refs "<ComponentRef Id=\"d${id}\"/>\n")
    file(GLOB entries LIST_DIRECTORIES true RELATIVE ${stage}/${relative} ${stage}/${relative}/*)
    list(SORT entries)
    foreach(entry ${entries})
        set(path ${entry})
        if(NOT relative STREQUAL ".")
            set(path ${relative}/${entry})
        endif()
        string(MD5 id "${path}")
        msi_escape(entry_name "${entry}")
        if(IS_DIRECTORY ${stage}/${path})
            msi_directory(${path} inner_xml inner_refs)
            string(APPEND xml "<Directory Id=\"f${id}\" Name=\"${entry_name}\">\n${inner_xml}</Directory>\n")
            string(APPEND refs "${inner_refs}")
        else()
            string(UUID guid NAMESPACE ${namespace} NAME "file ${package} ${path}" TYPE SHA1 UPPER)
            # wixl takes the files' paths relative to the folder it runs in.
            msi_escape(source "stage/${path}")
            string(APPEND xml "<Component Id=\"c${id}\" Guid=\"${guid}\" Win64=\"yes\">"
                "<File Id=\"i${id}\" Name=\"${entry_name}\" Source=\"${source}\" KeyPath=\"yes\"/></Component>\n")
            string(APPEND refs "<ComponentRef Id=\"c${id}\"/>\n")
        endif()
    endforeach()
    set(${out_xml} "${xml}" PARENT_SCOPE)
    set(${out_refs} "${refs}" PARENT_SCOPE)
endfunction()
msi_directory(. msi_directories msi_component_refs)

msi_escape(msi_name "${name}")
msi_escape(msi_manufacturer "${manufacturer}")
msi_escape(msi_folder "${package}")
msi_escape(msi_description "${name} ${version}-${release}")
set(msi_version ${version})
configure_file(${template} ${work}/product.wxs @ONLY)
execute_process(COMMAND ${wixl} --arch x64 --output ${output} product.wxs
    WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Made ${output}")
