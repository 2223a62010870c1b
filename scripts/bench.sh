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
# The plain loops' lines of the macro group, which the Jinja2 twins must write too.
lines="$build/macro-lines"
rm -rf "$lines"
DS_BENCH_MACRO_LINES="$lines" "$build/bench/ds_bench" --benchmark_repetitions="${DS_BENCH_REPETITIONS:-5}" \
  --benchmark_report_aggregates_only=true --benchmark_out="$build/bench.json" \
  --benchmark_out_format=json "$@"
# The macro group's second reference, Jinja2, timed in its own process: by the first Python that
# has it, the one on the path or the system's (where scripts/install_deps.sh puts python3-jinja2).
extra=()
for python in python3 /usr/bin/python3; do
  if "$python" -c 'import jinja2' 2>/dev/null; then
    "$python" -c 'import sys, jinja2; print(f"Jinja2 {jinja2.__version__} on Python {sys.version.split()[0]}")'
    "$python" "$root/bench/jinja_reference.py" "$build/jinja.json" "$lines" \
      "${DS_BENCH_REPETITIONS:-5}"
    extra=("$build/jinja.json")
    break
  fi
done
python3 "$root/bench/ratios.py" "$build/bench.json" "${extra[@]}"
