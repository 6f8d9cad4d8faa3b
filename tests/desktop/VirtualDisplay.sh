# Sourced by the tests that show windows on a virtual X server (not run on its own).
#
# start_virtual_display WORK: starts Xvfb (its pid in xvfb_pid, its files in WORK) and points the
# Qt programs started afterwards at it. Answers 1, with the server's words in WORK/xvfb.log, when
# the server does not start.
start_virtual_display() {
  local work=$1
  # -noreset: by default the server resets whenever its last client leaves (an xdotool call
  # between two starts of a program), and a program connecting during that reset cannot open the
  # display.
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 300); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || return 1
  export DISPLAY=":$(head -1 "$work/display")"
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # The system's message bus and font libraries keep memory until the process ends; not ours.
  printf 'leak:libdbus-1.so\nleak:libfontconfig.so\n' >"$work/lsan.supp"
  export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}
