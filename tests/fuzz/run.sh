#!/usr/bin/env bash
# Seeds the corpora and runs every fuzz target (or the ones named) for a bounded time.
# Usage: tests/fuzz/run.sh <build dir> [seconds] [target...]
set -euo pipefail
build=${1:?build dir}
seconds=${2:-180}
shift $(( $# >= 2 ? 2 : $# ))
src=$(cd "$(dirname "$0")/../.." && pwd)
fixtures=${KELM_FIXTURES:-/work/shared/fixtures}
corpus=$build/fuzz/corpus
mkdir -p "$corpus"

seed() { # target, then files or folders whose files become seeds
    local target=$1; shift
    mkdir -p "$corpus/$target"
    for from in "$@"; do
        [ -e "$from" ] || continue
        find "$from" -type f ! -iname '*licen*' ! -iname '*copying*' ! -iname 'readme*' \
            -size -256k -exec cp -n {} "$corpus/$target/" \; 2>/dev/null || true
    done
}
seed fuzz_m3u "$src/tests/data/m3u" "$fixtures/m3u"
seed fuzz_xmltv "$src/tests/data/xmltv" "$fixtures/xmltv"
seed fuzz_xtream "$src/tests/data/xtream" "$fixtures/xtream"
python3 "$src/tests/fuzz/makeseeds.py" "$corpus" "$src/tests/data/xmltv" "$fixtures/xmltv"

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(cd "$build/fuzz" && ls fuzz_* 2>/dev/null))
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen
for t in "${targets[@]}"; do
    mkdir -p "$build/fuzz/crashes/$t" "$corpus/$t"
    echo "== $t (${seconds}s)"
    "$build/fuzz/$t" "$corpus/$t" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=10 \
        -max_len=65536 -artifact_prefix="$build/fuzz/crashes/$t/" -print_final_stats=1 \
        > "$build/fuzz/$t.log" 2>&1 || echo "   !! $t stopped: see $build/fuzz/$t.log"
    grep -E '^stat::number_of_executed_units|^Done|SUMMARY' "$build/fuzz/$t.log" | sed 's/^/   /' || true
done
