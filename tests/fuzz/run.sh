#!/usr/bin/env bash
# Seeds the corpora and runs every fuzz target (or the ones named) for a bounded time,
# `-j N` of them at once (1 by default; each target uses one core).
# Usage: tests/fuzz/run.sh [-j N] <build dir> [seconds] [target...]
set -euo pipefail
jobs=1
if [ "${1:-}" = "-j" ]; then jobs=${2:?-j needs a number}; shift 2; fi
build=$(cd "${1:?build dir}" && pwd)
seconds=${2:-180}
shift $(( $# >= 2 ? 2 : $# ))
src=$(cd "$(dirname "$0")/../.." && pwd)
# The repository's own fixtures always; a shared fixtures folder too when there is one.
fixtures=("$src/tests/data")
extra=${KELM_FIXTURES:-/work/shared/fixtures}
[ -d "$extra" ] && fixtures+=("$extra")
corpus=$build/fuzz/corpus
mkdir -p "$corpus"

seed() { # target, then files or folders whose files become seeds as they are
    local target=$1; shift
    mkdir -p "$corpus/$target"
    for from in "$@"; do
        [ -e "$from" ] || continue
        find "$from" -type f ! -iname '*licen*' ! -iname '*copying*' ! -iname 'readme*' \
            -size -256k -exec cp -n {} "$corpus/$target/" \; 2>/dev/null || true
    done
}
for f in "${fixtures[@]}"; do
    seed fuzz_m3u "$f/m3u"
    seed fuzz_xtream "$f/xtream"
done
# The checked-in regression inputs of every target; then the generated seeds, which include
# the fixture guides with the leading byte the guide harness reads first.
for dir in "$src"/tests/fuzz/corpus/*/; do
    seed "$(basename "$dir")" "$dir"
done
python3 "$src/tests/fuzz/makeseeds.py" "$corpus" "${fixtures[@]}"

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(cd "$build/fuzz" && ls fuzz_* 2>/dev/null))
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen

run_one() {
    local t=$1
    mkdir -p "$build/fuzz/crashes/$t" "$corpus/$t"
    local status=0
    "$build/fuzz/$t" "$corpus/$t" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=10 \
        -max_len=65536 -artifact_prefix="$build/fuzz/crashes/$t/" -print_final_stats=1 \
        > "$build/fuzz/$t.log" 2>&1 || status=$?
    # One block per target, printed at once: targets running side by side do not mix lines.
    local report
    report=$(
        echo "== $t (${seconds}s)"
        [ $status -eq 0 ] || echo "   !! $t stopped: see $build/fuzz/$t.log"
        # The last status line holds the coverage (cov) and features (ft) reached.
        grep -E '^#[0-9]+' "$build/fuzz/$t.log" | tail -1 | sed 's/^/   /' || true
        grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|^Done|SUMMARY' \
            "$build/fuzz/$t.log" | sed 's/^/   /' || true
    )
    printf '%s\n' "$report"
    echo $status > "$build/fuzz/$t.status"
}

for t in "${targets[@]}"; do
    rm -f "$build/fuzz/$t.status"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_one "$t" &
done
wait
failed=0
for t in "${targets[@]}"; do
    [ "$(cat "$build/fuzz/$t.status" 2>/dev/null)" = 0 ] || failed=1
done
exit $failed
