#!/usr/bin/env bash
# Builds the unit tests of the libraries that open no window (foundation, catalogue, playback,
# recording) with AddressSanitizer and UndefinedBehaviorSanitizer, and runs them. Any report
# fails the run. Its own clang tree, beside the normal build.
# Usage: scripts/sanitize-tests.sh [build dir] (default build-sanitize); JOBS sets the parallelism.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-sanitize}
jobs=${JOBS:-$(nproc)}
programs=(tests_core tests_catalogue tests_playback tests_recording)

bash "$src/scripts/install-deps.sh" --sanitize

# -fno-sanitize=function: clang 14's function check fails on coroutine code. -fsized-deallocation
# is g++'s default, not clang 14's. Light optimisation: the build, not the run, takes the time.
flags="-fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer -fsized-deallocation"
CC=clang-14 CXX=clang++-14 cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELM_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j "$jobs" --target "${programs[@]}"

# Leaks are not checked: Qt, Mesa and libmpv keep memory until exit by design.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Each test program labels its tests with its name. A few tests of these programs show QML
# (focus handling, the video surface): they get an X server as in `make test`.
labels=$(IFS='|'; echo "^(${programs[*]})\$")
cd "$build"
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j "$jobs" --timeout 600 -L "$labels"
