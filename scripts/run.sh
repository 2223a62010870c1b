#!/usr/bin/env bash
# Builds the program with what it loads at run time (the debugger library of the sample's
# simulated chip), the headless test program and the debugger library's dump tool, and starts
# the program on the user's copy of the sample project: the copy is made once, into the user
# data root's Projects/ folder, so a run never writes into the source tree.
# Without a sample project in data/Projects/ the program starts with an empty project.
# A build folder made here is optimised (-O2, no debug information; DS_DEBUG_INFO=1 adds it)
# and compiles in unity groups with precompiled headers, which halves the time to the first
# window; a folder configured before keeps its configuration. DS_RUN_BUILD_ONLY=1 builds the
# program and prints its path instead of starting it.
# Usage: scripts/run.sh [build-folder] [program arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true
# A project file or a switch in the build folder's place would be made a build folder.
if [[ "$build" == -* || "$build" == *.ks || "$build" == *.KS || -f "$build" ]]; then
  echo "scripts/run.sh: the first argument is the build folder, not \"$build\"" >&2
  echo "usage: scripts/run.sh [build-folder] [program arguments...]" >&2
  echo "e.g.:  scripts/run.sh build \"$build\"" >&2
  exit 2
fi
if [[ ! -f "$build/build.ninja" && ! -f "$build/Makefile" ]]; then
  flags="-O2"
  [[ ${DS_DEBUG_INFO:-0} == 1 ]] && flags="-O2 -g"
  options=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=$flags -DNDEBUG" -DDS_UNITY=ON
    -DDS_PCH=ON)
  command -v ninja >/dev/null && options+=(-G Ninja)
  # lld links the program in a fraction of the default linker's time.
  if command -v ld.lld >/dev/null; then
    options+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
  fi
  echo "scripts/run.sh: configuring $build: optimised ($flags), unity groups, precompiled headers"
  cmake -S "$root" -B "$build" "${options[@]}"
else
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  echo "scripts/run.sh: $build keeps its configuration (build type \"${type:-none}\")"
fi
# The debug session (Debug > Start Debug, Shift+F10) loads the debugger library from beside the
# program; Make starts none unless the user turns that option on.
cmake --build "$build" -j "$(nproc)" \
  --target dadarev-studio ksdbg_simavr dadarev-studio-batch dsdbgdump
if [[ ${DS_RUN_BUILD_ONLY:-0} == 1 ]]; then
  echo "$build/src/dadarev-studio"
  exit 0
fi
projects="${XDG_DATA_HOME:-$HOME/.local/share}/dadarev-studio/Projects"
sample=TimerUart
arguments=("$@")
if [[ -d "$root/data/Projects/$sample" ]]; then
  if [[ ! -d "$projects/$sample" ]]; then
    mkdir -p "$projects"
    cp -r "$root/data/Projects/$sample" "$projects/"
  fi
  arguments+=("$projects/$sample/$sample.ks")
fi
exec "$build/src/dadarev-studio" ${arguments[@]+"${arguments[@]}"}
