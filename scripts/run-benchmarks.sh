#!/usr/bin/env bash
# Runs every benchmark program (median of 5 repetitions each), then the npm peers of the
# M3U and XMLTV parsers when Node is there. Node is only for this comparison: the product
# and `make test` never need it.
#   scripts/run-benchmarks.sh [build dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

for program in "$build"/bin/bench_*; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done

if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  for peer in "$root"/bench/*-peer; do
    echo "== $(basename "$peer")"
    bash "$peer/run.sh" "$build"
  done
else
  echo "Node is not installed: the npm peer comparisons are skipped."
fi
