#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Qt for Windows unless it is cached, builds the normal, the
# sanitizer and the Windows cross build, runs every test in each (the Windows ones under
# Wine), then the builds with the catalogues and with the upload progress and their own tests,
# then gives each fuzzer a short run (FUZZ_SECONDS, default 30; 0 skips them). JOBS (default:
# every core) limits the build's parallel jobs on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# Qt 5 for Windows, built once into a cache folder outside the work tree (minutes), then reused.
echo "== Qt for Windows"
scripts/build-qt-windows.sh >/dev/null
# libdeflate for Windows, for the gzip upload, cached the same way (seconds).
echo "== libdeflate for Windows"
scripts/build-libdeflate-windows.sh >/dev/null

# windows-cross: the program and its tests built for Windows, run under Wine; the upload test
# there sends to the receiver of the default build. translations: the program with its German
# and French catalogues, and their tests. upload-progress: the upload on a thread of its own,
# and the tests that press Upload.
for preset in default sanitize windows-cross translations upload-progress; do
    echo "== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}"
    echo "== $preset tests"
    ctest --preset "$preset"
done

if [ "${FUZZ_SECONDS:-30}" -gt 0 ]; then
    echo "== fuzz (${FUZZ_SECONDS:-30} s per target, all at once)"
    scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
fi
