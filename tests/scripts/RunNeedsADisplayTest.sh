#!/usr/bin/env bash
# scripts/run refuses at once, with a sentence that says why, when the program's windows would
# show on no screen: no display at all, or the tests' offscreen platform. It must not build or
# start anything first (the program would wait on a box that nobody can see).
set -uo pipefail
run=$1
failures=0

check() {  # check NAME ENV... : scripts/run under that environment must refuse with exit code 2
  local name=$1
  shift
  local out code
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" timeout 30 "$run" 2>&1 </dev/null)
  code=$?
  if [[ $code -ne 2 ]]; then
    echo "FAIL $name: exit code $code, expected 2; output: $out"
    failures=$((failures + 1))
  elif [[ "$out" != scripts/run:* ]] || [[ $(printf '%s\n' "$out" | wc -l) -ne 1 ]]; then
    echo "FAIL $name: expected one sentence from scripts/run, got: $out"
    failures=$((failures + 1))
  else
    echo "ok   $name: $out"
  fi
}

check "no display"
check "offscreen platform" QT_QPA_PLATFORM=offscreen
check "minimal platform" QT_QPA_PLATFORM=minimal
exit $((failures > 0))
