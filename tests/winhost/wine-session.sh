#!/usr/bin/env bash
# One wine session for the Windows host tests: a private X display (so the test windows never
# meet those of other tests) and a wine prefix inside the build folder, kept between runs.
#   wine-session.sh start <state-dir>         starts the display and the wine server
#   wine-session.sh run <state-dir> <exe> ... runs a Windows program, prints its output
#   wine-session.sh stop <state-dir>          ends both
set -uo pipefail

action=$1
state=$2
shift 2
mkdir -p "$state"
export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
# No downloads of .NET or HTML engines into the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset WINELOADERNOEXEC

case "$action" in
start)
  "$0" stop "$state" >/dev/null 2>&1
  # Wine's own helpers live on after this script: none of them may hold the test's output.
  exec 3>"$state/display"
  setsid Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp >"$state/xvfb.log" 2>&1 </dev/null &
  echo $! >"$state/xvfb.pid"
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$state/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$state/display" ]; then
    echo "Xvfb did not start"; cat "$state/xvfb.log"; exit 1
  fi
  export DISPLAY=":$(head -n1 "$state/display")"
  started=$(date +%s%N)
  # A persistent server spares every later program the server's start.
  wineserver --persistent >"$state/wineserver.log" 2>&1 </dev/null
  if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    if ! wineboot --init >"$state/wineboot.log" 2>&1 </dev/null; then
      echo "the wine prefix was not created"; cat "$state/wineboot.log"; exit 1
    fi
  fi
  echo "wine session on display $DISPLAY, prefix ready in $(( ($(date +%s%N) - started) / 1000000 )) ms"
  ;;
run)
  if [ ! -s "$state/display" ]; then
    echo "no wine session: run the start step first"; exit 1
  fi
  export DISPLAY=":$(head -n1 "$state/display")"
  log=$(mktemp "$state/run.XXXXXX")
  wine "$@" >"$log" 2>&1 </dev/null
  status=$?
  cat "$log"
  rm -f "$log"
  exit $status
  ;;
stop)
  wineserver --kill >/dev/null 2>&1
  if [ -s "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null
    rm -f "$state/xvfb.pid"
  fi
  rm -f "$state/display"
  ;;
*)
  echo "usage: $0 start|run|stop <state-dir> [program args...]"; exit 2
  ;;
esac
