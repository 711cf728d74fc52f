#!/usr/bin/env bash
# Runs bench_m3u and its Node peer on the same generated playlist and prints both medians.
#   bench/m3u-peer/run.sh <build dir>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run.sh <build dir>}"
playlist="$(mktemp --suffix=.m3u)"
trap 'rm -f "$playlist"' EXIT

"$build/bin/bench_m3u" --write-playlist "$playlist"
"$build/bin/bench_m3u" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
if [ ! -d "$here/node_modules" ]; then
  (cd "$here" && npm ci --no-audit --no-fund)
fi
node "$here/bench.mjs" "$playlist" 5
