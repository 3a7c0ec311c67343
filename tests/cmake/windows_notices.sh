#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program of the Windows build with each of CMake's generators in a scratch folder
# (the link, whose map the notices are made from, runs in a different folder with each),
# installs its Runtime component and checks the installed licence texts against the symbols of
# the installed program: a component whose code is in the program has a section with its
# licence text, and one whose code is not has none. The symbols come from the program itself,
# not from the link map the texts were made from.
#
#   windows_notices.sh NM CMAKE BUILD_DIR PROGRAM_FILE_NAME PACKAGE_NAME
nm=$1
cmake=$2
build=$3
# shellcheck source-path=SCRIPTDIR source=checks.sh
. "$(dirname "$0")/checks.sh"

# The build's settings that shape the program and its notices, as a maker's build gets them.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
source_dir=$(cached CMAKE_HOME_DIRECTORY)
settings=()
for name in CMAKE_TOOLCHAIN_FILE CMAKE_BUILD_TYPE CRASHREPORTER_QT_SOURCE CRASHREPORTER_GZIP_UPLOAD \
    CRASHREPORTER_PROGRAM_NAME CRASHREPORTER_PACKAGE_NAME; do
    value=$(cached "$name")
    [ -z "$value" ] || settings+=("-D$name=$value")
done

# The text of each section whose title matches an extended regular expression. A title is the
# line between two rulers; licence texts have rulers of their own.
section() {
    awk -v title="$1" -v ruler="$(printf '=%.0s' {1..79})" '
        $0 == ruler && before_last == ruler { inside = (last ~ title) }
        inside { print }
        { before_last = last; last = $0 }' "$notices"
}

# component | a symbol of its code (regular expression) | section title | phrase of its licence text
rows=(
    "FreeType|^FT_Init_FreeType$|^Freetype 2 \\(in Qt\\)|The FreeType Project LICENSE"
    "HarfBuzz|^hb_buffer_create$|^HarfBuzz-NG \\(in Qt\\)|HarfBuzz is licensed under"
    "PCRE2|^pcre2_compile_16$|^PCRE2 \\(in Qt\\)|PCRE2 LICENCE"
    "libpng|^png_create_read_struct$|^LibPNG \\(in Qt\\)|PNG Reference Library License"
    "md4c|^md_parse$|^MD4C \\(in Qt\\)|Martin Mit"
    "double-conversion|^_ZN17double_conversion|^Efficient Binary-Decimal.*\\(in Qt\\)|the V8 project authors"
    "Qt's zlib|^z_deflate$|^Data Compression Library \\(zlib\\) \\(in Qt\\)|Jean-loup Gailly"
    "SHA-3, compiled by including its .c files|KeccakPermutation|^Secure Hash Algorithm SHA-3 - Keccak \\(in Qt\\)|CREATIVE COMMONS CORPORATION IS NOT A LAW FIRM"
    "libjpeg|^jpeg_CreateDecompress$|JPEG|Independent JPEG Group"
    "TinyCBOR, compiled by including its .c files from the include path|P9CborValue|^TinyCBOR \\(in Qt\\)|Intel Corporation"
    "WebGradients, in a resource object|qInitResources_qmake_webgradients|^WebGradients \\(in Qt\\)|itmeo"
    "the Public Suffix List, through an installed header|^_Z15qIsEffectiveTLD|^The Public Suffix List \\(in Qt\\)|Mozilla Public License"
    "PCRE2's JIT, which its project's DEFINES switch on|^sljit_|^PCRE2 - Stack-less Just-In-Time Compiler \\(in Qt\\)|Zoltan Herczeg"
    "Valgrind, of Qt Test on Linux|QBenchmarkValgrind|^Valgrind \\(in Qt\\)|Julian Seward"
    "macOS's event dispatcher|QEventDispatcherCoreFoundation|^QEventDispatcher on macOS \\(in Qt\\)|Apple, Inc"
    "Qt|^qVersion$|^Qt 5|GNU Lesser General Public License version 3"
    "LGPL-3.0 text|^qVersion$|^Licence text: LGPL-3 |GNU LESSER GENERAL PUBLIC LICENSE"
    "GPL-3.0 text|^qVersion$|^Licence text: GPL-3 |How to Apply These Terms to Your New Programs"
    "winpthreads|^pthread_create$|libpthread\\.a|mingw-w64-libraries/winpthreads"
    "mingw-w64 runtime|^__mingw_vsnprintf$|libmingwex\\.a|mingw-w64-crt"
    "libstdc++|^_ZSt9terminatev$|libstdc\\+\\+\\.a|GCC RUNTIME LIBRARY EXCEPTION"
)
# Makefiles link in the target's binary folder, Ninja in the top build folder.
generators=(
    "Ninja"
    "Unix Makefiles"
)
for generator in "${generators[@]}"; do
    folder=$scratch/${generator// /-}
    if ! { "$cmake" -S "$source_dir" -B "$folder/build" -G "$generator" "${settings[@]}" &&
        "$cmake" --build "$folder/build" -j 4 &&
        "$cmake" --install "$folder/build" --component Runtime --prefix "$folder/prefix"; } >"$folder.log" 2>&1; then
        fail "$generator" "the build or its install failed: $(tail -n 5 "$folder.log")"
        continue
    fi
    program=$folder/prefix/bin/$4
    notices=$folder/prefix/share/doc/$5/THIRD-PARTY-LICENSES.txt
    [ -f "$notices" ] || { fail "$generator" "no THIRD-PARTY-LICENSES.txt installed"; continue; }
    symbols=$folder/symbols
    "$nm" -P --defined-only "$program" | cut -d' ' -f1 >"$symbols"
    [ -s "$symbols" ] || { fail "$generator" "$program has no symbols"; continue; }

    for row in "${rows[@]}"; do
        IFS='|' read -r name symbol title phrase <<<"$row"
        linked=no has_text=no
        grep -qE "$symbol" "$symbols" && linked=yes
        # grep reads the whole section: an early exit would fail the pipeline through awk's SIGPIPE.
        section "$title" | grep -F "$phrase" >/dev/null && has_text=yes
        if [ "$linked" != "$has_text" ]; then
            fail "$generator: $name" "code in the program: $linked, licence text in the notices: $has_text"
        else
            echo "ok: $generator: $name (in the program: $linked)"
        fi
    done
done
passed "${#rows[@]} components, built with ${#generators[@]} generators"
