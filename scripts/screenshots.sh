#!/usr/bin/env bash
# Photographs the program's windows under a virtual display (Xvfb), on a copy of the sample
# project when the data tree has one, and writes one PNG per window into a folder. Look at them
# after a change of look; CI does not run this.
# Usage: scripts/screenshots.sh [-s WIDTHxHEIGHT] [out-folder] [build-folder]
#   -s            the virtual screen's size (default 1280x800), e.g. -s 1366x768 for a laptop's
#   out-folder    where the PNGs go (default: screenshots/ in the build folder)
#   build-folder  a configured build folder (default: build); the program is built there
# With the GUI tests built (a build with tests), the screen is also photographed as the tests
# of first places open the sample's tool windows and dialogs one by one (screen_place_N.png,
# screen_dialog_N.png, first_place_N.png).
set -euo pipefail
size=1280x800
while getopts "s:" option; do
  case $option in
    s) size=$OPTARG ;;
    *) echo "usage: $0 [-s WIDTHxHEIGHT] [out-folder] [build-folder]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [[ ! $size =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "the screen size is WIDTHxHEIGHT, e.g. 1366x768, not \"$size\"" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${2:-"$root/build"}")
out=$(realpath -m "${1:-"$build/screenshots"}")
cmake --build "$build" -j2 --target dadarev-studio dadarev-studio-batch grab_screen window_gallery
# The same fonts on every machine (scripts/install_deps.sh installs them).
export FONTCONFIG_FILE="$root/scripts/screenshots-fonts.conf"
mkdir -p "$out"

# The program gets user folders of its own, so no setting or history of the user is touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/home" "$work/run"
chmod 700 "$work/run"
# An unattended start never waits on the start panel's chooser.
mkdir -p "$work/data/dadarev-studio/Config/KS"
printf '[Options]\nShowStartPanel=No\n[_end_]\n' >"$work/data/dadarev-studio/Config/KS/KS_last.ini"
arguments=()
if [[ -d "$root/data/Projects/TimerUart" ]]; then
  mkdir -p "$work/data/dadarev-studio/Projects"
  cp -r "$root/data/Projects/TimerUart" "$work/data/dadarev-studio/Projects/"
  # A second copy under another name: the project panel shows a tab for each.
  mkdir -p "$work/data/dadarev-studio/Projects/Motor"
  cp "$root/data/Projects/TimerUart/TimerUart.ks" "$work/data/dadarev-studio/Projects/Motor/Motor.ks"
  arguments=("$work/data/dadarev-studio/Projects/TimerUart/TimerUart.ks"
             "$work/data/dadarev-studio/Projects/Motor/Motor.ks")
fi

cat >"$work/shots.sh" <<'INNER'
#!/usr/bin/env bash
# Runs inside the virtual display: starts the program, waits for its hand-over socket (the main
# window exists then), photographs the screen and closes the program as SIGTERM does.
set -euo pipefail
program=$1 grab=$2 out=$3
shift 3
"$program" "$@" &
pid=$!
for _ in $(seq 600); do
  [[ -S "$XDG_RUNTIME_DIR/dadarev-studio.hand-over" ]] && break
  kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
  sleep 0.1
done
sleep 1 # the first activation and the first paint
"$grab" "$out/main_window.png"
kill -TERM "$pid"
wait "$pid"
INNER

XDG_DATA_HOME="$work/data" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 ${size}x24" \
  bash "$work/shots.sh" "$build/src/dadarev-studio" "$build/tests/grab_screen" "$out" \
  ${arguments[@]+"${arguments[@]}"}
# The editor's pictures show the sample project's generated sources: the headless test program
# generates them on a copy of its own.
if [[ -d "$root/data/Projects/TimerUart" ]]; then
  mkdir -p "$work/generated"
  cp -r "$root/data/Projects/TimerUart" "$work/generated/"
  "$build/src/dadarev-studio-batch" -WD="$work/generated/User Data" \
    -TestAll="$work/generated/TimerUart" >/dev/null || true
  export DS_EDITOR_SAMPLE_DIR="$work/generated/TimerUart/CODE"
fi
# The windows the program does not show at start, each with sample content.
XDG_DATA_HOME="$work/data" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 ${size}x24" "$build/tests/window_gallery" "$out"
# The first places of the tool windows and dialogs, shot by the GUI tests of placement.
if [[ -x "$build/tests/ds_gui_tests" ]]; then
  cmake --build "$build" -j2 --target ds_gui_tests
  XDG_DATA_HOME="$work/data" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb \
    DS_SHOT_DIR="$out" xvfb-run -a -s "-screen 0 ${size}x24" "$build/tests/ds_gui_tests" \
    --gtest_filter='ScreenPlacement.*:ToolWindowPlacer.*:WholeTexts.OpenDialog*:ProgramReadmeRoad.*' >/dev/null \
    || echo "a test of first places failed: run it alone to see why" >&2
fi
echo "screenshots in $out:"
ls "$out"
