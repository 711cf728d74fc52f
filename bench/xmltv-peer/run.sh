#!/usr/bin/env bash
# Runs the guide parser and @iptv/xmltv on the same generated guides.
# Usage: bench/xmltv-peer/run.sh BUILD_DIR   (needs bench_xmltv built and npm available)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:?build dir}/bin/bench_xmltv"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$here" && npm install --no-audit --no-fund --silent)
for n in 100000 1000000; do
  "$bench" --generate="$work/g$n.xml" --programmes=$n
  "$bench" --generate="$work/g$n.xml.gz" --programmes=$n --gzip
done
echo "== @iptv/xmltv (node $(node --version))"
node --max-old-space-size=16384 "$here/bench.mjs" "$work"/g100000.xml "$work"/g100000.xml.gz "$work"/g1000000.xml "$work"/g1000000.xml.gz
echo "== bench_xmltv"
"$bench" --benchmark_filter='ParseXmltv' --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
