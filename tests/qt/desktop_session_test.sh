#!/usr/bin/env bash
# The real kvd2730 from start to end on a private X server with a tray host, the virtual
# device in a process of its own: wait for the GPS button, open the transfer window, get two
# logs and see their trips and a track, delete one, unplug and plug the device, the keyboard after the window closed, try a
# second copy, end from the tray menu during a get; then saving on plug-in, and the start
# dialog at a 1.5 scale factor.
# Usage: desktop_session_test.sh KVD2730 KVD2730-SIM
set -euo pipefail
program=$(realpath "$1")
simulator=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/x-session.sh"
xs_need_tools

scratch=$(mktemp -d)
trap 'xs_cleanup; rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run"
mkdir "$scratch/saves" "$scratch/work" "$scratch/config"
printf '[KVD2730]\nGPS=%s\n' "$scratch/saves" >"$scratch/work/KVD2730.ini"

fail() {
  echo "FAIL: $*" >&2
  [[ -n ${DISPLAY:-} ]] && import -window root "$scratch/failure.png" 2>/dev/null &&
    cp "$scratch/failure.png" "${KVD_E2E_FAILURE_PICTURE:-/tmp/kvd2730-e2e-failure.png}" &&
    echo "screen at the failure: ${KVD_E2E_FAILURE_PICTURE:-/tmp/kvd2730-e2e-failure.png}" >&2
  echo "--- program output (last lines)" >&2
  tail -n 20 "$scratch/program.err" >&2 || true
  tail -n 20 "$scratch/program.out" >&2 || true
  exit 1
}
step() { printf '%-52s' "$1"; }
took() { echo "ok ($(($(xs_now) - $1)) ms)"; }

# Where things are in the windows (device-independent pixels at scale 1).
gps_button=(175 100)       # start dialog: GPS log data
gps_fill=(130 90)          # a point of its fill, clear of its text
row_box_x=369              # transfer window: check box of row r at (369, 27 + 18 r)
row_name_x=440             # and a point of its name, which selects the row
trip_start_column=(608 118) # the trip's start column: its left edge and width
outline_area=530x96+342+229 # the outline of the selected log's track, under the list
outline_colours=(1E50C8 00A000 D20000)  # its line, start and end
get_button=(270 161)
delete_button=(270 271)
disabled_fill=ECECEC
focus_fill=222222          # a button with the keyboard's focus

plug_in() {
  xs_spawn "$simulator" --link "$scratch/device" --trips 3 --fixes 300 "$@" >/dev/null
  device_pid=$XS_PID
}
unplug() { kill "$device_pid"; wait "$device_pid" 2>/dev/null || true; }
gps_enabled() { local c; c=$(xs_pixel "$start" "${gps_fill[@]}"); [[ -n $c && $c != "$disabled_fill" ]]; }
gps_focused() { [[ $(xs_pixel "$start" "${gps_fill[@]}") == "$focus_fill" ]]; }
gps_disabled() { [[ $(xs_pixel "$start" "${gps_fill[@]}") == "$disabled_fill" ]]; }
box_ok() {  # dismisses the result box and echoes its count
  xs_wait 10000 '(($(xs_window_count Message) == 1))' || fail "no result box"
  xs_key "$(xs_windows Message)" Return
  xs_wait 5000 '(($(xs_window_count Message) == 0))' || fail "the result box stayed"
}
# The height of the tray icon's menu, opened at (12, 16); nothing while it is not open.
tray_menu_height() {
  local id
  for id in $(xdotool search --onlyvisible --class kvd2730 2>/dev/null); do
    xdotool getwindowgeometry "$id" | grep -q "Position: 12,16" || continue
    xdotool getwindowgeometry "$id" | awk '/Geometry:/ {split($2, size, "x"); print size[2]}'
    return
  done
}
# The device link's diagnostic lines: every reply line, each after the prompt "> ".
list_replies() { grep -ao 'GetLogList 0 .*' "$scratch/program.out" || true; }
last_list() { list_replies | tail -n 1; }
# The progress dialog before its first report (the list's, and the start of a get).
progress_starting() { (($(xs_window_count Starting) > 0)); }
open_transfer_window() {  # sets window; the list is fetched once the window shows
  local lists
  lists=$(list_replies | wc -l)
  xs_click "$start" "${gps_button[@]}"
  xs_wait 10000 '(($(xs_window_count "RW-T356 GPS Log") == 2))' || fail "no transfer window"
  window=$(xs_windows "RW-T356 GPS Log" | grep -vx "$start")
  xs_wait 10000 '(($(list_replies | wc -l) > lists)) && ! progress_starting' ||
    fail "the list was not fetched after the window showed"
}

xs_start_server 1024x768
XS_TRAY_LOG=$scratch/trayer.log xs_start_tray || fail "no tray host"

step "start"
t=$(xs_now)
cd "$scratch/work"
KVD2730_PORTS="$scratch/device" XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" \
  LC_ALL=C.UTF-8 xs_spawn "$program" >"$scratch/program.out" 2>"$scratch/program.err"
program_pid=$XS_PID
xs_wait 20000 '(($(xs_window_count "RW-T356 GPS Log") == 1))' || fail "no start dialog"
start=$(xs_windows "RW-T356 GPS Log")
xs_wait 5000 gps_disabled || fail "the GPS button is not waiting"
took "$t"

step "device plugged in: GPS button enabled"
t=$(xs_now)
plug_in
xs_wait 10000 gps_enabled || fail "the GPS button stayed disabled"
took "$t"

step "transfer window with the list"
t=$(xs_now)
open_transfer_window
[[ $(last_list) == *'"'*'.LOG",'* ]] || fail "no list reply: $(last_list)"
took "$t"

step "get two logs"
t=$(xs_now)
xs_click "$window" "$row_box_x" 27
xs_click "$window" "$row_box_x" 45
xs_click "$window" "${get_button[@]}"
box_ok
mapfile -t kml < <(find "$scratch/saves" -name '*.kml')
((${#kml[@]} == 2)) || fail "expected 2 KML files, found: $(ls -A "$scratch/saves")"
for file in "${kml[@]}"; do
  head -c 2 "$file" | od -An -tx1 | grep -q 'ff fe' || fail "$file is not UTF-16LE"
  if command -v xmllint >/dev/null; then xmllint --noout "$file" || fail "$file is not XML"; fi
done
took "$t"

step "the saved logs show their trips, a selected one its track"
t=$(xs_now)
# The pixels of each of the track's colours in the outline pane: "line start end".
outline_pixels() { xs_colour_counts "$window" "$outline_area" "${outline_colours[@]}"; }
# The ink of a row's start column: a text there, or none.
start_ink() { xs_ink_count "$window" "${trip_start_column[1]}x12+${trip_start_column[0]}+$((21 + 18 * $1))"; }
xs_click "$window" "$row_name_x" 63  # row 2: never saved
xs_wait 3000 '[[ $(outline_pixels) == "0 0 0" ]]' || fail "a log not saved shows a track: $(outline_pixels)"
xs_click "$window" "$row_name_x" 27  # row 0: saved
xs_wait 3000 'read -r line begin end <<<"$(outline_pixels)"; ((line > 20 && begin > 4 && end > 4))' ||
  fail "the saved log's track is not drawn (line, start, end pixels: $(outline_pixels))"
(($(start_ink 1) > 20)) || fail "saved row 1 shows no start ($(start_ink 1) dark pixels)"
(($(start_ink 2) == 0)) || fail "row 2, not saved, shows a start ($(start_ink 2) dark pixels)"
echo -n "track $(outline_pixels), start ink $(start_ink 1)/$(start_ink 2); "
took "$t"

step "files tidied away: the delete asks first, Cancel keeps both"
t=$(xs_now)
mkdir "$scratch/aside"
mv "$scratch/saves/"*.kml "$scratch/aside/"
lists=$(list_replies | wc -l)
xs_click "$window" "${delete_button[@]}"  # rows 0 and 1 ticked, neither saved any more
xs_wait 10000 '(($(xs_window_count Message) == 1))' || fail "no question before the delete"
xs_key "$(xs_windows Message)" Escape
xs_wait 5000 '(($(xs_window_count Message) == 0))' || fail "the question stayed"
sleep 1
(($(list_replies | wc -l) == lists)) || fail "the cancelled delete fetched the list again"
mv "$scratch/aside/"*.kml "$scratch/saves/"  # as they were: saved again
took "$t"

step "delete the first log (saved: no question): list fetched again"
t=$(xs_now)
lists=$(list_replies | wc -l)
xs_click "$window" "$row_box_x" 45  # row 1 off again; row 0 stays ticked
xs_click "$window" "${delete_button[@]}"
box_ok
xs_wait 5000 '(($(list_replies | wc -l) > lists))' ||
  fail "the list was not fetched again"
[[ $(last_list) =~ ^GetLogList\ 0\ 0\ \" ]] || fail "slot 0 still listed: $(last_list)"
took "$t"

step "device unplugged: window closed, connecting"
t=$(xs_now)
unplug
xs_wait 10000 '(($(xs_window_count "RW-T356 GPS Log") == 1)) && gps_disabled' ||
  fail "the lost device went unnoticed"
took "$t"

step "plugged in again: GPS button enabled"
t=$(xs_now)
plug_in --baud 115200 --fixes 4000  # a get that lasts: it is ended from the tray below
xs_wait 10000 gps_enabled || fail "the device was not found again"
took "$t"

step "the keyboard: Space opens, Escape closes"
t=$(xs_now)
# The dialog's own focus shows once the window is the active one (the notification may be).
xdotool windowfocus --sync "$start"
xs_wait 5000 gps_focused || fail "the enabled GPS button has no focus"
lists=$(list_replies | wc -l)
xs_key "$start" space
xs_wait 10000 '(($(xs_window_count "RW-T356 GPS Log") == 2))' || fail "Space opened no window"
xs_wait 10000 '(($(list_replies | wc -l) > lists)) && ! progress_starting' ||
  fail "the list was not fetched after the window showed"
window=$(xs_windows "RW-T356 GPS Log" | grep -vx "$start")
xs_key "$window" Escape
xs_wait 5000 '(($(xs_window_count "RW-T356 GPS Log") == 1))' || fail "Escape did not close it"
# The button waits for the device again, then has the focus back. (Without a window manager
# no one activates the dialog again when the window closes: the test does.)
xdotool windowfocus --sync "$start"
xs_wait 15000 gps_focused || fail "the focus did not come back to the GPS button"
took "$t"

step "a second copy says ERROR and ends"
t=$(xs_now)
KVD2730_PORTS="$scratch/device" XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" \
  LC_ALL=C.UTF-8 xs_spawn "$program" >/dev/null 2>&1
second_pid=$XS_PID
xs_wait 20000 '(($(xs_window_count ERROR) == 1))' || fail "no ERROR box"
xs_key "$(xs_windows ERROR)" Return
status=0
wait "$second_pid" || status=$?
((status == 0)) || fail "the second copy ended with status $status"
kill -0 "$program_pid" 2>/dev/null || fail "the first copy ended too"
((($(xs_window_count "RW-T356 GPS Log") == 1))) || fail "the start dialog is gone"
took "$t"

step "Exit from the tray menu during a get"
t=$(xs_now)
open_transfer_window
xs_click "$window" "$row_box_x" 45
xs_click "$window" "${get_button[@]}"
xs_wait 10000 'xdotool search --onlyvisible --name " Getting [0-9]+ %$"' ||
  fail "no progress dialog"
xdotool mousemove 12 16 click 3
xs_wait 5000 'menu_height=$(tray_menu_height) && [[ -n $menu_height ]]' ||
  fail "no tray menu during the get"
xdotool mousemove 40 $((16 + menu_height - 12)) click 1  # its last item: Exit, under About and a line
xs_wait 10000 '(($(xs_window_count Message) == 1))' || fail "no result box after the exit"
xs_key "$(xs_windows Message)" Return
xs_wait 10000 '! kill -0 "$program_pid"' || fail "the program did not end"
status=0
wait "$program_pid" || status=$?
((status == 0)) || fail "the program ended with status $status"
# The two logs of the first get and the folder's record of them; nothing half-written.
mapfile -t files < <(find "$scratch/saves" -type f ! -name .kvd2730-saved ! -name .kvd2730-saved.lock)
((${#files[@]} == 2)) || fail "files left half-written: ${files[*]}"
[[ -s $scratch/saves/.kvd2730-saved ]] || fail "the save folder keeps no record of its logs"
took "$t"

step "saving on plug-in: new trips saved, then none"
t=$(xs_now)
unplug
mkdir -p "$scratch/config/kvd2730"
printf '[KVD2730]\nGPS=%s\nAutoSave=1\n' "$scratch/auto" >"$scratch/config/kvd2730/KVD2730.ini"
KVD2730_PORTS="$scratch/device" XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" \
  LC_ALL=C.UTF-8 xs_spawn "$program" >"$scratch/program.out" 2>"$scratch/program.err"
program_pid=$XS_PID
xs_wait 20000 '(($(xs_window_count "RW-T356 GPS Log") == 1))' || fail "no start dialog"
start=$(xs_windows "RW-T356 GPS Log")
plug_in
saved_on_plug_in() { find "$scratch/auto" -name '*.kml' 2>/dev/null | wc -l; }
xs_wait 20000 '(($(saved_on_plug_in) == 3))' ||
  fail "the new trips were not saved on plug-in: $(ls -A "$scratch/auto" 2>&1)"
xs_wait 5000 '[[ -s $scratch/auto/.kvd2730-saved ]]' || fail "the saves were not noted"
record=$(sha256sum <"$scratch/auto/.kvd2730-saved")
unplug
xs_wait 10000 gps_disabled || fail "the unplugged device went unnoticed"
lists=$(list_replies | wc -l)
plug_in  # the same three logs
xs_wait 10000 '(($(list_replies | wc -l) > lists))' || fail "the second plug-in was not looked at"
sleep 0.5
(($(saved_on_plug_in) == 3)) && [[ $(sha256sum <"$scratch/auto/.kvd2730-saved") == "$record" ]] ||
  fail "the second plug-in saved again: $(ls -A "$scratch/auto")"
xs_key "$start" Escape
xs_wait 10000 '! kill -0 "$program_pid"' || fail "the program did not end"
wait "$program_pid" || fail "the program ended with a failure"
took "$t"

step "at 1.5 times the pixels (144 dpi): 540 x 345"
t=$(xs_now)
KVD2730_PORTS="$scratch/device" XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" \
  QT_SCALE_FACTOR=1.5 xs_spawn "$program" >/dev/null 2>&1
xs_wait 20000 '(($(xs_window_count "RW-T356 GPS Log") == 1))' || fail "no start dialog"
size=$(xwininfo -id "$(xs_windows "RW-T356 GPS Log")" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[[ $size == 540x345 ]] || fail "the start dialog is $size"
took "$t"
