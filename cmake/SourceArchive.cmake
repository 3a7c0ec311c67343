# SPDX-License-Identifier: MIT
# Run at install time: writes archive, a .tar.gz of the reporter's source, files below folder/,
# and sets the two SOURCE.md.in texts that say what it holds. Nothing but the source's own files
# goes in, whatever else lies in the tree (build and install folders, a maker's keys):
# - from a git checkout, the commit checked out (HEAD) with its tracked files, and
#   MANIFEST.sha256 naming each with its SHA-256 sum; changes of the work tree against HEAD
#   are not in it, and the install warns of them;
# - elsewhere (a tree unpacked from such an archive), exactly the files its MANIFEST.sha256
#   names, as they are now; those that no longer match their sums are changes, warned of too.
cmake_policy(PUSH)
cmake_policy(VERSION 3.21)
set(manifest MANIFEST.sha256)
set(staging ${binary_dir}/source/staging)
set(tree ${staging}/${folder})
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${tree})

# A checkout is archived by git alone: without it, nothing tells its tracked files from the rest.
find_program(git_program git)
if(NOT git_program AND EXISTS ${source_dir}/.git)
    message(FATAL_ERROR "${source_dir} is a git checkout, and its source archive is made from "
        "its commit by git, which is not installed (Debian: apt-get install git)")
endif()
set(git ${git_program} -C ${source_dir})
# The source's folder in the commit: the whole tree, or a folder of a maker's own repository.
execute_process(COMMAND ${git} rev-parse --verify --quiet HEAD:./
    OUTPUT_VARIABLE commit_tree OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE not_git
    ERROR_QUIET)

if(NOT not_git)
    execute_process(COMMAND ${git} rev-parse HEAD
        OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    # Both read the commit's folder as a tree of its own, which they do from the top alone.
    execute_process(COMMAND ${git} rev-parse --show-toplevel
        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${git_program} -C ${top} archive --format=tar -o ${staging}/commit.tar ${commit_tree}
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${staging}/commit.tar
        WORKING_DIRECTORY ${tree} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${git_program} -C ${top} -c core.quotePath=false ls-tree -r --name-only ${commit_tree}
        OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" files "${files}")
    set(lines "# The files of ${folder} at commit ${commit}, with their SHA-256 sums\n")
    string(APPEND lines
        "# (`sha256sum -c ${manifest}` checks a tree); a build from them archives exactly these.\n")
    foreach(file ${files})
        file(SHA256 ${tree}/${file} sum)
        string(APPEND lines "${sum}  ${file}\n")
    endforeach()
    file(WRITE ${tree}/${manifest} "${lines}")
    # Modified, staged, deleted and untracked files the checkout does not ignore.
    execute_process(COMMAND ${git} --no-optional-locks status --porcelain --untracked-files=all -- .
        OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(changed_holds "the reporter's own source at commit `${commit}` (MIT), without the changes \
of the tree the program was built from")
    set(changed_note "The program was built from a work tree that differed from that commit \
(changed or untracked files); the archive holds the commit alone.")
    set(warning "The source archive holds commit ${commit}, not these changes of the work tree \
in ${source_dir}:")
    set(advice "To offer the source of exactly what you ship, commit them (or remove the files), \
rebuild and install again.")
else()
    if(NOT EXISTS ${source_dir}/${manifest})
        message(FATAL_ERROR "${source_dir} is neither a git checkout nor a source archive with "
            "its ${manifest}: there is no telling which of its files are the source to archive")
    endif()
    file(COPY ${source_dir}/${manifest} DESTINATION ${tree})
    file(STRINGS ${source_dir}/${manifest} lines)
    set(changes "")
    foreach(line ${lines})
        if(line MATCHES "^# The files of .* at commit ([0-9a-f]+),")
            set(commit ${CMAKE_MATCH_1})
        elseif(line MATCHES "^([0-9a-f]+)  (.+)$")
            set(sum ${CMAKE_MATCH_1})
            set(file ${CMAKE_MATCH_2})
            if(NOT EXISTS ${source_dir}/${file})
                string(APPEND changes " D ${file}\n")
                continue()
            endif()
            get_filename_component(parent ${tree}/${file} DIRECTORY)
            file(COPY ${source_dir}/${file} DESTINATION ${parent})
            file(SHA256 ${source_dir}/${file} now)
            if(NOT now STREQUAL sum)
                string(APPEND changes " M ${file}\n")
            endif()
        endif()
    endforeach()
    string(STRIP "${changes}" changes)
    set(changed_holds "the reporter's own source as the program was built from it (MIT): \
commit `${commit}` with changes")
    set(changed_note "`sha256sum -c ${manifest}` in the archive names the files that differ \
from that commit.")
    set(warning "The source archive holds the files of commit ${commit} that ${manifest} \
names, with these changes:")
    set(advice "as the program was built from them.")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${archive} ${folder}
    WORKING_DIRECTORY ${staging} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${staging})

if(changes)
    # Indented, CMake keeps the lines as they are.
    string(REPLACE "\n" "\n  " changes "  ${changes}")
    message(WARNING "${warning}\n${changes}\n${advice}")
    set(CRASHREPORTER_SOURCE_HOLDS "${changed_holds}")
    set(CRASHREPORTER_SOURCE_NOTE "\n${changed_note}\n")
else()
    set(CRASHREPORTER_SOURCE_HOLDS
        "the reporter's own source, commit `${commit}`, which the program was built from (MIT)")
    set(CRASHREPORTER_SOURCE_NOTE "")
endif()
cmake_policy(POP)
