#!/usr/bin/env bash
# Builds the program with what it loads at run time (the debugger library of the sample's
# simulated chip), the headless test program and the debugger library's dump tool, and starts
# the program on the user's copy of the sample project: the copy is made once, into the user
# data root's Projects/ folder, so a run never writes into the source tree.
# Without a sample project in data/Projects/ the program starts with an empty project.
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
[[ -f "$build/build.ninja" || -f "$build/Makefile" ]] || cmake -S "$root" -B "$build"
# Make starts a debug session by itself, which needs the debugger library beside the program.
cmake --build "$build" -j "$(nproc)" \
  --target dadarev-studio ksdbg_simavr dadarev-studio-batch dsdbgdump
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
