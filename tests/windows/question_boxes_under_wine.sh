#!/usr/bin/env bash
# The desktop program's upload questions as the Windows program shows them, under Wine on a
# private X server, in English and Japanese: each box appears, Escape answers no (nothing
# would be sent), and a picture of each is kept for people to look at.
#   question_boxes_under_wine.sh QUESTION_BOX_EXE [PICTURE_FOLDER]
# The pictures go to PICTURE_FOLDER, else to KVD2730_SCREENSHOTS, else to
# /tmp/kvd2730-question-boxes. Expects WINEPREFIX to name a prefix that wineboot has made.
set -euo pipefail
[[ -f ${1:?the question box program} ]] || { echo "no such file: $1" >&2; exit 1; }
exe=$(realpath "$1")
pictures=${2:-${KVD2730_SCREENSHOTS:-/tmp/kvd2730-question-boxes}}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/x-session.sh"
source "$here/../../scripts/lib/wine-session.sh"
xs_need_tools
: "${WINEPREFIX:?WINEPREFIX must name a prepared Wine prefix}"
export WINEDEBUG=-all
unset LANG LANGUAGE LC_MESSAGES

scratch=$(mktemp -d)
cleanup() {
  wineserver -k 2>/dev/null || true
  xs_cleanup
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [[ -n ${DISPLAY:-} ]] && import -window root "$pictures/failure-screen.png" 2>/dev/null || true
  exit 1
}

mkdir -p "$pictures"
xs_start_server 1024x768
ws_prepare_prefix || fail "the prefix was not prepared"
ws_set_dpi 96 || fail "the DPI was not set"
# A large text file: the facts in minutes, and the second question for its extension.
head -c 6000000 /dev/zero >"$scratch/notes.txt"
file=$(ws_windows_path "$scratch/notes.txt")

for combo in C.UTF-8:1033:en ja_JP.UTF-8:1041:ja; do
  IFS=: read -r locale language short <<<"$combo"
  for question in 1 2; do
    printf '%-60s' "$short: question $question"
    xs_spawn env LC_ALL="$locale" wine "$exe" "$language" "$question" "$file"
    pid=$XS_PID
    xs_wait 30000 '[[ -n $(xs_windows Message) ]]' || fail "no box titled Message"
    id=$(xs_windows Message | tail -1)
    sleep 0.5  # drawn
    picture="$pictures/win-upload-question-$short-$question.png"
    import -window "$id" "$picture" || fail "no picture of the box"
    # A click on the box's empty left margin, then Escape: the safe answer.
    xs_click "$id" 6 60
    xdotool key Escape
    xs_wait 10000 "! kill -0 $pid" || fail "Escape did not close the box"
    status=0
    wait "$pid" || status=$?
    ((status == 0)) || fail "the box answered $status, not no (0)"
    echo "ok ($picture)"
  done
done
