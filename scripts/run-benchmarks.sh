#!/usr/bin/env bash
# Runs every benchmark, pinned to one core, and ends with one table of the workloads as users
# meet them: the first call in a fresh process (median of several processes), the warm median
# (the same call repeated in one process), the npm peers' first runs from the same run, the
# ratio and the goal.
#
#   scripts/run-benchmarks.sh [build dir]
#
# Environment:
#   CORE=N          the core every program is pinned to (default: the last one)
#   RUNS=N          fresh processes per first-run workload (default 5)
#   WARM=N          warm calls after the first one, in each of those processes (default 5;
#                   at most 2 for the 1M-programme guide)
#   PEER_RUNS=N     fresh Node processes per peer workload (default 3; 1 for the 1M guide,
#                   which takes the peer close to a minute)
#   TABLE_ONLY=1    skip the Google Benchmark programs: only what the table needs
#
# Where the table's figures come from: every line `RESULT <name> <value> <unit>` that a
# program prints. A name is <workload>.<kind>; kind "first" is our first run, "warm" our warm
# median, "peer_first" (or any kind starting with "peer") the peer's first run; any other kind
# becomes a row of its own. Several lines with one name (one per process) give their median;
# our first run also shows the fastest process.
# The programs run here:
#   - bin/firstrun_*: `--prepare DIR` once, then RUNS times `--run DIR --warm=WARM [--case=..]`;
#   - bin/bench_* built with a first-run mode (the text "--first-run" in the program):
#     RUNS times `<program> --first-run DIR`;
#   - bin/bench_* Google Benchmark programs (unless TABLE_ONLY), and every other bin/bench_*
#     program once; RESULT lines in their output count too;
#   - the Node peers in bench/*-peer (`npm ci` on first use), when Node is installed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bin="$build/bin"
runs="${RUNS:-5}"
warm="${WARM:-5}"
peer_runs="${PEER_RUNS:-3}"
core="${CORE:-$(($(nproc) - 1))}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
results="$work/results"
: >"$results"

pin() {
  if command -v taskset >/dev/null 2>&1; then
    taskset -c "$core" "$@"
  else
    "$@"
  fi
}

# Shows a program's output and keeps its RESULT lines.
collect() {
  cat >"$work/output"
  cat "$work/output"
  { grep '^RESULT ' "$work/output" || true; } | cut -d' ' -f2- >>"$results"
}

has_text() { grep -qF -- "$2" "$1"; }

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
echo "== pinned to core $core; load average $load_before; $(nproc) cores"

# ---- Google Benchmark programs and the other bench_* programs ----
for program in "$bin"/bench_*; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  # Google Benchmark linked in (its flags) or as a library (its name among the needed ones).
  if has_text "$program" "benchmark_filter" || has_text "$program" "libbenchmark.so"; then
    [ "${TABLE_ONLY:-0}" = 1 ] && continue
    echo "== $name"
    pin "$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>&1 | collect \
      || echo "!! $name failed"
  else
    echo "== $name"
    pin "$program" 2>&1 | collect || echo "!! $name failed"
  fi
done

# ---- first runs: fresh processes ----
for program in "$bin"/bench_*; do
  [ -x "$program" ] && has_text "$program" "--first-run" || continue
  name="$(basename "$program")"
  echo "== $name --first-run ($runs processes)"
  mkdir -p "$work/$name"
  for _ in $(seq "$runs"); do
    pin "$program" --first-run "$work/$name" 2>&1 | collect || echo "!! $name --first-run failed"
  done
done

if [ -x "$bin/bench_xmltv" ]; then
  "$bin/bench_xmltv" --generate="$work/guide-100k.xml" --programmes=100000 || rm -f "$work/guide-100k.xml"
  "$bin/bench_xmltv" --generate="$work/guide-1m.xml" --programmes=1000000 || rm -f "$work/guide-1m.xml"
fi
for program in "$bin"/firstrun_*; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  cases=("")
  [ "$name" = firstrun_xtream ] && cases=("" --case=xtream_100k_moved)
  if [ "$name" = firstrun_xmltv ]; then
    cases=()
    [ -f "$work/guide-100k.xml" ] && cases+=(--case=xmltv_100k)
    [ -f "$work/guide-1m.xml" ] && cases+=(--case=xmltv_1m)
  else
    "$program" --prepare "$work" || echo "!! $name --prepare failed"
  fi
  for c in "${cases[@]}"; do
    echo "== $name $c ($runs processes)"
    w="$warm"
    [ "$c" = --case=xmltv_1m ] && [ "$w" -gt 2 ] && w=2 # seconds each
    for _ in $(seq "$runs"); do
      pin "$program" --run "$work" --warm="$w" $c 2>&1 | collect || echo "!! $name failed"
    done
  done
done

# ---- the npm peers' first runs ----
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  for peer in "$root"/bench/*-peer; do
    [ -d "$peer/node_modules" ] || (cd "$peer" && npm ci --no-audit --no-fund --silent)
  done
  if [ -f "$work/playlist-100k.m3u" ]; then
    echo "== @iptv/playlist first runs ($peer_runs processes)"
    for _ in $(seq "$peer_runs"); do
      pin node "$root/bench/m3u-peer/bench.mjs" --first-run "$work/playlist-100k.m3u" m3u_100k 2>&1 | collect
    done
  fi
  for size in 100k 1m; do
    [ -f "$work/guide-$size.xml" ] || continue
    n="$peer_runs"
    [ "$size" = 1m ] && n=1 # close to a minute each
    echo "== @iptv/xmltv first runs, $size ($n processes)"
    for _ in $(seq "$n"); do
      pin node --max-old-space-size=16384 "$root/bench/xmltv-peer/bench.mjs" --first-run \
        "$work/guide-$size.xml" "xmltv_$size" 2>&1 | collect || echo "!! @iptv/xmltv $size failed"
    done
  done
else
  echo "Node is not installed: the npm peers' columns stay empty."
fi

# ---- the table ----
# Per workload: its label, the goal as shown, and the goal as conditions that are checked:
# first<=N (ms), ratio>=N (the peer's first run / ours), faster_than_peer.
goals="$work/goals"
cat >"$goals" <<'GOALS'
m3u_100k|M3U 100k entries (21 MB)|<= 50 ms and >= 40x the peer|first<=50,ratio>=40
xtream_100k|Xtream 100k items (42 MB of JSON)|<= 200 ms|first<=200
xtream_100k_moved|Xtream 100k items, replies handed over|<= 200 ms|first<=200
xmltv_100k|XMLTV 100k programmes, plain|<= 0.3 s|first<=300
xmltv_1m|XMLTV 1M programmes, plain|<= 3.5 s|first<=3500
boxstore_putall_100k|box store put-all 100k items|<= 0.5 s and faster than SQLite|first<=500,faster_than_peer
boxstore_open_100k|box store open + decode 100k|faster than SQLite|faster_than_peer
GOALS

echo
echo "== pinned to core $core; load average before $load_before, after $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== first runs: median of $runs fresh processes; warm: median of $warm calls after the first; peers: median of $peer_runs fresh processes"
awk -F'|' -v OFS='|' '
  FNR == NR { label[$1] = $2; goalShown[$1] = $3; goal[$1] = $4; order[++ngoals] = $1; next }
  {
    split($0, f, " ")
    name = f[1]
    if (!(name in count)) names[++nnames] = name
    count[name]++; values[name, count[name]] = f[2] + 0; units[name] = f[3]
  }
  function median(name,   n, i, j, t, a) {
    n = count[name]
    for (i = 1; i <= n; i++) a[i] = values[name, i]
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function shown(name) { return name != "" && (name in count) ? sprintf("%.1f %s", median(name), units[name]) : "-" }
  function fastest(name,   i, m) {
    m = values[name, 1]
    for (i = 2; i <= count[name]; i++) if (values[name, i] < m) m = values[name, i]
    return m
  }
  # The median, and the fastest process beside it: on a shared machine the spread is large.
  function shownFirst(name) {
    if (!(name in count)) return "-"
    if (count[name] == 1) return shown(name)
    return sprintf("%.1f %s (fastest %.1f)", median(name), units[name], fastest(name))
  }
  function check(w, conditions,   parts, n, i, c, first, peer, ok) {
    first = (w ".first" in count) ? median(w ".first") : -1
    peer = peerOf[w] != "" ? median(peerOf[w]) : -1
    n = split(conditions, parts, ",")
    ok = 1
    for (i = 1; i <= n; i++) {
      c = parts[i]
      if (c ~ /^first<=/) { if (first < 0 || first > substr(c, 8) + 0) ok = 0 }
      else if (c ~ /^ratio>=/) { if (first <= 0 || peer < 0 || peer / first < substr(c, 8) + 0) ok = 0 }
      else if (c == "faster_than_peer") { if (first < 0 || peer < 0 || first >= peer) ok = 0 }
    }
    return ok ? "met" : "MISSED"
  }
  function row(w,   first, peer) {
    first = (w ".first" in count) ? median(w ".first") : 0
    peer = peerOf[w] != "" ? median(peerOf[w]) : 0
    print (w in label ? label[w] : w), shownFirst(w ".first"), shown(w ".warm"), shown(peerOf[w]),
          (first > 0 && peer > 0 ? sprintf("%.1fx", peer / first) : "-"),
          (w in goal ? goalShown[w] : "-"), (w in goal ? check(w, goal[w]) : "")
  }
  END {
    for (i = 1; i <= nnames; i++) {
      name = names[i]
      w = name; kind = ""
      if (name ~ /\./) { sub(/\.[^.]*$/, "", w); kind = substr(name, length(w) + 2) }
      if (kind ~ /^peer/) peerOf[w] = name
      else if (kind != "first" && kind != "warm") { other[++nother] = name; continue }
      if (!(w in listed)) { listed[w] = 1; workloads[++nworkloads] = w }
    }
    print "workload", "our first run", "our warm median", "peer first run", "ratio", "goal", "status"
    print "---", "---", "---", "---", "---", "---", "---"
    # Workloads in the order of the goals, then the others in the order they came.
    for (g = 1; g <= ngoals; g++) if (order[g] in listed) row(order[g])
    for (i = 1; i <= nworkloads; i++) if (!(workloads[i] in goal)) row(workloads[i])
    for (i = 1; i <= nother; i++) print other[i], shown(other[i]), "-", "-", "-", "-", ""
  }
' "$goals" "$results" | if command -v column >/dev/null 2>&1; then column -t -s '|'; else tr '|' '\t'; fi
