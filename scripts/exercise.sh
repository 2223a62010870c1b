#!/usr/bin/env bash
# Runs the exerciser (tests/shell/ui/program_exerciser_test.cpp) longer than CI does: each run
# takes a random seed, which it prints first, and ACTIONS random steps in each of its rounds.
# A failing run's seed is replayed by passing it back.
#
#   scripts/exercise.sh [--seed SEED] [--actions N] [--runs N] [--log-dir DIR] [BUILD_DIR]
#
# Without --seed every run draws a new seed; --runs 0 runs until one fails. Each run's steps go
# to DIR/seed-SEED.log (the last line names the step of a crash) and its output to
# DIR/seed-SEED.out. Exits 1 when a run failed, naming its seed and the command that replays it.
set -uo pipefail

seed=""
actions=600
runs=1
log_dir=""
build="$(cd "$(dirname "$0")/.." && pwd)/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed="$2"; shift 2 ;;
    --actions) actions="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --log-dir) log_dir="$2"; shift 2 ;;
    -h|--help) sed -n 2,11p "$0"; exit 0 ;;
    *) build="$1"; shift ;;
  esac
done
program="$build/tests/ds_gui_tests"
if [ ! -x "$program" ]; then
  echo "No test program at $program (build it first)" >&2
  exit 2
fi
log_dir="${log_dir:-$(mktemp -d -t ds-exercise-XXXXXX)}"
mkdir -p "$log_dir"

run=0
while [ "$runs" -eq 0 ] || [ "$run" -lt "$runs" ]; do
  run=$((run + 1))
  this_seed="${seed:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
  echo "exercise: seed $this_seed, $actions actions a round (log $log_dir/seed-$this_seed.log)"
  rm -f "$log_dir/seed-$this_seed.log"
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
    DS_EXERCISE_SEED="$this_seed" DS_EXERCISE_ACTIONS="$actions" \
    DS_EXERCISE_LOG="$log_dir/seed-$this_seed.log" \
    "$program" --gtest_filter='Seeds/ProgramExerciser.*' >"$log_dir/seed-$this_seed.out" 2>&1
  status=$?
  grep -E '^seed [0-9]+: [0-9]+ steps' "$log_dir/seed-$this_seed.out" || true
  if [ "$status" -ne 0 ]; then
    echo "exercise: seed $this_seed FAILED (exit $status); the last steps:"
    tail -n 8 "$log_dir/seed-$this_seed.log" 2>/dev/null | cut -c1-200
    grep -m1 -E 'ERROR: AddressSanitizer|runtime error|terminate called|Failure|has not ended' \
      "$log_dir/seed-$this_seed.out" || true
    echo "exercise: replay with: $0 --seed $this_seed --actions $actions $build"
    exit 1
  fi
  if [ -n "$seed" ]; then
    break
  fi
done
exit 0
