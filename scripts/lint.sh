#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Static checks that need no build: shellcheck over every shell script of the tree, and
# clang-format (Debian's clang-format 14, whose output the house format file is tuned to) over
# the sources listed in scripts/formatted-sources.txt. Exits non-zero after naming each fault.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0

# Scripts: *.sh, configured *.sh.in, and files without a suffix that start with a sh or bash
# shebang (.ci/run). Sourced files are followed from their users (-x) and carry a shell
# directive of their own.
scripts=()
while IFS= read -r -d '' file; do
    case "$(basename "$file")" in
    *.sh | *.sh.in) scripts+=("$file") ;;
    *.*) ;;
    *) head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh$' && scripts+=("$file") ;;
    esac
done < <(find . \( -path ./build -o -name .git \) -prune -o -type f -print0 | sort -z)
echo "== shellcheck (${#scripts[@]} scripts)"
shellcheck -x -P SCRIPTDIR "${scripts[@]}" || status=1

sources=()
while IFS= read -r line; do
    case "$line" in '#'* | '') continue ;; esac
    sources+=("$line")
done <scripts/formatted-sources.txt
echo "== clang-format (${#sources[@]} sources)"
clang-format-14 --dry-run --Werror "${sources[@]}" || status=1

exit "$status"
