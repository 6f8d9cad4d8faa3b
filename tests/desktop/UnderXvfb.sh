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

source "$(dirname "${BASH_SOURCE[0]}")/VirtualDisplay.sh"
if ! start_virtual_display "$work"; then
  echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"
  exit 1
fi

"$@"
exit $?
