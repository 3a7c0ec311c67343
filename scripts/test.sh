#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer build, runs every test in both,
# then gives each fuzzer a short run (FUZZ_SECONDS, default 30; 0 skips them).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

for preset in default sanitize; do
    echo "== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
    echo "== $preset tests"
    ctest --preset "$preset"
done

if [ "${FUZZ_SECONDS:-30}" -gt 0 ]; then
    echo "== fuzz (${FUZZ_SECONDS:-30} s per target, all at once)"
    scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
fi
