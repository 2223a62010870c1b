#!/usr/bin/env bash
# Installs what is missing, checks the format of the C++ files, then builds with clang (Debug,
# AddressSanitizer, UndefinedBehaviorSanitizer, the fuzz targets and the benchmarks) and runs
# every test through CTest, printing its summary (warnings are errors); then runs the README's
# test command as written, with Debian's default compiler, in a folder of its own: the build a
# new user makes, file by file, whose tests must pass as they do in the clang build.
# scripts/check_gcc.sh checks the rest of what g++ compiles (the benchmarks, the screenshot
# programs) without precompiled headers: run it before landing a change.
# Usage: scripts/test.sh [build-folder] [format-base-revision]
#   build-folder          the clang build (default: build-test); the README's build goes into
#                         the same name with "-readme" appended
#   format-base-revision  check only the files changed since it (default: all tracked files)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-test"}
base=${2:-}
jobs=$(nproc)
timings=()
failed=0

# Runs one step and records its time; a failed step is noted and the next ones still run, so
# the log shows every step's result. A failed step's lines of failure are printed again at the
# log's end, the part a reader sees first.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failures=()
phase() { # name command...
  local name=$1 start=$SECONDS result=ok log="$logs/${#timings[@]}.txt"
  shift
  echo "=== $name"
  "$@" 2>&1 | tee "$log" || { result=FAILED; failed=1; failures+=("$name"$'\t'"$log"); }
  timings+=("$(printf '%-28s %5ds  %s' "$name" $((SECONDS - start)) "$result")")
}

build_and_test() { # folder cmake-arguments...
  local folder=$1
  shift
  cmake -S "$root" -B "$folder" -G Ninja -DDS_WERROR=ON "$@" || return
  cmake --build "$folder" -j "$jobs" || return
  (cd "$folder" && ctest --output-on-failure -j "$jobs")
}

"$root/scripts/install_deps.sh"
phase "format check" bash "$root/scripts/check_format.sh" ${base:+"$base"}
# CI's budget is 30 minutes on 2 cores. Each fuzz target runs a fixed wall time however fast
# the machine is (3 s each), guided by its own coverage, not the library's; sanitizer reports
# name functions, not lines (debug information would cost a sixth of the build, line tables
# included), and the dynamic-type check is off (a third of a test file's compile time); lld
# links the many test programs; GoogleTest's header, the standard headers and the common
# headers of ours (pch/) are compiled once per library and once for all model test programs (a
# precompiled header of the project's own, whose headers still show their warnings); test
# programs run in shards, not one process per test case, and the model's test folders make one
# program, linked once (DS_TEST_ONE_PROGRAM). The libraries, test programs and benchmarks
# compile in unity groups (DS_UNITY; the plain build is scripts/check_gcc.sh's). The benchmarks
# run once each on a small input (their timings mean nothing here: scripts/bench.sh makes the
# optimised build for that).
lld_flags=-fuse-ld=lld
phase "clang Debug + sanitizers" build_and_test "$build" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0" \
  -DCMAKE_EXE_LINKER_FLAGS="$lld_flags" -DCMAKE_SHARED_LINKER_FLAGS="$lld_flags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$lld_flags" \
  -DCMAKE_CXX_COMPILER=clang++ -DDS_SANITIZE=ON -DDS_SANITIZE_VPTR=OFF -DDS_FUZZ=ON \
  -DDS_FUZZ_COVERAGE=OFF -DDS_FUZZ_SECONDS=3 -DDS_BENCH=ON -DDS_TEST_SHARDS=4 -DDS_TEST_PCH=ON \
  -DDS_PCH=ON -DDS_UNITY=ON -DDS_TEST_ONE_PROGRAM=ON
# The README's test command, word for word but for the folder's name (CTest prints a failed
# test's output). A new user's build prints no warning: one fails the phase too.
readme_build() { # folder
  local log="$1/build-output.txt" result=0
  cd "$root" && cmake -S . -B "$1" || return
  cmake --build "$1" -j"$(nproc)" 2>&1 | tee "$log" || return
  (cd "$1" && CTEST_OUTPUT_ON_FAILURE=1 ctest -j "$(nproc)") || result=1
  if grep -n 'warning:' "$log"; then
    echo "The README's build printed the warnings above."
    result=1
  fi
  return "$result"
}
phase "README test command (g++)" readme_build "$build-readme"
for entry in "${failures[@]}"; do
  echo "=== what failed in: ${entry%%$'\t'*}"
  grep -E 'FAILED|error:|warning:|Failure$|\*\*\*|Sanitizer|^[[:space:]]*[0-9]+ - ' \
    "${entry#*$'\t'}" | tail -n 60 || true
done
echo "=== timings"
printf '%s\n' "${timings[@]}"
exit "$failed"
