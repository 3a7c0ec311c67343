#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Source component of a build into a scratch prefix and checks that it rebuilds
# that program: SOURCE.md with the build's settings and, with a static Qt, Debian's source
# package of the very Qt version that was built, whole. Then, for each row of a table, a maker's
# tree made from this one's files (a git checkout, or a source archive unpacked), configured and
# installed: the reporter's archive holds that tree's source and nothing else in it, the
# install says when the tree differs from the commit the archive names, and CPack's source
# package holds that offer alone.
#
#   source_offer.sh CMAKE BUILD_DIR SOURCE_DIR [QT_PREFIX]
cmake=$1
build=$2
source_dir=$3
qt_prefix=${4:-}
# shellcheck source-path=SCRIPTDIR source=checks.sh
. "$(dirname "$0")/checks.sh"
prefix=$scratch

"$cmake" --install "$build" --component Source --prefix "$prefix" >/dev/null || exit 1
folder=$prefix/share/CrashReporter/source
[ -f "$folder/SOURCE.md" ] || { echo "FAIL: no SOURCE.md" >&2; exit 1; }
url=$(sed -n 's/^CRASHREPORTER_REPORT_URL:STRING=//p' "$build/CMakeCache.txt")
grep -qF -- "-DCRASHREPORTER_REPORT_URL=$url " "$folder/SOURCE.md" ||
    fail settings "SOURCE.md does not give the build's report URL $url"


if [ -n "$qt_prefix" ]; then
    dsc=("$folder"/qtbase-opensource-src_*.dsc)
    [ -f "${dsc[0]}" ] || { echo "FAIL: no Qt source package in $folder" >&2; exit 1; }
    version=$(sed -n 's/^Version: //p' "${dsc[0]}")
    grep -q "^qtbase-opensource-src $version," "$qt_prefix/.complete" ||
        fail version "the source package is $version, the Qt was built from: $(cat "$qt_prefix/.complete")"
    # Every file the .dsc names, with its checksum.
    checked=$(cd "$folder" && sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)/\1  \2/p' \
        "${dsc[0]}" | sha256sum -c 2>&1) || fail checksums "the source package is not whole: $checked"
    [ "$(echo "$checked" | grep -c ': OK$')" -ge 2 ] || fail checksums "the .dsc names no tarballs: $checked"
    # The options' hash names the Qt's folder, so the kept options are the ones it was built with.
    hash=$(sha256sum <"$folder/configure-options.txt" | cut -c1-12)
    [ "${qt_prefix##*-}" = "$hash" ] ||
        fail options "the configure options beside the Qt source hash to $hash, not to its folder's name"
    # SOURCE.md's relink step, configured on a Qt of the maker's own (this one without its kept
    # source, as a make install leaves it) and the unpacked Qt source the build read.
    # shellcheck disable=SC2016 # the backticks are Markdown's code marks
    relink=$(sed -n '/^3\. build the reporter as above/,/^$/p' "$folder/SOURCE.md" | tr '\n' ' ' |
        sed -n 's/.*adding `\([^`]*\)`.*/\1/p')
    own_qt=$scratch/own-qt
    mkdir "$own_qt" && for entry in "$qt_prefix"/*; do
        [ "$(basename "$entry")" = source ] || ln -s "$entry" "$own_qt/"
    done
    [ -n "$relink" ] || fail relink "SOURCE.md names no settings to relink with"
    relink=${relink//=FOLDER/=$own_qt}
    # shellcheck disable=SC2086 # the step's arguments, split as a shell splits them
    "$cmake" -S "$source_dir" -B "$scratch/relink" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
        ${relink//=SOURCE/=$build/qt-source} >"$scratch/relink.log" 2>&1 ||
        fail relink "SOURCE.md's relink step ($relink) does not configure: $(grep -A3 '^CMake Error' "$scratch/relink.log")"
fi

manifest=MANIFEST.sha256
# The files a manifest names, one a line.
manifest_files() { grep -v '^#' "$1" | cut -c67-; }

# install_source TREE PREFIX: the Source component of TREE's build, its messages in PREFIX.log.
install_source() {
    "$cmake" --install "$1/build" --component Source --prefix "$2" >"$2.log" 2>&1 ||
        { cat "$2.log" >&2; exit 1; }
}

# checkout: makes the current folder a git checkout of one commit of this tree's files as they
# are, configured in build/ as a maker does.
checkout() {
    if [ -e "$source_dir/.git" ]; then
        git -C "$source_dir" ls-files -z
    else
        manifest_files "$source_dir/$manifest" | tr '\n' '\0'
    fi | tar -C "$source_dir" --null -T - -cf - | tar -xf - || exit 1
    git init -q && git add -A &&
        git -c user.name=Maker -c user.email=maker@orvane.test -c commit.gpgsign=false \
            commit -q -m "The maker's commit" || exit 1
    configure
}

# configure: the current folder's build/, as a maker configures it.
configure() {
    "$cmake" -S . -B build >"$PWD.configure.log" 2>&1 || { cat "$PWD.configure.log" >&2; exit 1; }
}

# unpacked: unpacks the source archive of a clean checkout into the current folder, as a
# release tarball is (no git), configured in build/.
unpacked() {
    (mkdir "$PWD.checkout" && cd "$PWD.checkout" && checkout) || exit 1
    install_source "$PWD.checkout" "$PWD.release"
    tar xzf "$PWD".release/share/CrashReporter/source/*-source.tar.gz --strip-components=1 || exit 1
    configure
}

# case | the tree (checkout or unpacked) and what then happens in it | the install's warning
# (extended regular expression) or "none" | the archive holds: "commit" (the checkout's
# HEAD) or "listed" (the files the manifest names, as they are) | phrase of SOURCE.md
cases=(
    "clean checkout|checkout|none|commit|, which the program was built from"
    "untracked key and an install folder in the checkout|checkout; echo secret >signing-key.pem; install_source . dist|\?\? signing-key\.pem|commit|without the changes of the tree"
    "modified tracked file|checkout; echo changed >>README.md|M README\.md|commit|without the changes of the tree"
    "unpacked archive with a key and its build folder|unpacked; echo secret >signing-key.pem|none|listed|, which the program was built from"
    "unpacked archive with a modified file|unpacked; echo changed >>README.md|M README\.md|listed|with changes"
)
number=0
for row in "${cases[@]}"; do
    IFS='|' read -r name commands warning holds phrase <<<"$row"
    number=$((number + 1)) failures_before=$failures
    tree=$scratch/case$number/tree
    mkdir -p "$tree" && (cd "$tree" && eval "$commands") || exit 1
    install_source "$tree" "$tree.prefix"
    offered=$tree.prefix/share/CrashReporter/source
    got=$tree.got
    mkdir "$got" && tar xzf "$offered"/*-source.tar.gz -C "$got" --strip-components=1 || exit 1
    expected=$tree.expected
    mkdir "$expected" || exit 1
    if [ "$holds" = commit ]; then
        git -C "$tree" archive HEAD | tar -x -C "$expected"
        (cd "$got" && sha256sum --quiet -c "$manifest" >/dev/null 2>&1) ||
            fail "$name" "the archive's $manifest does not give the sums of its files"
    else
        manifest_files "$tree/$manifest" | tar -C "$tree" -T - -cf - | tar -x -C "$expected"
        cmp -s "$tree/$manifest" "$got/$manifest" || fail "$name" "the archive's $manifest is not the tree's"
    fi
    [ -f "$got/$manifest" ] || fail "$name" "the archive has no $manifest"
    differences=$(diff -rq -x "$manifest" "$expected" "$got" | head -n 5)
    [ -z "$differences" ] || fail "$name" "the archive is not the $holds source: $differences"
    [ "$(manifest_files "$got/$manifest" | sort)" = "$(cd "$expected" && find . -type f | cut -c3- | sort)" ] ||
        fail "$name" "the archive's $manifest does not name exactly its files"
    if [ "$warning" = none ]; then
        ! grep -q "^CMake Warning" "$tree.prefix.log" || fail "$name" "a warning: $(cat "$tree.prefix.log")"
    else
        grep -A20 "^CMake Warning" "$tree.prefix.log" | grep -qE "^ +$warning\$" ||
            fail "$name" "no warning naming $warning: $(cat "$tree.prefix.log")"
    fi
    grep -qF -- "$phrase" "$offered/SOURCE.md" ||
        fail "$name" "SOURCE.md does not say \"$phrase\": $(grep -F -- "-source.tar.gz" "$offered/SOURCE.md")"
    # Where the tree holds a key, CPack's source package holds the offer alone (like cpack, it
    # builds the program first, so not in every row).
    if [ -e "$tree/signing-key.pem" ]; then
        "$cmake" --build "$tree/build" --target package_source >"$tree.package.log" 2>&1 ||
            { cat "$tree.package.log" >&2; exit 1; }
        others=$(tar tzf "$tree"/build/*-Source.tar.gz |
            grep -vE '^[^/]+/(share/(CrashReporter/(source/([^/]+)?)?)?)?$')
        [ -z "$others" ] || fail "$name" "CPack's source package holds more than the offer: \
$(grep -E 'signing-key|/(build|dist)/$' <<<"$others") $(wc -l <<<"$others") files in all"
    fi
    [ "$failures" -ne "$failures_before" ] || echo "ok: $name"
done

passed "SOURCE.md${qt_prefix:+, the source package of Qt} and the reporter's source from ${#cases[@]} trees"
