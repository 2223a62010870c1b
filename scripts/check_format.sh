#!/usr/bin/env bash
# Checks C++ files against .clang-format without changing them.
# Usage: scripts/check_format.sh [base-revision]
# With a base revision, only the .h/.cpp files changed since it (and still present) are checked;
# without one -- as in a fresh clone, where nothing is "changed" -- every tracked .h/.cpp file is.
# Prints each file that differs and exits 1 if any does; `clang-format -i FILE` mends one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format || true)
if [[ -z $format ]]; then
  echo "check_format: clang-format is not installed" >&2
  exit 2
fi
if [[ $# -ge 1 ]]; then
  mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$1" -- '*.h' '*.cpp')
else
  mapfile -t files < <(git ls-files -- '*.h' '*.cpp')
fi
# printf with no file would still hand xargs one empty name.
if ((${#files[@]} == 0)); then
  echo "format: 0 file(s) checked, 0 not formatted"
  exit 0
fi
# A clang-format start costs far more than formatting a file (it loads the whole of clang's
# library), so each run checks a batch of files and names those that differ; as many batches
# at once as there are processors. A run that fails (an unreadable file, a broken .clang-format)
# names its batch's files with "failed:" in front, and they count as not formatted.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
  xargs -0 -r -n 100 -P "$(nproc)" sh -c \
    'out=$("$0" --dry-run --ferror-limit=1 "$@" 2>&1) || { printf "failed: %s\n" "$@"; exit 0; }
     printf "%s\n" "$out" | sed -n "s/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p"' \
    "$format" | sort -u)
for f in "${unformatted[@]}"; do
  echo "not formatted: $f"
done
bad=${#unformatted[@]}
echo "format: ${#files[@]} file(s) checked, $bad not formatted"
((bad == 0))
