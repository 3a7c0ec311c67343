#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer programs (preset "fuzz") and runs each for SECONDS (default 60), all at
# once. Each starts from a scratch copy of its committed corpus under build/fuzz-runs, so the
# repository is never written to, and first replays the inputs that once found a bug. Fails
# when any program reports a crash, a leak, a sanitizer error or a broken property; the input
# that did it is kept under build/fuzz-runs/<target>/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
targets=(checkpoint_fuzzer reply_fuzzer url_split_fuzzer multipart_fuzzer minidump_fuzzer)

cmake --preset fuzz >/dev/null
jobs=$(nproc)
cmake --build --preset fuzz -j "$((jobs < 8 ? jobs : 8))"

runs=build/fuzz-runs
rm -rf "$runs"
# A small quarantine keeps four sanitized programs side by side within a modest machine.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:quarantine_size_mb=32:malloc_context_size=20"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_target() {
    local target=$1 dir="$runs/$1"
    local program=build/fuzz/fuzz/$target
    mkdir -p "$dir/artifacts" "$dir/scratch"
    cp -r "fuzz/corpus/$target" "$dir/corpus"
    export TMPDIR="$PWD/$dir/scratch"
    if [ -d "fuzz/regressions/$target" ]; then
        "$program" -artifact_prefix="$dir/artifacts/" fuzz/regressions/"$target"/* \
            >"$dir/regressions.log" 2>&1 || return 1
    fi
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
        -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/fuzz.log" 2>&1
}

pids=()
for target in "${targets[@]}"; do
    run_target "$target" &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "fuzz: $target: $(grep -E '^stat::number_of_executed_units' "$runs/$target/fuzz.log" | awk '{print $2}') runs, no failure"
    else
        failed=1
        echo "fuzz: $target FAILED; its log:" >&2
        tail -n 60 "$runs/$target"/*.log >&2
        ls "$runs/$target/artifacts" >&2
    fi
done
exit $failed
