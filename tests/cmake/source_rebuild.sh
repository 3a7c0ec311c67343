#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# For each row of settings, configures this tree as a maker's release in a scratch folder,
# installs its Source component, and follows SOURCE.md in a clean folder: unpacks the offered
# archive and runs the commands of its rebuild block (all but the build itself, whose settings
# are fixed by then). The rebuild must have the program's settings of the original: the same
# generated BuildSettings.h and the same value of every CRASHREPORTER_ setting.
#
#   source_rebuild.sh CMAKE SOURCE_DIR
cmake=$1
source_dir=$2
# shellcheck source-path=SCRIPTDIR source=checks.sh
. "$(dirname "$0")/checks.sh"

maker=(-DCRASHREPORTER_SUPPORT_EMAIL=crash-reports@orvane.test
    -DCRASHREPORTER_WEBSITE=https://www.orvane.test/support
    -DCRASHREPORTER_SOURCE_URL=https://www.orvane.test/source)
# name | settings besides the maker's addresses, split by "|"
rows=(
    "a maker's release|-DCRASHREPORTER_REPORT_URL=https://crash.orvane.test/upload.php"
    "every kind of value|-DCRASHREPORTER_REPORT_URL=https://crash.orvane.test/upload.php?who=it's&home=\$HOME|-DCRASHREPORTER_TRANSLATIONS=de;fr|-DCRASHREPORTER_UPLOAD_PROGRESS=ON|-DCRASHREPORTER_PROGRAM_NAME=orvane-crash-report|-DCRASHREPORTER_PACKAGE_NAME=orvane-reporter|-DCRASHREPORTER_PACKAGE_MAINTAINER=Orvane \"Support\" <crash-reports@orvane.test>|-DCRASHREPORTER_GZIP_UPLOAD=ON|-DCRASHREPORTER_MAX_UPLOAD_MIB=20|-DCRASHREPORTER_PENDING_REPORTS=ON|-DCRASHREPORTER_PENDING_MAX_ATTEMPTS=3|-DCRASHREPORTER_COLLECTOR=socorro"
)

# The settings of a build folder: its CRASHREPORTER_ cache values but the places of its tools,
# and its generated header.
settings_of() {
    grep -E '^(CMAKE_BUILD_TYPE|CRASHREPORTER_[A-Z0-9_]+):(STRING|BOOL|UNINITIALIZED)=' \
        "$1/CMakeCache.txt" | sed 's/:[A-Z]*=/=/' | sort
    cat "$1/generated/BuildSettings.h"
}

number=0
for row in "${rows[@]}"; do
    IFS='|' read -r -a settings <<<"$row"
    name=${settings[0]}
    number=$((number + 1))
    case=$scratch/case$number
    mkdir -p "$case/clean" || exit 1
    (cd "$source_dir" && "$cmake" --preset release -B "$case/original" "${maker[@]}" "${settings[@]:1}") \
        >"$case/original.log" 2>&1 || { fail "$name" "configure: $(tail -n 20 "$case/original.log")"; continue; }
    "$cmake" --install "$case/original" --component Source --prefix "$case/offer" >"$case/install.log" 2>&1 ||
        { fail "$name" "install: $(tail -n 20 "$case/install.log")"; continue; }
    offered=$case/offer/share/CrashReporter/source
    cp "$offered"/*-source.tar.gz "$case/clean/" || exit 1
    # SOURCE.md's block as a maker copies it, without its build line.
    # shellcheck disable=SC2016 # the backticks are Markdown's code fence
    sed -n '/^```sh$/,/^```$/p' "$offered/SOURCE.md" | sed '1d;$d' | grep -v '^cmake --build' >"$case/rebuild.sh"
    (cd "$case/clean" && sh -e "$case/rebuild.sh") >"$case/rebuild.log" 2>&1 ||
        { fail "$name" "SOURCE.md's commands failed: $(tail -n 20 "$case/rebuild.log")"; continue; }
    rebuilt=$(echo "$case"/clean/*/build/release)
    differences=$(diff <(settings_of "$case/original") <(settings_of "$rebuilt"))
    if [ -n "$differences" ]; then
        fail "$name" "the rebuild's settings differ from the original's:"$'\n'"$differences"
    else
        echo "ok: $name"
    fi
done
passed "${#rows[@]} rebuilds from the offered source have the original's settings"
