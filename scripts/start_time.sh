#!/usr/bin/env bash
# Builds the program optimised (as scripts/run.sh does) with a minimal Qt Widgets program in
# build-start/ and times the start of each up to its first window shown, offscreen, alternately
# (bench/start_time.py); prints the medians and the ratio program / minimal window.
# Usage: scripts/start_time.sh [rounds]   (default 10)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-start"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DDS_UNITY=ON -DDS_PCH=ON -DDS_TESTS=OFF \
  -DDS_BENCH=ON >/dev/null
cmake --build "$build" -j"${DS_JOBS:-4}" --target dadarev-studio minimal_window
python3 "$root/bench/start_time.py" "$build/src/dadarev-studio" "$build/bench/minimal_window" \
  "$root/data" "${1:-10}"
