# SPDX-License-Identifier: MIT
# Run at install time: writes archive, a .tar.gz of the reporter's source in source_dir as it
# is now, files below folder/. From a git checkout, every file git does not ignore, changes not
# yet committed included, through an index of its own (the checkout's stays as it is);
# elsewhere every file but the build folders.
execute_process(COMMAND git -C ${source_dir} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE not_git ERROR_QUIET)
if(NOT not_git AND top STREQUAL source_dir)
    set(git ${CMAKE_COMMAND} -E env GIT_INDEX_FILE=${binary_dir}/source/archive-index
        git -C ${source_dir})
    execute_process(COMMAND ${git} read-tree HEAD COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${git} add -A COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${git} write-tree
        OUTPUT_VARIABLE tree OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${git} archive --format=tar.gz --prefix=${folder}/ -o ${archive} ${tree}
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${binary_dir}/source/archive-index)
else()
    set(staging ${binary_dir}/source/staging)
    file(REMOVE_RECURSE ${staging})
    # Links are taken as they are, never followed: a build's Wine prefix links its drive Z: to
    # the whole file system.
    cmake_policy(SET CMP0009 NEW)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${source_dir} ${source_dir}/*)
    foreach(file ${files})
        if(file MATCHES "^(build|\\.git)/" OR "${source_dir}/${file}" MATCHES "^${binary_dir}/")
            continue()
        endif()
        get_filename_component(parent ${staging}/${folder}/${file} DIRECTORY)
        file(COPY ${source_dir}/${file} DESTINATION ${parent})
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${archive} ${folder}
        WORKING_DIRECTORY ${staging} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${staging})
endif()
