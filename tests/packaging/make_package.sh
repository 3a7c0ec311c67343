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

# lintian_clean DEB ALLOWED runs lintian with its informational tags too and ends the test on any
# tag but those the extended regular expression ALLOWED matches (empty: none).
lintian_clean() {
    local deb=$1 allowed=$2 tags
    # Its notes (N:) count the overrides used.
    tags=$(lintian -I --tag-display-limit 0 "$deb" | grep -v '^N: ') || true
    [ -z "$allowed" ] || tags=$(grep -Ev "^[A-Z]: [^ ]+: ($allowed)( |$)" <<<"$tags" || true)
    [ -z "$tags" ] || { echo "FAIL: lintian on $(basename "$deb"):"$'\n'"$tags" >&2; exit 1; }
}

# unpack_component_archive CMAKE BUILD_DIR COMPONENT ARCHIVE FOLDER TOP unpacks a ZIP archive
# into FOLDER and ends the test unless it holds exactly what the component installs, under the
# one folder TOP.
unpack_component_archive() {
    local cmake=$1 build=$2 component=$3 archive=$4 folder=$5 top=$6 expected found
    "$cmake" --install "$build" --component "$component" --prefix "$folder.installed" >/dev/null
    expected=$(cd "$folder.installed" && find . -type f | sed "s|^\./|$top/|" | sort)
    python3 -m zipfile -e "$archive" "$folder"
    found=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
    [ "$found" = "$expected" ] || { echo "FAIL: the archive holds:"$'\n'"$found" >&2; exit 1; }
}
