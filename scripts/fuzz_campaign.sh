#!/usr/bin/env bash
# A longer fuzzing campaign than CI's short runs with a fixed seed: builds the fuzz targets with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/ and runs each for a while
# with a random seed, printed so that a run can be repeated. Not part of .ci/run.
# Usage: scripts/fuzz_campaign.sh [-t SECONDS-PER-TARGET] [-s SEED] [TARGET...]
#   TARGET  a fuzz target's name without "_fuzz" (template_run, project_file, ...); default: all
# Each target starts from its seeds (tests/fixtures/fuzz/NAME/) and the inputs earlier campaigns
# found (build-fuzz/campaign/NAME/). Failing inputs land in build-fuzz/campaign/findings/; a
# crash or slow input found here belongs in the seeds and in a test of its reader.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds=600
seed=""
while getopts "t:s:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    s) seed=$OPTARG ;;
    *) sed -n '5,6p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DDS_SANITIZE=ON -DDS_FUZZ=ON >/dev/null
cmake --build "$build" -j"${DS_JOBS:-$(nproc)}" --target ds_fuzz

findings="$build/campaign/findings"
mkdir -p "$findings"
failed=()
for target in "${targets[@]}"; do
  corpus="$build/campaign/$target"
  mkdir -p "$corpus"
  # libFuzzer takes a positive 32-bit seed.
  run_seed=${seed:-$(( $(od -An -N4 -tu4 /dev/urandom) % 2147483646 + 1 ))}
  echo "=== $target: seed $run_seed, $seconds s"
  if ! "$build/tests/ds_fuzz" --target="$target" -seed="$run_seed" -max_total_time="$seconds" \
      -max_len=65536 -rss_limit_mb=4096 -timeout=10 -artifact_prefix="$findings/$target-" \
      "$corpus" "$root/tests/fixtures/fuzz/$target"; then
    failed+=("$target (seed $run_seed)")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "=== failed: ${failed[*]}; inputs in $findings"
  exit 1
fi
echo "=== no failures"
