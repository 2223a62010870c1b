#!/usr/bin/env bash
# Checks that every file of the libraries, both programs and the benchmarks compiles with
# Debian's default compiler (g++), as README's first commands build them: it parses and
# type-checks each file (where compilers disagree) without code generation or linking, which the
# clang build of scripts/test.sh does, and without precompiled headers, so a file that forgets an
# include fails here. The tests are left out: scripts/test.sh compiles and runs them. The
# programs of scripts/screenshots.sh (tests/tools) are checked all the same: nothing else
# compiles them with g++.
# Usage: scripts/check_gcc.sh [build-folder]   (default: build-gcc-check)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-"$root/build-gcc-check"}
jobs=$(nproc)
"$root/scripts/install_deps.sh"
cmake -S "$root" -B "$folder" -G Ninja -DDS_WERROR=ON -DCMAKE_CXX_COMPILER=g++ -DDS_BENCH=ON \
  -DDS_TESTS=OFF
# The GUI sources include the meta-object code Qt's moc writes; compiled resources are
# generated sources of their own.
cmake --build "$folder" -j "$jobs" --target ds_gui_autogen
mapfile -t resources < <(ninja -C "$folder" -t targets all | grep -o '^src/\.rcc/qrc_[^:]*\.cpp')
if ((${#resources[@]})); then
  ninja -C "$folder" "${resources[@]}"
fi
python3 "$root/scripts/syntax_check.py" "$folder" "$jobs"
