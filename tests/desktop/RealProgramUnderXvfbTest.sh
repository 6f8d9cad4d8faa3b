#!/usr/bin/env bash
# The real Trimvantage program on a virtual X server, driven by mouse clicks as a person would:
# the first start through the user and plan editors, the users page's editors and a Yes/No box
# opened from its icon buttons, a plan of one user changed while another user's plan file is open,
# decimals typed into number fields, a weight typed just before Quit, Alt+F then Q or the window
# system's close (with a weight typed, and with one within 0.1 kg), Quit with each answer to
# the backup offer (no, yes with the folder browser cancelled, yes into a folder, and the second
# Quit of the day that offers nothing), the tracking page's date picker stepped with the keyboard, a diet schedule written,
# activated and applied, the chart zoom kept across starts, File/Print into PDF files that hold the
# window alone, a second copy on the same prefix, every way out under a window manager (its close box
# and Alt+F4 beside the File menu) asking the same questions in the same order, and a start without
# the product key. Every click is
# checked to have landed (the window it should open appears, the one it should close goes, the
# database holds what was typed) and every run's exit code is checked.
#
# Usage: RealProgramUnderXvfbTest.sh TRIMVANTAGE NOXSQL CATALOG_DIR
# Exit code 77 (skipped) only when Xvfb is not installed.
set -uo pipefail
program=$1
noxsql=$2
catalogs=$3

if ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: Xvfb is not installed, so the real program cannot be shown anywhere (scripts/setup installs xvfb)"
  exit 77
fi
command -v xdotool >/dev/null || { echo "FAIL: xdotool is not installed (scripts/setup installs it)"; exit 1; }
command -v pdftoppm >/dev/null || { echo "FAIL: pdftoppm is not installed (scripts/setup installs poppler-utils)"; exit 1; }
command -v openbox >/dev/null || { echo "FAIL: openbox is not installed (scripts/setup installs it)"; exit 1; }
command -v xwininfo >/dev/null && command -v xprop >/dev/null ||
  { echo "FAIL: xwininfo or xprop is not installed (scripts/setup installs x11-utils)"; exit 1; }

work=$(mktemp -d)
xvfb_pid=
program_pid=
openbox_pid=
cleanup() {  # the program ends before its X server, which it would not outlive quietly
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# fail may run inside $(...), where exit ends only the subshell: the script itself is told to end,
# and everything goes to standard error, which no caller captures.
script_pid=$$
trap 'exit 1' TERM
fail() {
  {
    echo "FAIL: $*"
    if [[ -s $work/program.log ]]; then
      echo "program output:"
      tail -60 "$work/program.log"
    fi
    if command -v import >/dev/null; then
      import -window root "$PWD/real-program-failure.png" 2>/dev/null && echo "screen: $PWD/real-program-failure.png"
    fi
  } >&2
  kill -TERM "$script_pid"
  exit 1
}

# --- the virtual display --------------------------------------------------------------------------
source "$(dirname "${BASH_SOURCE[0]}")/VirtualDisplay.sh"
start_virtual_display "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export TRIMVANTAGE_NOW="2026-05-14 10:00:00"

# --- a prefix as the installer leaves it ------------------------------------------------------------
key='HKEY_LOCAL_MACHINE\Software\Zentrivex Technology\Trimvantage'
make_prefix() {  # make_prefix DIR [nokey]
  local prefix=$1
  mkdir -p "$prefix/registry" "$prefix/drive_c/Program Files/Trimvantage"
  if [[ ${2:-} != nokey ]]; then printf 'REGEDIT4\n\n[%s]\n\n' "$key" >"$prefix/registry/HKEY_LOCAL_MACHINE.reg"; fi
  cp "$catalogs/FoodDB.wde" "$catalogs/ExerDB.wde" "$program" "$prefix/drive_c/Program Files/Trimvantage/"
  mkdir -p "$prefix/drive_c/Windows"  # the default printer writes PDF files into <prefix>/printer/
  printf '[windows]\r\ndevice=Trimvantage PDF,pdf,FILE:\r\n' >"$prefix/drive_c/Windows/win.ini"
}
export TRIMVANTAGE_PREFIX="$work/prefix"
make_prefix "$TRIMVANTAGE_PREFIX"
folder="$TRIMVANTAGE_PREFIX/drive_c/Program Files/Trimvantage"

start() {  # starts the program of the current prefix in the background
  "$TRIMVANTAGE_PREFIX/drive_c/Program Files/Trimvantage/Trimvantage" >>"$work/program.log" 2>&1 &
  program_pid=$!
}
finish() {  # finish CODE WHAT: the program ends by itself with exit code CODE
  local code
  for _ in $(seq 600); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "$2: the program did not end"
  wait "$program_pid"
  code=$?
  program_pid=
  [[ $code -eq $1 ]] || fail "$2: exit code $code, expected $1; program output: $(tail -40 "$work/program.log")"
  echo "ok   $2: exit code $code"
}

# --- windows and clicks -------------------------------------------------------------------------------
# A program under the sanitizers starts slowly on a busy machine: a window is waited for as long as
# the program runs, up to a minute.
window() {  # window TITLE: waits for the visible window of that title and prints its id
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [[ -n $id ]] && { echo "$id"; return; }
    [[ -n $program_pid ]] && ! kill -0 "$program_pid" 2>/dev/null && fail "the program ended before the window \"$1\" appeared"
    sleep 0.1
  done
  fail "the window \"$1\" did not appear"
}
gone() {  # gone ID WHAT: waits until the window is no longer shown
  for _ in $(seq 600); do
    xdotool search --onlyvisible --name '' 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  fail "$2: the window stayed open, so the click did not land"
}
absent() {  # absent TITLE WHAT: no window of that title shows up for a while
  sleep 1.5
  xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && fail "$2"
  return 0
}
geometry() {  # sets X Y WIDTH HEIGHT of window $1
  # The position on the screen of the window's own area: xdotool's counts a window manager's frame
  # twice, which would put every click of the last part a title bar's height too low.
  local info
  info=$(xwininfo -id "$1") || fail "window $1 is gone"
  X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  WIDTH=$(awk '/^  Width:/ {print $2}' <<<"$info")
  HEIGHT=$(awk '/^  Height:/ {print $2}' <<<"$info")
}
click() {  # click X Y (screen pixels)
  xdotool mousemove --sync "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.3
}
# Dialog templates are laid out in dialog units of 6 x 12.875 pixels per 4 x 8 units.
px_x() { echo $(((($1) * 6 + 2) / 4)); }
px_y() { echo $(((($1) * 103 + 32) / 64)); }
click_unit() {  # click_unit ID X Y: a point of a dialog without a menu bar, in dialog units
  geometry "$1"
  click $((X + $(px_x "$2"))) $((Y + $(px_y "$3")))
}
type_at() {  # type_at ID X Y TEXT: clicks into a field and types
  click_unit "$1" "$2" "$3"
  xdotool type --delay 40 "$4"
  sleep 0.2
}
box_button() {  # box_button ID N: clicks a message box's N-th button from the right (1: rightmost)
  geometry "$1"
  click $((X + WIDTH - 52 - ($2 - 1) * 86)) $((Y + HEIGHT - 24))
}
main_client_top() { echo $((HEIGHT - $(px_y 333))); }  # the main window's menu bar height
page_click() {  # page_click MAIN X Y: a point of the page shown in the main window, in page units
  geometry "$1"
  local top
  top=$(main_client_top)
  click $((X + $(px_x 3) + $(px_x "$2"))) $((Y + top + $(px_y 33) + $(px_y "$3")))
}
quit() {  # quit MAIN: File, then Quit
  geometry "$1"
  click $((X + 15)) $((Y + 8))
  click $((X + 44)) $((Y + 96))
}
answer_box() {  # answer_box TITLE N WHAT
  local box
  box=$(window "$1")
  box_button "$box" "$2"
  gone "$box" "$3"
}
close_request() {  # close_request ID: the window system asks the window to close, as a window manager's close box or Alt+F4 does
  python3 - "$1" <<'PY' || fail "the close request could not be sent to window $1"
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x11.XSendEvent(display, int(sys.argv[1]), 0, 0, ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
}

# --- first start: the user editor, then the plan editor ---------------------------------------------
start
answer_box 'Error!' 1 "OK of \"Please set user information!\""
editor=$(window 'Insert & Edit User Information')
type_at "$editor" 125 16 Alice
type_at "$editor" 85 36 30
type_at "$editor" 85 96 5
type_at "$editor" 150 96 6.5  # the inches keep their fraction
click_unit "$editor" 63 137
gone "$editor" "OK of the first user editor"
answer_box 'Error!' 1 "OK of \"Please add a plan for this user.\""
editor=$(window 'Insert & Edit Program')
type_at "$editor" 100 16 Spring
type_at "$editor" 85 36 160
type_at "$editor" 85 76 150
click_unit "$editor" 68 136
xdotool key Up Up  # the click lands on the month of "5/14/2026": two months on
click_unit "$editor" 41 165
gone "$editor" "OK of the first plan editor"
main=$(window 'Trimvantage For Windows')
echo "ok   first start: user editor, plan editor, main window"

# --- the users page's editors and a Yes/No box, opened from its icon buttons ------------------------
page_click "$main" 28 177  # insert user
editor=$(window 'Insert & Edit User Information')
type_at "$editor" 125 16 Bob
type_at "$editor" 85 36 41
type_at "$editor" 85 96 6
type_at "$editor" 150 96 1
click_unit "$editor" 63 137
gone "$editor" "OK of the user editor opened from the insert button"
page_click "$main" 148 66  # the users list opens with Alice, the user chosen, under the mouse
xdotool key Down Return  # Bob, who has no plan yet
page_click "$main" 262 177  # insert plan
editor=$(window 'Insert & Edit Program')
type_at "$editor" 100 16 Summer
type_at "$editor" 85 36 200
type_at "$editor" 85 76 190
click_unit "$editor" 68 136
xdotool key Up  # ends a month after today
click_unit "$editor" 41 165
gone "$editor" "OK of the plan editor opened from the insert button"
[[ -s $folder/DailyDB2.wde ]] || fail "Bob's new plan has no daily database of its own"
page_click "$main" 148 66  # the users list opens with Bob under the mouse
xdotool key Up Return  # Alice again; Bob's plan file is the one open
page_click "$main" 292 177  # edit plan: Alice's
editor=$(window 'Insert & Edit Program')
click_unit "$editor" 85 76
click_unit "$editor" 111 165
gone "$editor" "Cancel of the plan editor opened from the edit button"
page_click "$main" 292 177
editor=$(window 'Insert & Edit Program')
click_unit "$editor" 68 136
xdotool key Up  # Alice's plan ends a month later: 8/14/2026
click_unit "$editor" 41 165
gone "$editor" "OK of the plan editor that moved the end of Alice's plan"
[[ -n ${SCREENSHOT_DIR:-} ]] && import -window root "$SCREENSHOT_DIR/users-page.png"
page_click "$main" 88 177  # delete user
answer_box 'Trimvantage Version 4.1' 1 "No of \"Are you sure to delete this user?\""
echo "ok   users page: editors and a Yes/No box opened from icon buttons take the mouse"

# --- Quit, backup refused ---------------------------------------------------------------------------
quit "$main"
answer_box 'Trimvantage Version 4.1' 1 "No of the backup offer"
finish 0 "Quit, backup refused"
users=$(printf '.select UserProfile\n' | "$noxsql" "$folder/UserDB.wde")
plans=$(printf '.select Program\n' | "$noxsql" "$folder/UserDB.wde")
grep -q '^1|Alice|False|168\.9[01][0-9]*|30.0000|0$' <<<"$users" || fail "the first user is not stored as typed: $users"
grep -q '|Bob|False|185.4200|41.0000|0$' <<<"$users" || fail "the second user is not stored as typed: $users"
grep -q '^1|1|Spring|72.5[0-9]*|68.0[0-9]*|20260514|20260814|' <<<"$plans" || fail "the plan is not stored as typed: $plans"
grep -q '^2|2|Summer|90.7[0-9]*|86.1[0-9]*|20260514|20260614|' <<<"$plans" || fail "Bob's plan is not stored as typed: $plans"
alice_days=$(printf '.select DailySummary\n' | "$noxsql" "$folder/DailyDB1.wde")
bob_days=$(printf '.select DailySummary\n' | "$noxsql" "$folder/DailyDB2.wde")
[[ $(grep -cE '^1\|(2026071[5-9]|202607[23][0-9]|202608[0-9]{2})\|' <<<"$alice_days") -eq 31 ]] ||
  fail "Alice's file lacks the 31 days her plan gained: $(tail -3 <<<"$alice_days")"
grep -q '^1|' <<<"$bob_days" && fail "the days of Alice's plan went into Bob's file: $(grep -c '^1|' <<<"$bob_days") rows"
grep -q '^2|20260614|' <<<"$bob_days" || fail "Bob's file does not hold his plan's days: $(tail -3 <<<"$bob_days")"
echo "ok   the databases hold what was typed, each plan's days in its own file"

# --- the daily tracking page: the day's weight, a food and an exercise; a second start keeps them ---
main_click() {  # main_click MAIN X Y: a point of the main window's own client area, in dialog units
  geometry "$1"
  local top
  top=$(main_client_top)
  click $((X + $(px_x "$2"))) $((Y + top + $(px_y "$3")))
}
start
main=$(window 'Trimvantage For Windows')
main_click "$main" 43 16  # Daily Tracking
weight=$(window 'Input Current Weight')
click_unit "$weight" 104 70
xdotool key ctrl+a  # the field shows the last weight known; the typed one replaces it
xdotool type --delay 40 158.5
click_unit "$weight" 51 98
gone "$weight" "OK of the current weight dialog the page asks for a day without a summary"
page_click "$main" 445 108  # Daily Diet Tracking
diet=$(window 'Daily Diet Tracking')
click_unit "$diet" 380 76  # Add Food: the first food of the catalogue, its own amount, at breakfast
click_unit "$diet" 165 280
gone "$diet" "OK of the diet tracking dialog"
page_click "$main" 445 140  # Daily Exercise Tracking
exercise=$(window 'Exercise Tracking')
type_at "$exercise" 111 78 12.5
click_unit "$exercise" 278 68  # Add Exercise
click_unit "$exercise" 140 273
gone "$exercise" "OK of the exercise tracking dialog"
page_click "$main" 445 268  # Tools: the waist, in inches
tools=$(window 'Tools')
click_unit "$tools" 70 92
xdotool key ctrl+a
xdotool type --delay 40 32.5
click_unit "$tools" 255 114  # Save
answer_box 'Trimvantage' 1 "OK of the body fat percentage the save reckons first"
answer_box 'Trimvantage Version 4.1' 2 "Yes of the question whether to write over the day's record, asked once the values are checked"
click_unit "$tools" 113 226
gone "$tools" "OK of the tools dialog"
[[ -n ${SCREENSHOT_DIR:-} ]] && import -window root "$SCREENSHOT_DIR/daily-tracking.png"
# A weight typed into the page's box and File/Quit at once: the page asks to save it, once, and
# the Quit goes on.
page_click "$main" 250 40
xdotool key ctrl+a
xdotool type --delay 40 160
quit "$main"
answer_box 'Trimvantage Version 4.1' 2 "Yes of the question whether to save the weight typed"
answer_box 'Trimvantage Version 4.1' 1 "No of the backup offer after tracking a day"
finish 0 "Quit after tracking a day, with a weight typed just before"
summary=$(printf '.select DailySummary\n' | "$noxsql" "$folder/DailyDB1.wde")
diet_rows=$(printf '.select DailyDiet\n' | "$noxsql" "$folder/DailyDB1.wde")
exercise_rows=$(printf '.select DailyExer\n' | "$noxsql" "$folder/DailyDB1.wde")
grep -q '^1|20260514|[0-9]*|72\.57[0-9]*|' <<<"$summary" || fail "the day's summary does not hold the weight typed: $summary"
grep -qE '^1\|20260514\|([^|]*\|){10}82\.55' <<<"$summary" || fail "the day's summary does not hold the waist typed: $summary"
grep -q '^1|20260514|1|' <<<"$diet_rows" || fail "the food added at breakfast is not stored: $diet_rows"
grep -q '|20260514|[0-9]*|[0-9]*|12\.50*|' <<<"$exercise_rows" || fail "the exercise of 12.5 minutes is not stored: $exercise_rows"
start
main=$(window 'Trimvantage For Windows')
main_click "$main" 43 16
absent 'Input Current Weight' "the page asked again for the weight of a day that has one"
quit "$main"
answer_box 'Trimvantage Version 4.1' 1 "No of the backup offer on the second start"
finish 0 "Quit after showing the tracked day again"
[[ $(printf '.select DailyDiet\n' | "$noxsql" "$folder/DailyDB1.wde") == "$diet_rows" ]] ||
  fail "showing the day again changed its food rows"
echo "ok   daily tracking page: weight, waist, food and exercise stored as typed and shown again on the next start"

# --- a weight typed on the page and the program left by the keyboard's File menu or by the window
# system's close: opening the menu is no leaving of the box; a change of more than 0.1 kg is asked
# about once, one within it is not; the program ends either way -----------------------------------
leave_with_weight() {  # leave_with_weight POUNDS WAY ASKED STORED WHAT: WAY keys (Alt+F, Q) or close
  start
  main=$(window 'Trimvantage For Windows')
  main_click "$main" 43 16  # Daily Tracking
  page_click "$main" 250 40
  xdotool key ctrl+a
  xdotool type --delay 40 "$1"
  if [[ $2 == keys ]]; then
    xdotool key alt+f
    absent 'Trimvantage Version 4.1' "$5: a box came up as the File menu opened"
    xdotool key q
  else
    close_request "$main"
  fi
  [[ $3 == asked ]] && answer_box 'Trimvantage Version 4.1' 2 "$5: Yes of the question whether to save the weight typed"
  answer_box 'Trimvantage Version 4.1' 1 "$5: No of the backup offer"
  finish 0 "$5"
  summary_of_today=$(printf '.select DailySummary\n' | "$noxsql" "$folder/DailyDB1.wde" | grep '^1|20260514|')
  grep -q "^1|20260514|[0-9]*|$4" <<<"$summary_of_today" || fail "$5: the day's weight is not $4: $summary_of_today"
}
leave_with_weight 150 keys asked '68\.0' "Alt+F then Q with a weight typed"
leave_with_weight 150.1 keys not '68\.0' "Alt+F then Q with a weight within 0.1 kg of the day's"
leave_with_weight 160 close asked '72\.57' "the window system's close with a weight typed"
leave_with_weight 159.9 close not '72\.57' "the window system's close with a weight within 0.1 kg of the day's"
echo "ok   daily tracking page: a weight typed is settled once by the File menu's keys and by the window system's close"

# --- the tracking page's date picker: a stepped date is the day shown, and Next Day counts from it ----
summary_row() {  # summary_row DATE: the day's summary row of the plan, or nothing
  printf '.select DailySummary\n' | "$noxsql" "$folder/DailyDB1.wde" | grep "^1|$1|"
}
answer_weight() {  # answer_weight POUNDS WHAT: the weight question shows up; the weight is typed and OK pressed
  local weight
  weight=$(window 'Input Current Weight')
  click_unit "$weight" 104 70
  xdotool key ctrl+a
  xdotool type --delay 40 "$1"
  click_unit "$weight" 51 98
  gone "$weight" "$2"
}
start
main=$(window 'Trimvantage For Windows')
main_click "$main" 43 16  # Daily Tracking, on 5/14/2026
page_click "$main" 376 16  # into the picker's month
xdotool key Up  # 6/14/2026: the page shows that day, which asks for its weight
answer_weight 157 "OK of the weight question of the day stepped to in the picker"
page_click "$main" 458 15  # Next Day: 6/15/2026, the day after the one shown
answer_weight 156 "OK of the weight question of the day after the stepped one"
quit "$main"
answer_box 'Trimvantage Version 4.1' 1 "No of the backup offer after stepping the date"
finish 0 "Quit after stepping the tracking page's date"
summary_row 20260614 | grep -q '^1|20260614|[0-4]|71\.2' ||
  fail "the day stepped to in the picker does not hold its weight: $(summary_row 20260614)"
summary_row 20260615 | grep -q '^1|20260615|[0-4]|70\.7' ||
  fail "Next Day did not show the day after the one stepped to: $(summary_row 20260615)"
summary_row 20260616 | grep -q '^1|20260616|[0-4]|' &&
  fail "Next Day counted from somewhere else than the day shown: $(summary_row 20260616)"
echo "ok   daily tracking page: a date stepped in the picker is the day shown, and Next Day follows it"

# --- the food page's clipboard: a food copied there is pasted into the day's diet ------------------
start
main=$(window 'Trimvantage For Windows')
main_click "$main" 71 16  # Food Database
page_click "$main" 193 209  # Copy: the first food of the catalogue
main_click "$main" 43 16  # Daily Tracking
page_click "$main" 445 108  # Daily Diet Tracking
diet=$(window 'Daily Diet Tracking')
click_unit "$diet" 252 22  # Paste Food
click_unit "$diet" 354 16  # the meal type list opens over its box, Breakfast under the mouse
geometry "$diet"
click $((X + $(px_x 354))) $((Y + $(px_y 16) + 42))  # two entries further down: Dinner
click_unit "$diet" 380 76  # Add Food
[[ -n ${SCREENSHOT_DIR:-} ]] && import -window root "$SCREENSHOT_DIR/diet-paste.png"
click_unit "$diet" 165 280
gone "$diet" "OK of the diet tracking dialog after a paste"
main_click "$main" 99 16  # Meals
[[ -n ${SCREENSHOT_DIR:-} ]] && import -window root "$SCREENSHOT_DIR/meals-page.png"
quit "$main"
answer_box 'Trimvantage Version 4.1' 1 "No of the backup offer after a paste"
finish 0 "Quit after pasting a copied food into the day"
diet_rows=$(printf '.select DailyDiet\n' | "$noxsql" "$folder/DailyDB1.wde")
grep -q '^1|20260514|3|' <<<"$diet_rows" || fail "the food pasted at dinner is not stored: $diet_rows"
echo "ok   food page: a copied food pasted into the day's diet"

# --- the exercise page's clipboard: an exercise copied there is logged for the day ----------------
start
main=$(window 'Trimvantage For Windows')
main_click "$main" 155 16  # Exercise Database
page_click "$main" 193 209  # Copy: the first exercise of the catalogue
main_click "$main" 43 16  # Daily Tracking
page_click "$main" 445 140  # Daily Exercise Tracking
exercise=$(window 'Exercise Tracking')
click_unit "$exercise" 308 28  # Paste Exercise
type_at "$exercise" 111 78 20
click_unit "$exercise" 278 68  # Add Exercise
click_unit "$exercise" 140 273
gone "$exercise" "OK of the exercise tracking dialog after a paste"
main_click "$main" 183 16  # Exercise Sets
[[ -n ${SCREENSHOT_DIR:-} ]] && import -window root "$SCREENSHOT_DIR/exercise-sets-page.png"
quit "$main"
answer_box 'Trimvantage Version 4.1' 1 "No of the backup offer after pasting an exercise"
finish 0 "Quit after logging a copied exercise"
exercise_rows=$(printf '.select DailyExer\n' | "$noxsql" "$folder/DailyDB1.wde")
grep -q '|20260514|[0-9]*|[0-9]*|32\.50*|' <<<"$exercise_rows" ||
  fail "the pasted exercise's 20 minutes are not added to the day's 12.5: $exercise_rows"
echo "ok   exercise page: a copied exercise pasted into the day's exercises"

# --- a diet schedule written in its editor, activated from today, applied by the tracking page ------
diet_rows=$(printf '.select DailyDiet\n' | "$noxsql" "$folder/DailyDB1.wde")
start
main=$(window 'Trimvantage For Windows')
main_click "$main" 127 16  # Diet Schedule
page_click "$main" 387 60  # Insert Diet Schedule
editor=$(window 'Insert & Edit Diet Schedule')
type_at "$editor" 100 18 "Three days"
type_at "$editor" 274 18 3
click_unit "$editor" 420 18  # Insert: the schedule is stored and the editor closes
gone "$editor" "Insert of the diet schedule editor"
page_click "$main" 417 60  # Edit Diet Schedule
editor=$(window 'Insert & Edit Diet Schedule')
click_unit "$editor" 335 56  # the meal type list opens; the keyboard takes its first entry
xdotool key Return
sleep 0.3
type_at "$editor" 320 74 1
click_unit "$editor" 358 104  # Add Food: the first food of the catalogue on day 1
[[ -n ${SCREENSHOT_DIR:-} ]] && import -window root "$SCREENSHOT_DIR/diet-schedule-edit.png"
click_unit "$editor" 202 289
gone "$editor" "OK of the diet schedule editor"
page_click "$main" 253 84  # Schedule Active: from the date the picker shows, today
answer_box 'Info' 1 "OK of the activation notice"
[[ -n ${SCREENSHOT_DIR:-} ]] && import -window root "$SCREENSHOT_DIR/diet-schedule-page.png"
main_click "$main" 43 16  # Daily Tracking: today is day 1 of the schedule, offered once
answer_box 'Error' 2 "OK of the question (a box without a caption) whether to apply today's scheduled foods"
quit "$main"
answer_box 'Trimvantage Version 4.1' 1 "No of the backup offer after a schedule"
finish 0 "Quit after activating a diet schedule"
items=$(printf '.select DietScheduleItem\n' | "$noxsql" "$folder/UserDB.wde")
grep -q '^1|[^|]*|[0-9]*|[0-9]*|1|1|' <<<"$items" || fail "the food of day 1 at breakfast is not stored: $items"
activation=$(printf '.select DietSchdRS\n' | "$noxsql" "$folder/UserDB.wde")
grep -q '^1|1|20260514|20260514|1|' <<<"$activation" || fail "the activation did not record today as day 1: $activation"
[[ $(printf '.select DailyDiet\n' | "$noxsql" "$folder/DailyDB1.wde") != "$diet_rows" ]] ||
  fail "the scheduled breakfast did not reach the day: $diet_rows"
echo "ok   diet schedules: written in the editor, activated on the page, applied by the tracking page"

# --- the chart page: the zoom chosen for a chart kind comes back on the next start ------------------
start
main=$(window 'Trimvantage For Windows')
main_click "$main" 239 16  # Charts
page_click "$main" 147 279  # the zoom list opens with 100% under the mouse
geometry "$main"
click $((X + $(px_x 3) + $(px_x 147))) $((Y + $(main_client_top) + $(px_y 33) + $(px_y 279) + 21))  # 200%
[[ -n ${SCREENSHOT_DIR:-} ]] && import -window root "$SCREENSHOT_DIR/chart-page.png"
# The print options dialog opens at a fixed place on the screen. The window is printed twice, moved
# between the prints, so the dialog covered another part of it each time: the two printouts are
# the same picture only when neither holds a pixel of the dialog.
print_window() {  # print_window MAIN COPY: File/Print, the options' OK by its key; the PDF goes to COPY
  local options pdf=
  geometry "$1"
  click $((X + 15)) $((Y + 8))  # File, then Print by its key
  xdotool key p
  options=$(window 'Set Print Options')
  xdotool key Return  # OK: the whole window, best fit; the mouse stays on the menu bar
  gone "$options" "OK of the print options"
  for _ in $(seq 600); do
    pdf=$(compgen -G "$TRIMVANTAGE_PREFIX/printer/*.pdf" | head -1)
    [[ -n $pdf ]] && pdfinfo "$pdf" >/dev/null 2>&1 && break
    pdf=
    sleep 0.1
  done
  [[ -n $pdf ]] || fail "File/Print wrote no PDF into the printer folder"
  mv "$pdf" "$2"
}
print_window "$main" "$work/print-1.pdf"
geometry "$main"
moved_x=$((X + 120)) moved_y=$((Y + 90))
xdotool windowmove "$main" "$moved_x" "$moved_y"
for _ in $(seq 600); do
  geometry "$main"
  [[ $X -eq $moved_x && $Y -eq $moved_y ]] && break
  sleep 0.1
done
[[ $X -eq $moved_x && $Y -eq $moved_y ]] || fail "the main window did not move to $moved_x,$moved_y (it is at $X,$Y)"
print_window "$main" "$work/print-2.pdf"
pdf="$work/print-1.pdf"
quit "$main"
answer_box 'Trimvantage Version 4.1' 1 "No of the backup offer after the chart page"
finish 0 "Quit after choosing a chart zoom"
grep -qi '"Weight"=dword:00000003' "$TRIMVANTAGE_PREFIX/registry/HKEY_LOCAL_MACHINE.reg" ||
  fail "the zoom of the weight chart was not kept: $(grep -i weight "$TRIMVANTAGE_PREFIX/registry/HKEY_LOCAL_MACHINE.reg")"
start
main=$(window 'Trimvantage For Windows')
main_click "$main" 239 16
quit "$main"
answer_box 'Trimvantage Version 4.1' 1 "No of the backup offer after reopening the chart page"
finish 0 "Quit after reopening the chart page"
grep -qi '"Weight"=dword:00000003' "$TRIMVANTAGE_PREFIX/registry/HKEY_LOCAL_MACHINE.reg" ||
  fail "reopening the chart page lost the weight chart's zoom"
pdfinfo "$pdf" | grep -q '^Pages: *1$' || fail "the printed window is not one page: $(pdfinfo "$pdf")"
pdftoppm -r 72 "$work/print-1.pdf" "$work/print-1" && pdftoppm -r 72 "$work/print-2.pdf" "$work/print-2" ||
  fail "pdftoppm could not render the printouts"
differing=$(python3 - "$work"/print-1-1.ppm "$work"/print-2-1.ppm <<'PY'
import sys

def pixels(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:  # P6, width, height, maximum value
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    return int(fields[1]), int(fields[2]), data[at + 1:]

w1, h1, a = pixels(sys.argv[1])
w2, h2, b = pixels(sys.argv[2])
if (w1, h1) != (w2, h2):
    print(w1 * h1)
else:
    print(sum(1 for i in range(0, len(a), 3) if max(abs(a[i + k] - b[i + k]) for k in range(3)) > 40))
PY
)
[[ $differing -eq 0 ]] ||
  fail "the two printouts of the same window differ in $differing pixels: the print options dialog was printed with it"
echo "ok   chart page: the zoom chosen for the weight chart is kept across starts; File/Print wrote $(basename "$pdf")"

# --- Quit, backup accepted: the folder browser cancelled, then a backup into the offered folder ------
backup_and_browse() {  # backup_and_browse ABOVE_BOTTOM WHAT: clicks the browser's button that far above its bottom edge
  local browser
  start
  main=$(window 'Trimvantage For Windows')
  quit "$main"
  answer_box 'Trimvantage Version 4.1' 2 "Yes of the backup offer"
  browser=$(window 'Please Select a Folder:')
  geometry "$browser"
  click $((X + WIDTH - 50)) $((Y + HEIGHT - $1))
  gone "$browser" "$2 of the folder browser"
}
backup_and_browse 22 Cancel
finish 0 "Quit, folder browser cancelled"
backup_and_browse 55 Choose
finish 0 "Quit, backup made"
backup="$TRIMVANTAGE_PREFIX/drive_c/Documents/Trimvantage"
for file in FoodDB.wde ExerDB.wde UserDB.wde DailyDB1.wde; do
  cmp -s "$folder/$file" "$backup/$file" || fail "the backup of $file is missing or differs"
done
grep -qi '"ModifyDate"=dword:013526a2' "$TRIMVANTAGE_PREFIX/registry/HKEY_LOCAL_MACHINE.reg" ||
  fail "the backup date is not recorded"
echo "ok   the backup holds every database"

# --- a second copy on the same prefix; then the second Quit of the day -------------------------------
start
first_pid=$program_pid
main=$(window 'Trimvantage For Windows')
hive_before=$(cat "$TRIMVANTAGE_PREFIX/registry/HKEY_LOCAL_MACHINE.reg")
files_before=$(cd "$TRIMVANTAGE_PREFIX" && find . -type f -exec md5sum {} + | sort)
start
answer_box 'Error!' 1 "OK of the second copy's box"
finish 1 "second copy on held databases"
[[ $(cat "$TRIMVANTAGE_PREFIX/registry/HKEY_LOCAL_MACHINE.reg") == "$hive_before" ]] ||
  fail "the second copy changed the registry"
[[ $(cd "$TRIMVANTAGE_PREFIX" && find . -type f -exec md5sum {} + | sort) == "$files_before" ]] ||
  fail "the second copy changed files of the prefix"
program_pid=$first_pid
quit "$main"
absent 'Trimvantage Version 4.1' "the second Quit of the day offered a backup again"
finish 0 "first copy's Quit, no backup offered on the same day"

# --- under a window manager: every way out asks whether to save the weight typed, then offers the
# backup, whichever the answer; its close box and Alt+F4 reach the program as the window manager
# sends them, in the middle of other input --------------------------------------------------------
XDG_CONFIG_HOME="$work/openbox-config" openbox >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 600); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$openbox_pid" 2>/dev/null || fail "openbox ended at its start: $(cat "$work/openbox.log")"
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not take the screen"
export TRIMVANTAGE_NOW="2026-05-15 10:00:00"  # the day after the last backup: one is due again
close_box() {  # close_box ID: a click on the close button at the right end of the frame's title bar
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS) || fail "window $1 has no frame"
  read -r left right top _ <<<"$(sed 's/.*= *//; s/,/ /g' <<<"$extents")"
  geometry "$1"
  click $((X + WIDTH + right - 9)) $((Y - top / 2))
}
way_out() {  # way_out WAY ANSWER POUNDS STORED WHAT: a weight typed, WAY taken, the save question answered
  local box next
  start
  main=$(window 'Trimvantage For Windows')
  main_click "$main" 43 16  # Daily Tracking
  if [[ -n $new_day ]]; then
    answer_weight 158 "$5: OK of the weight question of a day without one"
    answer_box 'Error' 2 "$5: OK of the question whether to apply the diet schedule's foods of its second day"
    new_day=
  fi
  page_click "$main" 250 40
  xdotool key ctrl+a
  xdotool type --delay 40 "$3"
  case $1 in
    keys) xdotool key alt+f q ;;  # the menu opens before the q is read
    menu) quit "$main" ;;
    box) close_box "$main" ;;
    alt+F4) xdotool key alt+F4 ;;
  esac
  box=$(window 'Trimvantage Version 4.1')
  box_button "$box" "$2"
  gone "$box" "$5: the answer to the question whether to save the weight typed"
  for _ in $(seq 600); do
    next=$(xdotool search --onlyvisible --name '^(Trimvantage Version 4\.1|Please Select a Folder:)$' 2>/dev/null | head -1)
    [[ -n $next ]] && break
    kill -0 "$program_pid" 2>/dev/null || fail "$5: the program ended without offering the backup"
    sleep 0.1
  done
  [[ -n $next ]] || fail "$5: the backup was not offered"
  [[ $(xdotool getwindowname "$next") == 'Trimvantage Version 4.1' ]] ||
    fail "$5: the folder browser opened without the backup question"
  box_button "$next" 1  # No
  gone "$next" "$5: No of the backup offer"
  finish 0 "$5"
  summary_of_today=$(summary_row 20260515)
  grep -q "^1|20260515|[0-9]*|$4" <<<"$summary_of_today" || fail "$5: the day's weight is not $4: $summary_of_today"
}
new_day=1
way_out keys 2 150 '68\.0' "Alt+F then Q, Yes"
way_out menu 2 155 '70\.3' "File/Quit by the mouse, Yes"
way_out box 2 160 '72\.5' "the close box, Yes"
way_out alt+F4 2 165 '74\.8' "Alt+F4, Yes"
way_out box 1 170 '74\.8' "the close box, No"
way_out alt+F4 1 175 '74\.8' "Alt+F4, No"
echo "ok   under a window manager: every way out asks to save the weight, then offers the backup"

# --- a start without the product key -----------------------------------------------------------------
export TRIMVANTAGE_PREFIX="$work/nokey"
make_prefix "$TRIMVANTAGE_PREFIX" nokey
start
answer_box 'Error!' 1 "OK of \"The initial user information is missing!\""
finish 1 "start without the product key"
echo "PASS"
