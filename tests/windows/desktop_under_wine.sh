#!/usr/bin/env bash
# The real kvd2730.exe under Wine from start to end, on a private X server with trayer as the
# tray host and the virtual device on COM5, as tests/qt/desktop_session_test.sh runs the
# Linux program: wait for the GPS button, open the transfer window, get two logs (byte for byte
# what the Linux CLI writes), delete one, unplug and plug the device, try a second copy, cancel
# a get, end from the tray menu during a get and with the window open; the keyboard after the
# transfer window closed, a maximised window kept, the tray icon's left click. In English and Japanese,
# each at 96 and 144 dpi. Then, once per language, the update mode's questions before an
# upload, pictured in KVD2730_SCREENSHOTS when that names a folder.
#   desktop_under_wine.sh KVD2730_EXE KVD2730_SIM KVD2730_CLI
# Expects WINEPREFIX to name a prefix that wineboot has made (scripts/test-windows makes one);
# the prefix is prepared for driving windows here and its server ended at the end.
# KVD_E2E_FAILURE_DIR names where a failure leaves the screen, the layout files and the
# program's output (default /tmp/kvd2730-wine-failure).
# shellcheck disable=SC2016  # the conditions of waits are expanded by xs_wait, each time
set -euo pipefail
for given in "${1:?the program}" "${2:?the virtual device}" "${3:?the Linux CLI}"; do
  [[ -f $given ]] || { echo "desktop_under_wine.sh: no such file: $given" >&2; exit 1; }
done
exe=$(realpath "$1")
sim=$(realpath "$2")
linux_cli=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/x-session.sh"
source "$here/../../scripts/lib/wine-session.sh"
xs_need_tools
: "${WINEPREFIX:?WINEPREFIX must name a prepared Wine prefix}"
export WINEDEBUG=-all KVD2730_OFFLINE=1 TZ=Asia/Tokyo
unset LANG LANGUAGE LC_MESSAGES

com="$WINEPREFIX/dosdevices/com5"
scratch=$(mktemp -d)
failure_dir=${KVD_E2E_FAILURE_DIR:-/tmp/kvd2730-wine-failure}
cleanup() {
  wineserver -k 2>/dev/null || true
  xs_cleanup
  rm -f "$com"
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

run=  # the scenario's folder: work (the current folder, with KVD2730.ini), saves, layouts
fail() {
  echo "FAIL: $*" >&2
  # Every helper that silences a command writes to it.
  [[ -c /dev/null ]] || echo "note: /dev/null is not a device now: $(ls -ld /dev/null)" >&2
  rm -rf "$failure_dir"
  mkdir -p "$failure_dir"
  if [[ -n ${DISPLAY:-} ]] && import -window root "$failure_dir/screen.png" 2>/dev/null; then
    echo "screen at the failure: $failure_dir/screen.png" >&2
  fi
  if [[ -n $run ]]; then
    cp "$run"/*.txt "$run"/*.out "$run"/*.err "$failure_dir/" 2>/dev/null || true
    echo "--- layout ($WS_LAYOUT)" >&2
    cat "$WS_LAYOUT" >&2 2>/dev/null || true
    echo "--- saves: $(find "$run/saves" -mindepth 1 -printf '%P ' 2>/dev/null)" >&2
    echo "--- program output (last lines)" >&2
    tail -n 20 "$run/program.err" "$run/program.out" >&2 2>/dev/null || true
    echo "layout files and output kept in $failure_dir" >&2
  fi
  exit 1
}
step() { printf '%-60s' "$1"; }
took() { echo "ok ($(($(xs_now) - $1)) ms)"; }

# --- the device ----------------------------------------------------------------------------------

device_pid=
plug_in() {  # the virtual device on COM5; its other options are given
  rm -f "$com"
  xs_spawn "$sim" --link "$com" --trips 3 --fixes 300 "$@" >/dev/null 2>&1
  device_pid=$XS_PID
  xs_wait 5000 '[[ -L $com ]]' || fail "the virtual device did not start"
}
unplug() {
  kill "$device_pid" 2>/dev/null || true
  wait "$device_pid" 2>/dev/null || true
  rm -f "$com"
}

# What the Linux CLI writes for slots 0..2 of the same device, in each language.
reference_kml() {  # LC_ALL FOLDER
  local pty pid
  xs_spawn "$sim" --trips 3 --fixes 300 >"$scratch/reference-sim.out" 2>&1
  pid=$XS_PID
  xs_wait 5000 '(($(wc -l <"$scratch/reference-sim.out") > 0))' ||
    fail "the reference device did not start"
  pty=$(head -n 1 "$scratch/reference-sim.out")
  env LC_ALL="$1" "$linux_cli" --port "$pty" --offline get 0 1 2 --keep-raw -o "$2" >/dev/null \
    2>"$scratch/reference-cli.err" ||
    fail "the Linux CLI did not get the reference logs"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

# A log's trip as the Linux CLI reads it from the raw log: "start|duration|distance".
trip_of() {  # FOLDER NAME
  "$linux_cli" info "$1/$2" | awk 'NR == 2 { print $2 " " $3 "|" $6 "|" $7 " " $8 }'
}

# The track's colours in the outline pane: its line, the start and the end.
outline_colours=(1E50C8 00A000 D20000)
# How many pixels of each of those the pane shows, "line start end".
outline_pixels() {
  local area
  area="$(ws_control_field transfer outline w)x$(ws_control_field transfer outline h)+"
  area+="$(ws_control_field transfer outline x)+$(ws_control_field transfer outline y)"
  xs_colour_counts root "$area" "${outline_colours[@]}"
}

# --- the program ---------------------------------------------------------------------------------

# Starts a copy with its own layout file (WS_LAYOUT names the first copy's); sets XS_PID.
start_copy() {  # NAME [ARGS...]: run/NAME.txt is its layout, run/NAME.out and .err its output
  local name=$1
  shift
  rm -f "$run/$name.txt"  # an earlier copy's windows are not this one's
  # env, not assignments before a function: bash itself would try the locale Wine is given.
  xs_spawn env KVD2730_PORTS=COM5 KVD2730_TEST_LAYOUT="$(ws_windows_path "$run/$name.txt")" \
    LC_ALL="$lang" wine "$exe" "$@" >"$run/$name.out" 2>"$run/$name.err"
}
program_pid=
ended_status=
ended() {  # PID: waits for its end; sets ended_status
  xs_wait 15000 "! kill -0 $1" || fail "the program did not end"
  ended_status=0
  wait "$1" || ended_status=$?
}

# The catalogue's texts the checks look for, in the scenario's language.
say() {
  local -A en=([connecting]=connecting [gps]="GPS log data" [end]=End
    [got]="Getting data normally ends" [deleted]="Deleting data normally end"
    [running]="KVD-2730 is already running." [update]=Update)
  # Japanese buttons show their access keys after the text.
  local -A ja=([connecting]=接続待機中 [gps]="GPSログデータ(G)" [end]="終了(E)"
    [got]=データを取得しました [deleted]=削除しました [running]="KVD-2730 は既に起動しています。" [update]="更新(U)")
  if [[ $lang == ja* ]]; then echo "${ja[$1]}"; else echo "${en[$1]}"; fi
}

# Every text of the newest box, one a line.
box_texts() {
  ws_layout | awk -F'\t' '$1 == "window" && $3 == "box" && $8 == 1 { box = $2 }
    $1 == "control" { text[$2] = text[$2] $11 "\n" } END { printf "%s", text[box] }'
}
# Waits for a box that says $1 (any text when empty) and not $2, and presses its OK.
box_ok() {
  local said=${1:-} unsaid=${2:-}
  xs_wait 20000 'ws_has_window box && ws_control_field box ok x' || fail "no box with OK"
  if [[ -n $said ]]; then
    xs_wait 2000 'box_texts | grep -qF -- "$said"' ||
      fail "the box does not say '$said': $(box_texts | tr '\n' '|')"
  fi
  if [[ -n $unsaid ]] && box_texts | grep -qF -- "$unsaid"; then
    fail "the box says '$unsaid': $(box_texts | tr '\n' '|')"
  fi
  ws_click_control box ok || fail "no OK in the box"
  # A program that ends after the box leaves the box in its last layout.
  xs_wait 5000 '! ws_has_window box || ! kill -0 "$program_pid"' || fail "the box stayed after OK"
}

# The start dialog's GPS button, its text and the dialog's state agree.
gps_enabled() {
  ws_control_is start mode enabled 1 && ws_control_is start mode text "$(say gps)" &&
    [[ $(ws_start_state) == Ready ]]
}
# In the update mode the same button says "Update".
update_enabled() {
  ws_control_is start mode enabled 1 && ws_control_is start mode text "$(say update)" &&
    [[ $(ws_start_state) == Ready ]]
}
gps_waiting() {
  ws_control_is start mode enabled 0 && ws_control_is start mode text "$(say connecting)" &&
    [[ $(ws_start_state) == @(Searching|Identifying) ]]
}

open_transfer_window() {  # then the list is fetched: waits for its 3 logs
  ws_click_control start mode || fail "no GPS button"
  xs_wait 15000 'ws_has_window transfer' || fail "no transfer window"
  xs_wait 15000 '(($(ws_log_count) == 3)) && ! ws_has_window progress' ||
    fail "the list was not fetched after the window showed: $(ws_rows | tr '\n' '|')"
}

# Ticks exactly the rows given, each by a click on its box.
tick_only() {
  local row index checked want
  while read -r index checked _ _; do
    want=0
    for row in "$@"; do
      if [[ $row == "$index" ]]; then want=1; fi
    done
    if [[ $checked != "$want" ]]; then ws_click_row_box "$index" || fail "no row $index"; fi
    xs_wait 3000 "ws_row_field $index checked | grep -qx $want" ||
      fail "row $index did not become $want: $(ws_rows | tr '\n' '|')"
  done < <(ws_rows)
}

# The files of the save folder other than its record, one "NAME SHA256" a line.
saved_files() {
  (cd "$run/saves" && find . -type f ! -name .kvd2730-saved ! -name .kvd2730-saved.lock \
    -printf '%P\n' | sort | while read -r name; do
      echo "$name $(sha256sum <"$name" | cut -c1-16)"
    done)
}

# The tray icon's menu, and a click on its last item: End.
exit_from_tray() {
  local icon
  xs_wait 10000 ws_tray_icon || fail "no icon in the tray host"
  icon=$(ws_tray_icon)
  # shellcheck disable=SC2086  # "X Y"
  ws_click_at $icon 3
  xs_wait 5000 'ws_has_window menu' || fail "no tray menu"
  local x y w h
  x=$(ws_window_field menu x) y=$(ws_window_field menu y) w=$(ws_window_field menu w)
  h=$(ws_window_field menu h)
  # Exit is the last item, under About and a line.
  ws_click_at $((x + w / 2)) $((y + h - 12 * ${dpi:-96} / 96))
}

# Where the keyboard is, as the layout file says: ROLE NAME ("start window": the dialog itself).
focus_is() { ws_layout | grep -qxF "focus"$'\t'"$1"$'\t'"$2"; }
focus_now() { ws_layout | awk -F'\t' '$1 == "focus" { print $2 " " $3 }'; }

# A double click on a window's caption: maximises it, or restores it.
# A point of a window's caption, clear of its icon and buttons: "X Y".
caption_point() {  # ROLE
  local x y w
  x=$(ws_window_field "$1" x) y=$(ws_window_field "$1" y) w=$(ws_window_field "$1" w)
  echo $((x + w / 2)) $((y + 8 * ${dpi:-96} / 96))
}
caption_click() {  # ROLE
  # shellcheck disable=SC2046
  xdotool mousemove $(caption_point "$1") click 1 mousemove "${WS_REST[@]}"
}
caption_double_click() {  # ROLE
  # shellcheck disable=SC2046
  xdotool mousemove $(caption_point "$1") click --repeat 2 --delay 80 1 mousemove "${WS_REST[@]}"
}

# A left click on the tray icon.
click_tray_icon() {
  local icon
  xs_wait 10000 ws_tray_icon || fail "no icon in the tray host"
  icon=$(ws_tray_icon)
  # shellcheck disable=SC2086  # "X Y"
  ws_click_at $icon 1
}

# --- one scenario --------------------------------------------------------------------------------

# The start dialog's buttons: "MODE_W MODE_H END_W END_H DX DY", DX DY from one to the other.
start_shape() {
  local field
  local -A at=()
  for field in x y w h; do
    at[mode$field]=$(ws_control_field start mode $field) || return 1
    at[end$field]=$(ws_control_field start end $field) || return 1
  done
  echo "${at[modew]} ${at[modeh]} ${at[endw]} ${at[endh]} $((at[endx] - at[modex]))" \
    "$((at[endy] - at[modey]))"
}
# Its shape at 96 dpi, by language, to compare the 144 dpi run with.
declare -A start_shape_96=()

scenario() {  # LC_ALL DPI
  lang=$1
  local dpi=$2 t began started_ms
  local short=${lang%%[._]*}  # C or ja
  run=$scratch/$short-$dpi
  mkdir -p "$run/work" "$run/saves"
  WS_LAYOUT=$run/program.txt
  printf '[KVD2730]\r\nGPS=%s\r\n' "$(ws_windows_path "$run/saves")" >"$run/work/KVD2730.ini"
  # The settings are read from the current folder while the user's own file does not exist;
  # one a scenario before left in the prefix would stand in their place.
  rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/KVD2730
  ws_set_dpi "$dpi" || fail "the DPI was not set"
  local reference=$scratch/reference-$short
  began=$(xs_now)
  echo "== $lang at $dpi dpi"
  cd "$run/work"

  step "start: start dialog, connecting"
  t=$(xs_now)
  start_copy program
  program_pid=$XS_PID
  xs_wait 30000 'ws_has_window start' || fail "no start dialog"
  xs_wait 5000 gps_waiting ||
    fail "the GPS button is not waiting: '$(ws_control_field start mode text)'"
  ws_control_is start end text "$(say end)" ||
    fail "the End button says '$(ws_control_field start end text)'"
  started_ms=$(($(xs_now) - t))
  # While the button waits the dialog holds the keyboard, not End: Space would end it.
  if ! xs_wait 10000 'focus_is start window'; then
    # A loaded X server without a window manager has left a new window inactive, nothing in
    # it focused; a click on its caption activates it, as a user's would. What is checked is
    # where the focus then goes: to the dialog, not to End.
    [[ $(focus_now) == "none none" ]] && caption_click start
    xs_wait 5000 'focus_is start window' || fail "the focus is on '$(focus_now)' while waiting"
  fi
  took "$t"

  step "the start dialog's controls, by the dpi"
  # Sizes of its two buttons and the distance between them: at 144 dpi 1.5 times those at
  # 96 dpi (the window's frame is Wine's and does not scale alike).
  local shape
  shape="$(start_shape)" || fail "the start dialog's buttons are not in the layout"
  if ((dpi == 96)); then
    start_shape_96[$short]=$shape
  elif [[ -n ${start_shape_96[$short]:-} ]]; then
    local -a now before
    local k
    read -r -a now <<<"$shape"
    read -r -a before <<<"${start_shape_96[$short]}"
    for k in "${!now[@]}"; do
      ((now[k] * 2 >= before[k] * 3 - 4 && now[k] * 2 <= before[k] * 3 + 4)) ||
        fail "at $dpi dpi the buttons measure $shape, at 96 dpi ${start_shape_96[$short]}"
    done
  fi
  echo "$shape; window $(ws_window_field start w)x$(ws_window_field start h)"

  step "device plugged in: GPS button enabled, with the focus"
  t=$(xs_now)
  plug_in
  xs_wait 15000 gps_enabled || fail "the GPS button stayed disabled: $(ws_start_state)"
  xs_wait 3000 'focus_is start mode' || fail "the enabled button has no focus: '$(focus_now)'"
  took "$t"

  step "transfer window with the list"
  t=$(xs_now)
  open_transfer_window
  took "$t"

  local -a names
  mapfile -t names < <(ws_rows | awk '{ print $4 }')

  step "get two logs: as the Linux CLI writes them"
  t=$(xs_now)
  ws_click_row_box 0 || fail "no row 0"
  xs_wait 3000 'ws_row_field 0 checked | grep -qx 1' || fail "a click did not tick row 0"
  ws_click_row_name 1 || fail "no row 1"
  ws_key space
  xs_wait 3000 'ws_row_field 1 checked | grep -qx 1' ||
    fail "selecting row 1 and pressing Space did not tick it: $(ws_rows | tr '\n' '|')"
  ws_click_control transfer get || fail "no Get button"
  box_ok "$(say got)"
  local kml
  [[ $(saved_files | awk '{ print $1 }') == "$(printf '%s.kml\n' "${names[@]:0:2}" | sort)" ]] ||
    fail "expected ${names[0]}.kml and ${names[1]}.kml, found: $(saved_files | tr '\n' ' ')"
  for kml in "${names[0]}.kml" "${names[1]}.kml"; do
    cmp -s "$run/saves/$kml" "$reference/$kml" || fail "$kml differs from the Linux CLI's"
  done
  [[ -s $run/saves/.kvd2730-saved ]] || fail "the save folder keeps no record of its logs"
  took "$t"

  step "the saved logs show their trips, a selected one its track"
  t=$(xs_now)
  local row shown want
  for row in 0 1; do
    want=$(trip_of "$reference" "${names[row]}")
    shown="$(ws_row_field $row start)|$(ws_row_field $row duration)|$(ws_row_field $row distance)"
    [[ $shown == "$want" ]] || fail "row $row shows the trip '$shown', the Linux CLI reads '$want'"
  done
  [[ -z "$(ws_row_field 2 start)$(ws_row_field 2 duration)$(ws_row_field 2 distance)" ]] ||
    fail "row 2, not saved, shows a trip: $(ws_row_field 2 start)"
  ws_click_row_name 2 || fail "no row 2"
  xs_wait 3000 '[[ $(outline_pixels) == "0 0 0" ]]' ||
    fail "a log not saved shows a track: $(outline_pixels)"
  ws_click_row_name 0 || fail "no row 0"
  local line start end
  xs_wait 3000 'read -r line start end <<<"$(outline_pixels)"; ((line > 50 && start > 4 && end > 4))' ||
    fail "the saved log's track is not drawn (line, start, end pixels: $(outline_pixels))"
  echo -n "track $(outline_pixels); "
  took "$t"

  step "a file tidied away: the delete asks first, Cancel keeps it"
  t=$(xs_now)
  mv "$run/saves/${names[1]}.kml" "$run/aside.kml"
  tick_only 1
  ws_click_control transfer delete || fail "no Delete button"
  xs_wait 20000 'ws_has_window box && ws_control_field box cancel x' ||
    fail "no question before deleting a log whose file is gone"
  xs_wait 2000 'box_texts | grep -qF -- "${names[1]}"' ||
    fail "the question does not name ${names[1]}: $(box_texts | tr '\n' '|')"
  ws_click_control box cancel || fail "no Cancel in the question"
  xs_wait 5000 '! ws_has_window box' || fail "the question stayed after Cancel"
  mv "$run/aside.kml" "$run/saves/${names[1]}.kml"  # as it was: saved again
  took "$t"

  step "delete the first log (saved: no question): list again"
  t=$(xs_now)
  tick_only 0
  ws_click_control transfer delete || fail "no Delete button"
  box_ok "$(say deleted)"
  xs_wait 10000 '(($(ws_log_count) == 2)) && ! ws_has_window progress' ||
    fail "the list was not fetched again: $(ws_rows | tr '\n' '|')"
  [[ -z $(ws_row_field 0 name) && $(ws_row_field 1 name) == "${names[1]}" ]] ||
    fail "slot 0 is not the one emptied: $(ws_rows | tr '\n' '|')"
  took "$t"

  step "maximised, Escape, Space: the keyboard and the size kept"
  t=$(xs_now)
  local designed_w list_w
  designed_w=$(ws_window_field transfer w)
  list_w=$(ws_control_field transfer list w)
  caption_double_click transfer
  xs_wait 5000 '(($(ws_control_field transfer list w) > list_w + 200))' ||
    fail "the list did not grow: $list_w, now $(ws_control_field transfer list w)"
  ws_key Escape
  xs_wait 5000 '! ws_has_window transfer' || fail "Escape did not close the window"
  # The dialog has the keyboard again: on itself while the button waits, then on the button.
  xs_wait 15000 'gps_enabled && focus_is start mode' ||
    fail "the keyboard did not come back to the start dialog: '$(focus_now)'"
  ws_key space
  xs_wait 15000 'ws_has_window transfer' || fail "Space on the GPS button opened no window"
  xs_wait 15000 '(($(ws_log_count) == 2)) && ! ws_has_window progress' ||
    fail "the list was not fetched: $(ws_rows | tr '\n' '|')"
  (($(ws_window_field transfer w) > designed_w + 200)) ||
    fail "the window did not open maximised again: $(ws_window_field transfer w) wide"
  caption_double_click transfer
  xs_wait 5000 '(($(ws_window_field transfer w) == designed_w))' ||
    fail "the window was not restored: $(ws_window_field transfer w), before $designed_w"
  took "$t"

  step "device unplugged: window closed, connecting"
  t=$(xs_now)
  unplug
  xs_wait 15000 '! ws_has_window transfer && gps_waiting' ||
    fail "the lost device went unnoticed"
  took "$t"

  step "plugged in again: GPS button enabled"
  t=$(xs_now)
  plug_in --baud 115200 --fixes 4000  # gets that last: one cancelled, one ended from the tray
  xs_wait 15000 gps_enabled || fail "the device was not found again"
  took "$t"

  step "a second copy says ERROR and ends"
  t=$(xs_now)
  start_copy second
  local second_pid=$XS_PID
  WS_LAYOUT=$run/second.txt xs_wait 30000 \
    'ws_has_window box && [[ $(ws_window_field box title) == ERROR ]] && ws_control_field box ok x' ||
    fail "no ERROR box from the second copy"
  WS_LAYOUT=$run/second.txt box_texts | grep -qF "$(say running)" ||
    fail "the ERROR box says: $(WS_LAYOUT=$run/second.txt box_texts | tr '\n' '|')"
  # Its icon: a picture without text beside the text.
  WS_LAYOUT=$run/second.txt ws_layout | awk -F'\t' '$1 == "window" && $3 == "box" { box = $2 }
    $1 == "control" && $2 == box && $3 == "text" && $8 == 1 && $11 == "" { icon = 1 }
    END { exit !icon }' || fail "the ERROR box shows no icon"

  WS_LAYOUT=$run/second.txt ws_click_control box ok || fail "no OK in the ERROR box"
  ended "$second_pid"
  ((ended_status == 0)) || fail "the second copy ended with status $ended_status"
  kill -0 "$program_pid" 2>/dev/null || fail "the first copy ended too"
  { ws_has_window start && gps_enabled; } || fail "the first copy's start dialog changed"
  # The first copy's icon, clicked, brings its start dialog to the front with its focus.
  click_tray_icon
  xs_wait 5000 'focus_is start mode' || fail "the tray click raised nothing: '$(focus_now)'"
  took "$t"

  step "cancel during a get: the saved file untouched"
  t=$(xs_now)
  local before
  before=$(saved_files)
  open_transfer_window
  tick_only 1  # the first get's second log: a cancelled get must leave its file as it was
  ws_click_control transfer get || fail "no Get button"
  xs_wait 15000 'ws_has_window progress && ws_control_is progress cancel enabled 1' ||
    fail "no progress dialog with Cancel"
  ws_click_control progress cancel || fail "no Cancel in the progress dialog"
  box_ok "" "$(say got)"
  [[ $(saved_files) == "$before" ]] ||
    fail "the cancelled get changed the folder: $(saved_files | tr '\n' ' ')"
  took "$t"

  step "End from the tray menu during a get"
  t=$(xs_now)
  tick_only 2
  ws_click_control transfer get || fail "no Get button"
  xs_wait 15000 'ws_has_window progress' || fail "no progress dialog"
  exit_from_tray
  # The get's result may still be said before the end.
  xs_wait 15000 '! kill -0 $program_pid || ws_control_field box ok x' || fail "the program stayed"
  if kill -0 "$program_pid" 2>/dev/null; then
    box_ok "" "$(say got)"
  fi
  ended "$program_pid"
  ((ended_status == 0)) || fail "the program ended with status $ended_status"
  [[ $(saved_files) == "$before" ]] ||
    fail "files left half-written: $(saved_files | tr '\n' ' ')"
  took "$t"

  step "End from the tray menu with the window open, then Close"
  t=$(xs_now)
  start_copy program
  program_pid=$XS_PID
  xs_wait 30000 'ws_has_window start && gps_enabled' || fail "no start dialog ready"
  open_transfer_window
  exit_from_tray  # the program ends once the transfer window has closed
  xs_wait 5000 '! ws_has_window menu' || fail "the tray menu stayed"
  ws_click_control transfer close || fail "no Close button"
  ended "$program_pid"
  ((ended_status == 0)) || fail "the program ended with status $ended_status"
  took "$t"
  unplug
  echo "   ($lang, $dpi dpi: $(($(xs_now) - began)) ms; the start dialog after $started_ms ms)"
}

# --- the update mode's questions ----------------------------------------------------------------

# The box's area of the screen, kept as a picture for people to look at.
picture_box() {  # NAME
  [[ -n ${KVD2730_SCREENSHOTS:-} ]] || return 0
  mkdir -p "$KVD2730_SCREENSHOTS"
  local x y w h
  x=$(ws_window_field box x) y=$(ws_window_field box y)
  w=$(ws_window_field box w) h=$(ws_window_field box h)
  sleep 0.3  # drawn
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$KVD2730_SCREENSHOTS/$1.png" ||
    fail "no picture of the box"
}

# An upload replaces the device's data: the box says with what, how large and how long, and
# asks once more for a file that does not end in .FPT. Cancel sends nothing.
update_scenario() {  # LC_ALL
  lang=$1
  local short=${lang%%[._]*} t
  run=$scratch/$short-update
  mkdir -p "$run/work" "$run/store"
  WS_LAYOUT=$run/program.txt
  head -c 5000 /dev/urandom >"$run/work/points.FPT"
  head -c 5000 /dev/urandom >"$run/work/notes.txt"
  ws_set_dpi 96 || fail "the DPI was not set"
  echo "== $lang, update mode"
  cd "$run/work"
  plug_in --store "$run/store"

  step "the update window finds points.FPT"
  t=$(xs_now)
  start_copy program --update
  program_pid=$XS_PID
  xs_wait 30000 'ws_has_window start && update_enabled' || fail "no start dialog ready"
  ws_click_control start mode || fail "no mode button"
  xs_wait 15000 'ws_has_window transfer && ! ws_has_window progress' ||
    fail "no transfer window in the update mode"
  xs_wait 5000 '[[ $(ws_control_field transfer path text) == *points.FPT ]]' ||
    fail "the path is '$(ws_control_field transfer path text)'"
  took "$t"

  step "the question names the file, its size and time; Cancel"
  t=$(xs_now)
  ws_click_control transfer get || fail "no Update button"
  xs_wait 20000 'ws_has_window box && ws_control_field box cancel x' || fail "no question"
  local said
  said=$(box_texts | tr '\n' ' ')
  [[ $said == *points.FPT* && $said == *5000* ]] || fail "the question says: $said"
  picture_box "win-$short-upload-question"
  ws_click_control box cancel || fail "no Cancel in the question"
  xs_wait 5000 '! ws_has_window box' || fail "the question stayed after Cancel"
  took "$t"

  step "a file that is not .FPT: asked twice; Cancel"
  t=$(xs_now)
  ws_click_control transfer path || fail "no path edit"
  ws_key ctrl+a
  xdotool type --delay 5 "$(ws_windows_path "$run/work/notes.txt")"
  xs_wait 5000 '[[ $(ws_control_field transfer path text) == *notes.txt ]]' ||
    fail "the path was not typed: '$(ws_control_field transfer path text)'"
  ws_click_control transfer get || fail "no Update button"
  xs_wait 20000 'ws_has_window box && ws_control_field box id101 x' || fail "no first question"
  ws_click_control box id101 || fail "no yes in the first question"
  xs_wait 20000 'ws_has_window box && box_texts | grep -qF .FPT' || fail "no second question"
  said=$(box_texts | tr '\n' ' ')
  [[ $said == *notes.txt* ]] || fail "the second question says: $said"
  picture_box "win-$short-upload-extension"
  ws_click_control box cancel || fail "no Cancel in the second question"
  xs_wait 5000 '! ws_has_window box' || fail "the question stayed after Cancel"
  [[ -z $(ls -A "$run/store") ]] || fail "the device got a file: $(ls "$run/store")"
  took "$t"

  ws_click_control transfer close || fail "no Close button"
  xs_wait 10000 '! ws_has_window transfer' || fail "the window stayed"
  exit_from_tray
  ended "$program_pid"
  unplug
}

# --- the run -------------------------------------------------------------------------------------

started=$(xs_now)
# A screen a 150 % scale usually has: at 144 dpi the GPS-log window is 1350 pixels wide, and
# maximising it must leave room to grow.
xs_start_server 1920x1080
WS_SERVER_LOG=$scratch/wineserver.log ws_prepare_prefix || fail "the prefix was not prepared"
XS_TRAY_LOG=$scratch/trayer.log xs_start_tray || fail "no tray host"
reference_kml C.UTF-8 "$scratch/reference-C"
reference_kml ja_JP.UTF-8 "$scratch/reference-ja"
echo "prefix, X server, tray host and reference files: $(($(xs_now) - started)) ms"

# The 96 dpi run of a language comes first: the 144 dpi run compares its sizes with it.
combos=${KVD_E2E_WINE_RUNS:-"C.UTF-8:96 ja_JP.UTF-8:96 ja_JP.UTF-8:144 C.UTF-8:144"}
for combo in $combos; do
  IFS=: read -r combo_lang combo_dpi <<<"$combo"
  scenario "$combo_lang" "$combo_dpi"
done
for update_lang in ${KVD_E2E_WINE_UPDATE_RUNS:-C.UTF-8 ja_JP.UTF-8}; do
  update_scenario "$update_lang"
done
cd /
echo "the desktop program under Wine: all passed in $(($(xs_now) - started)) ms"
