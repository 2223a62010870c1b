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
# The macro group's second reference, Jinja2, when Python has it: timed in its own process.
extra=()
if python3 -c 'import jinja2' 2>/dev/null; then
  python3 "$root/bench/jinja_reference.py" "$build/jinja.json" "${DS_BENCH_REPETITIONS:-5}"
  extra=("$build/jinja.json")
fi
python3 "$root/bench/ratios.py" "$build/bench.json" "${extra[@]}"
