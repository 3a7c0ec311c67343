# SPDX-License-Identifier: MIT
# A dependency of the Windows cross build that a script of scripts/ builds once into a cache
# folder: variable names a folder the maker gives; when it is not set, the script's cache
# folder is taken once it is complete. A folder found is added to the toolchain's root paths,
# to which it limits package searches. variable stays unset when there is none.
function(crashreporter_use_cached_windows_build variable script)
    if(NOT ${variable})
        execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/${script} --where
            OUTPUT_VARIABLE cached OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT EXISTS ${cached}/.complete)
            return()
        endif()
        set(${variable} ${cached} PARENT_SCOPE)
        set(${variable} ${cached})
    endif()
    list(APPEND CMAKE_FIND_ROOT_PATH ${${variable}})
    set(CMAKE_FIND_ROOT_PATH ${CMAKE_FIND_ROOT_PATH} PARENT_SCOPE)
endfunction()
