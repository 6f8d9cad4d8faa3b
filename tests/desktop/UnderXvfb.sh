#!/usr/bin/env bash
# Runs a test program on a virtual X server. Its screen keeps what a window left on it until
# something paints over it, as a real screen does; the offscreen platform draws every window afresh
# for each capture, so a capture that reads leftovers of a closed window shows only here.
#
# Usage: UnderXvfb.sh PROGRAM [ARGUMENTS...]; answers the program's exit code.
# Exit code 77 (skipped) only when Xvfb is not installed.
set -uo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: Xvfb is not installed, so nothing can be shown on a screen (scripts/setup installs xvfb)"
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do [[ -s $work/display ]] && break; sleep 0.1; done
if [[ ! -s $work/display ]]; then
  echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"
  exit 1
fi
export DISPLAY=":$(head -1 "$work/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The system's message bus and font libraries keep memory until the process ends; not ours.
printf 'leak:libdbus-1.so\nleak:libfontconfig.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

"$@"
exit $?
