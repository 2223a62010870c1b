#!/usr/bin/env bash
# Builds the benchmarks optimised and without sanitizers in build-bench/ and runs them, then
# prints the median ratios project / reference. Arguments go to the benchmark program, e.g.
#   scripts/bench.sh --benchmark_filter='^Xml/Read'
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
# clang++ as in the test build: GCC 12 at -O3 warns falsely (-Wrestrict) inside std::string.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="${CXX:-clang++}" \
  -DDS_SANITIZE=OFF -DDS_TESTS=OFF -DDS_BENCH=ON >/dev/null
cmake --build "$build" -j"${DS_JOBS:-4}" --target ds_bench
"$build/bench/ds_bench" --benchmark_repetitions="${DS_BENCH_REPETITIONS:-5}" \
  --benchmark_report_aggregates_only=true --benchmark_out="$build/bench.json" \
  --benchmark_out_format=json "$@"
python3 "$root/bench/ratios.py" "$build/bench.json"
