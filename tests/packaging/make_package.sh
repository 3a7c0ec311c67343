# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the package tests. make_package CPACK BUILD_DIR GENERATOR FOLDER FILE_PATTERN runs
# CPack's generator on a build into FOLDER and prints the path of the package whose file name
# matches the pattern; it ends the test when CPack fails or makes no such file.
make_package() {
    local cpack=$1 build=$2 generator=$3 folder=$4 pattern=$5 made
    "$cpack" -G "$generator" --config "$build/CPackConfig.cmake" -B "$folder" >"$folder.log" 2>&1 ||
        { cat "$folder.log" >&2; echo "FAIL: cpack -G $generator" >&2; exit 1; }
    made=$(find "$folder" -maxdepth 1 -name "$pattern")
    [ -n "$made" ] || { echo "FAIL: cpack made no $pattern" >&2; exit 1; }
    echo "$made"
}
