#!/usr/bin/env bash
# Times a fresh clone's CI run and the run command's build of the program, for an earlier
# revision and for this one, each from a clean clone without a compiler cache and pinned to the
# same cores, one after the other in one run: base CI, new CI, base run command, new run command.
# Prints each step's wall time and processor time (user + system) and the ratios new / base.
#   CI:           bash .ci/run in the clone (format check, clang build, every test)
#   run command:  configuring and building dadarev-studio as the revision's scripts/run.sh does
#                 (the base's builds with the default configuration; this one's with
#                 DS_RUN_BUILD_ONLY=1), without starting it
# Usage: scripts/build_times.sh [base-revision [cores [work-folder [steps]]]]
#   base-revision  default d64054bc
#   cores          a taskset list, default 0,1 (CI's budget is two cores)
#   work-folder    where the clones go (each removed after its step) and the log stays,
#                  default a new temporary folder
#   steps          ci, run or all (default): the pairs to time; two pairs can run at once on
#                  separate cores
# Needs the packages of scripts/install_deps.sh; runs as CI does (root, for its install step).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-d64054bc}
cores=${2:-0,1}
work=${3:-}
steps=${4:-all}
if [[ -z $work ]]; then
  work=$(mktemp -d)
fi
mkdir -p "$work"
new=$(git -C "$root" rev-parse HEAD)
base=$(git -C "$root" rev-parse "$base")
# No compiler cache: every file is compiled as on a fresh machine.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER CCACHE_DIR
export CCACHE_DISABLE=1
log="$work/build_times.log"
: >"$log"
results=()

clone() { # folder revision
  rm -rf "$1"
  git clone --quiet --no-local "$root" "$1"
  git -C "$1" checkout --quiet "$2"
}

# Runs a command in a folder pinned to the cores; records "name wall cpu exit".
timed() { # name folder command...
  local name=$1 folder=$2
  shift 2
  local times="$work/$name.time"
  echo "=== $name: $*" | tee -a "$log"
  local status=0
  (cd "$folder" && /usr/bin/time -f "%e %U %S" -o "$times" taskset -c "$cores" "$@") \
    >>"$log" 2>&1 || status=$?
  read -r wall user system <"$times"
  local cpu
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
  results+=("$name $wall $cpu $status")
  printf '%-12s wall %8.0f s   cpu %8.0f s   exit %d\n' "$name" "$wall" "$cpu" "$status"
}

if [[ $steps == all || $steps == ci ]]; then
  clone "$work/base-ci" "$base"
  clone "$work/new-ci" "$new"
  timed base-ci "$work/base-ci" bash .ci/run
  timed new-ci "$work/new-ci" bash .ci/run
  rm -rf "$work/base-ci" "$work/new-ci"
fi

if [[ $steps == all || $steps == run ]]; then
  clone "$work/base-run" "$base"
  clone "$work/new-run" "$new"
  # The base revision's run command: scripts/run.sh configured the folder with CMake's defaults
  # and built the program with as many jobs as processors.
  timed base-run "$work/base-run" bash -c \
    'cmake -S . -B build && cmake --build build -j "$(nproc)" --target dadarev-studio'
  timed new-run "$work/new-run" env DS_RUN_BUILD_ONLY=1 bash scripts/run.sh
  rm -rf "$work/base-run" "$work/new-run"
fi

echo
echo "base $base, new $new, cores $cores (log: $log)"
ratio() { # base-name new-name
  local b n
  b=$(printf '%s\n' "${results[@]}" | awk -v k="$1" '$1 == k')
  n=$(printf '%s\n' "${results[@]}" | awk -v k="$2" '$1 == k')
  awk -v b="$b" -v n="$n" -v what="$3" 'BEGIN {
    split(b, x, " "); split(n, y, " ");
    printf "%-34s wall %6.0f -> %6.0f s (%.2f)   cpu %6.0f -> %6.0f s (%.2f)\n",
      what, x[2], y[2], y[2] / x[2], x[3], y[3], y[3] / x[3] }'
}
if [[ $steps == all || $steps == ci ]]; then
  ratio base-ci new-ci "fresh clone .ci/run"
fi
if [[ $steps == all || $steps == run ]]; then
  ratio base-run new-run "run command to the built program"
fi
failed=$(printf '%s\n' "${results[@]}" | awk '$4 != 0' | wc -l)
((failed == 0))
