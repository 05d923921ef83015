#!/usr/bin/env bash
# The installer's round trip under Wine, as a user without administrator rights meets it:
# a silent install, the program started from its Start menu entry, an upgrade refused while
# it runs, upgrades in place that keep the settings and follow /AUTOSTART, and the silent
# uninstall that the list of installed apps offers, after which only the user's settings
# remain. With KVD2730_SCREENSHOTS naming a folder, the installer's first page is pictured
# there in English and Japanese first.
#   installer_under_wine.sh SETUP_EXE KVD2730_EXE KVD2730_CLI_EXE
# SETUP_EXE is scripts/package-windows' kvd2730-setup-VERSION.exe, the other two the files it
# must install. Expects WINEPREFIX to name a prefix that wineboot has made (scripts/test-windows
# makes one); what an earlier, failed run left of an install there is removed first, and the
# settings written here are removed at the end, so that the prefix's other tests never find
# them. The prefix's server is ended at the end.
set -euo pipefail
for given in "${1:?the installer}" "${2:?kvd2730.exe}" "${3:?kvd2730-cli.exe}"; do
  [[ -f $given ]] || { echo "installer_under_wine.sh: no such file: $given" >&2; exit 1; }
done
setup=$(realpath "$1")
program=$(realpath "$2")
cli=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/x-session.sh"
source "$here/../../scripts/lib/wine-session.sh"
xs_need_tools
: "${WINEPREFIX:?WINEPREFIX must name a prepared Wine prefix}"
export WINEDEBUG=-all KVD2730_OFFLINE=1
unset LANG LANGUAGE LC_MESSAGES

version=$(basename "$setup" .exe)
version=${version#kvd2730-setup-}
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KVD2730'

# The user's folders in the prefix (Wine names the profile after the Unix user).
profile=
for folder in "$WINEPREFIX"/drive_c/users/*; do
  [[ ${folder##*/} == Public || ! -d $folder/AppData ]] || profile=$folder
done
[[ -n $profile ]] || { echo "no user profile in $WINEPREFIX/drive_c/users" >&2; exit 1; }
install_dir=$profile/AppData/Local/Programs/KVD2730
settings_dir=$profile/AppData/Roaming/KVD2730
shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/KVD-2730.lnk"

scratch=$(mktemp -d)
# The prefix as a first install finds it: no program, entry, values or settings of ours.
remove_install() {
  rm -rf "$install_dir" "$settings_dir" "$shortcut"
}
cleanup() {
  wineserver -k 2>/dev/null || true
  xs_cleanup
  remove_install
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "FAIL: $*" >&2
  echo "--- installed: $(find "$install_dir" -printf '%P ' 2>/dev/null)" >&2
  tail -n 5 "$scratch"/*.err >&2 2>/dev/null || true
  exit 1
}
step() { printf '%-60s' "$1"; }
took() { echo "ok ($(($(xs_now) - $1)) ms)"; }

# A Windows path of drive C as the Unix path of the prefix.
unix_path() {
  local path=${1//\\//} drive
  drive=${path:0:1}
  printf '%s/dosdevices/%s:%s' "$WINEPREFIX" "${drive,,}" "${path:2}"
}

# Runs the installer or the uninstaller: LC_ALL PROGRAM ARGS...; sets status.
status=
run_windows() {
  local lang=$1
  shift
  status=0
  env LC_ALL="$lang" wine "$@" </dev/null >"$scratch/setup.out" 2>"$scratch/setup.err" ||
    status=$?
}

# The user's keys of both the Run value and the Uninstall key, read at once (each Wine process
# costs a fraction of a second); registry_values reads what this read last.
read_registry() {
  wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion' /s </dev/null 2>/dev/null |
    tr -d '\r' >"$scratch/registry.txt" || fail "reg query failed"
}
# The values of a registry key, one "NAME<TAB>VALUE" a line; fails when the key is missing.
registry_values() {
  # Through the environment: awk would read the key's backslashes as escapes.
  KEY=${1/#HKCU\\/HKEY_CURRENT_USER\\} awk -F'    ' '
    /^HKEY_/ { inside = ($0 == ENVIRON["KEY"]); if (inside) found = 1; next }
    inside && NF >= 4 && $3 ~ /^REG_/ { print $2 "\t" $4 }
    END { exit !found }' "$scratch/registry.txt"
}
registry_value() {  # KEY NAME: fails when the key or the value is missing
  local values
  values=$(registry_values "$1") || return 1
  printf '%s\n' "$values" | awk -F'\t' -v name="$2" '$1 == name { print $2; found = 1 }
    END { exit !found }'
}

# The Run value: absent, or starting the installed program.
run_value_is() {  # absent | present
  local value
  if [[ $1 == absent ]]; then
    if value=$(registry_value "$run_key" KVD2730); then
      fail "the Run value is there: $value"
    fi
    return 0
  fi
  value=$(registry_value "$run_key" KVD2730) || fail "no Run value KVD2730"
  [[ $value == \"*'\kvd2730.exe"' ]] || fail "the Run value is: $value"
  [[ $(unix_path "${value//\"/}") -ef $install_dir/kvd2730.exe ]] ||
    fail "the Run value names another program: $value"
}

# The installed files, each as built; the Start menu entry; the entry among installed apps.
quiet_uninstall=
check_installed() {
  local file
  for file in kvd2730.exe:"$program" kvd2730-cli.exe:"$cli"; do
    cmp -s "$install_dir/${file%%:*}" "${file#*:}" || fail "${file%%:*} is not the one built"
  done
  [[ -s $install_dir/README.txt && -s $install_dir/uninstall.exe ]] ||
    fail "README.txt or uninstall.exe is missing"
  [[ -s $shortcut ]] || fail "no Start menu entry"
  local values name
  values=$(registry_values "$uninstall_key") || fail "no Uninstall key"
  key_value() { printf '%s\n' "$values" | awk -F'\t' -v name="$1" '$1 == name { print $2 }'; }
  for name in DisplayName DisplayVersion DisplayIcon UninstallString QuietUninstallString \
    InstallLocation NoModify NoRepair EstimatedSize; do
    [[ -n $(key_value $name) ]] ||
      fail "the Uninstall key has no $name: $(echo "$values" | tr '\n' '|')"
  done
  [[ $(key_value DisplayName) == KVD-2730 && $(key_value DisplayVersion) == "$version" ]] ||
    fail "the Uninstall key says $(key_value DisplayName) $(key_value DisplayVersion)"
  [[ $(key_value NoModify) == 0x1 && $(key_value NoRepair) == 0x1 ]] ||
    fail "NoModify or NoRepair is not 1"
  [[ $(unix_path "$(key_value InstallLocation)") -ef $install_dir ]] ||
    fail "InstallLocation is $(key_value InstallLocation)"
  local location
  location=$(key_value InstallLocation)
  [[ $(key_value UninstallString) == "\"$location\\uninstall.exe\"" &&
    $(key_value QuietUninstallString) == "\"$location\\uninstall.exe\" /S" ]] ||
    fail "the uninstall commands: $(key_value UninstallString), $(key_value QuietUninstallString)"
  # In KiB, as the list shows it: the folder's size, give or take a block per file.
  local size kib
  size=$(($(key_value EstimatedSize)))
  kib=$(du -s --apparent-size -k "$install_dir" | cut -f1)
  ((size > 0 && size >= kib - 8 && size <= kib + 8)) ||
    fail "EstimatedSize is $size KiB, the folder $kib KiB"
  quiet_uninstall=$(key_value QuietUninstallString)
}

# Whether the Start menu entry's comment is in a language: the link keeps it in UTF-16.
shortcut_says() {
  local needle
  needle=$(printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -d ' \n')
  od -An -tx1 -v "$shortcut" | tr -d ' \n' | grep -q "$needle"
}

# The user's settings, as the program keeps them; they must come through unchanged.
settings=$'[KVD2730]\r\nGPS=C:\\Trips\r\nFormats=kml,gpx\r\n'
settings_kept() {
  [[ -f $settings_dir/KVD2730.ini ]] || fail "the settings file is gone"
  cmp -s "$settings_dir/KVD2730.ini" <(printf '%s' "$settings") || fail "the settings changed"
}

# --- the run -------------------------------------------------------------------------------

started=$(xs_now)
# A server started on another display (or none) would make no windows for this one.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
remove_install
xs_start_server 1024x768
ws_registry '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:00000060

[-HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\KVD2730]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run]
"KVD2730"=-' || fail "the prefix was not prepared"
echo "X server and prefix: $(($(xs_now) - started)) ms"

# The first page, as a user who double-clicks the installer sees it (in the fonts the
# desktop program's pictures use).
if [[ -n ${KVD2730_SCREENSHOTS:-} ]]; then
  mkdir -p "$KVD2730_SCREENSHOTS"
  WS_SERVER_LOG=$scratch/wineserver.log ws_prepare_prefix || fail "the prefix was not prepared"
  for lang in C.UTF-8:en ja_JP.UTF-8:ja; do
    step "the installer's first page (${lang#*:})"
    t=$(xs_now)
    xs_spawn env LC_ALL="${lang%:*}" wine "$setup" >/dev/null 2>&1
    window=
    # shellcheck disable=SC2016  # expanded by xs_wait, each time
    xs_wait 30000 'window=$(xdotool search --onlyvisible --name "^KVD-2730 " | tail -n 1) &&
      [[ -n $window ]]' || fail "no installer window"
    sleep 0.5  # drawn
    import -window "$window" "$KVD2730_SCREENSHOTS/win-${lang#*:}-setup.png" ||
      fail "no picture of the installer"
    kill "$XS_PID"
    wait "$XS_PID" 2>/dev/null || true
    took "$t"
  done
fi

step "a wrong /AUTOSTART: exit status 2, nothing installed"
t=$(xs_now)
run_windows C.UTF-8 "$setup" /S /AUTOSTART=yes
((status == 2)) || fail "the installer ended with status $status"
[[ ! -e $install_dir && ! -e $shortcut ]] || fail "something was installed"
took "$t"

step "install silently: files, Start menu entry, Uninstall key"
t=$(xs_now)
run_windows C.UTF-8 "$setup" /S
((status == 0)) || fail "the installer ended with status $status"
install_ms=$(($(xs_now) - t))
read_registry
check_installed
run_value_is absent  # not chosen
shortcut_says "KML files" || fail "the Start menu entry's comment is not in English"
took "$t"

# Whether the program started here runs: a process of this prefix's kvd2730.exe with this
# run's layout file (start.exe ends before the program a shortcut starts, and other runs may
# have their own kvd2730.exe).
WS_LAYOUT=$scratch/program.txt
program_runs() {
  local pid
  for pid in $(pgrep -f 'kvd2730\.exe'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null |
      grep -qxF "KVD2730_TEST_LAYOUT=$(ws_windows_path "$WS_LAYOUT")" && return 0
  done
  return 1
}

step "the program starts from the Start menu entry"
t=$(xs_now)
mkdir -p "$settings_dir"
printf '%s' "$settings" >"$settings_dir/KVD2730.ini"
xs_spawn env KVD2730_TEST_LAYOUT="$(ws_windows_path "$WS_LAYOUT")" LC_ALL=C.UTF-8 \
  wine start /unix "$shortcut" >"$scratch/program.out" 2>"$scratch/program.err"
xs_wait 30000 'ws_has_window start && ws_control_field start end x' ||
  fail "no start dialog from the Start menu entry"
program_runs || fail "no kvd2730.exe process of this run"
took "$t"

step "an upgrade while it runs: status 2, nothing changed"
t=$(xs_now)
run_windows C.UTF-8 "$setup" /S /AUTOSTART=1
((status == 2)) || fail "the installer ended with status $status"
read_registry
run_value_is absent
program_runs || fail "the program ended"
took "$t"

step "the program ends with its End button"
t=$(xs_now)
ws_click_control start end || fail "no End button"
xs_wait 15000 '! program_runs' || fail "the program did not end"
took "$t"

step "upgrade in place, /AUTOSTART=1: Run value, settings kept"
t=$(xs_now)
run_windows C.UTF-8 "$setup" /S /AUTOSTART=1
((status == 0)) || fail "the installer ended with status $status"
upgrade_ms=$(($(xs_now) - t))
read_registry
check_installed
run_value_is present
settings_kept
took "$t"

step "upgrade in Japanese, no option: the Run value stays"
t=$(xs_now)
run_windows ja_JP.UTF-8 "$setup" /S
((status == 0)) || fail "the installer ended with status $status"
read_registry
check_installed
run_value_is present
settings_kept
shortcut_says "KML ファイル" || fail "the Start menu entry's comment is not in Japanese"
took "$t"

step "uninstall silently, as the Uninstall key says"
t=$(xs_now)
uninstaller=${quiet_uninstall#\"}
uninstaller=${uninstaller%%\"*}
[[ ${quiet_uninstall##*\" } == /S ]] || fail "QuietUninstallString is $quiet_uninstall"
run_windows C.UTF-8 "$uninstaller" /S
((status == 0)) || fail "the uninstaller ended with status $status"
# The uninstaller runs on from a copy of itself and removes the folder last.
xs_wait 30000 "[[ ! -e '$install_dir' ]]" ||
  fail "the program's folder stayed: $(find "$install_dir" -printf '%P ')"
[[ ! -e $shortcut ]] || fail "the Start menu entry stayed"
read_registry
run_value_is absent
if registry_values "$uninstall_key" >/dev/null; then fail "the Uninstall key stayed"; fi
took "$t"

step "only the settings remain"
settings_kept
# Everything of ours in the profile, but for the system's temporary files and the user's
# documents (the saved logs are theirs).
left=$(cd "$profile" && find . \( -path ./Temp -o -path ./AppData/Local/Temp -o -path ./Documents \) \
  -prune -o -iname '*kvd*2730*' -print | sort | tr '\n' ' ')
[[ $left == "./AppData/Roaming/KVD2730 ./AppData/Roaming/KVD2730/KVD2730.ini " ]] ||
  fail "left behind: $left"
echo ok

echo "the installer under Wine: all passed in $(($(xs_now) - started)) ms" \
  "(install $install_ms ms, upgrade $upgrade_ms ms)"
