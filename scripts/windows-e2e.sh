#!/usr/bin/env bash
# The Windows client end to end under wine64, on a virtual X server, driven through its real window with XTest
# input (xdotool), against the Linux-built management server over HTTPS with a throw-away CA.
#   client:    sign in as demo with "remember password", see the box list, connect TB1001 (the tunnel folder
#              holds a stand-in program of ours that logs its command line and waits), a second copy refused,
#              the settings read back from the registry, the window closed, then the client killed while
#              connected: no client and no stand-in may be left running either way.
#   installer: the NSIS installer (scripts/windows-installer.sh) installed silently, the installed client
#              started once, then uninstalled silently: its files gone, the per-user settings kept.
# Screenshots go to out-dir/e2e/shots. Ends with a PASS/FAIL line; exits non-zero on any failed check.
# Installs what it needs on Debian 12 when missing (as root or with sudo).
# Usage: scripts/windows-e2e.sh [out-dir [stage...]]
#   out-dir: holds TarvoClient/ from scripts/windows-build.sh (default build-windows); stages: client installer
#   TARVO_E2E_LINUX_BUILD: the Linux build folder with (or for) the management server (default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${1:-$root/build-windows}" && pwd)
shift || true
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(client installer)
linux_build=${TARVO_E2E_LINUX_BUILD:-$root/build}
app="$out/TarvoClient"
work="$out/e2e"
shots="$work/shots"

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
MINGW_CC=x86_64-w64-mingw32-gcc-posix
KEY='HKCU\Software\TarvoClient'
UNINST_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TarvoClient'
# Generous bounds for a busy 2-core machine; every wait ends as soon as its condition holds.
WAIT_WINDOW=180
WAIT_SERVER=120
WAIT_EXIT=120

. "$root/scripts/install-packages.sh"
install_tools() {
  install_packages windows-e2e wine64 xvfb xdotool imagemagick nsis gcc-mingw-w64-x86-64-posix fonts-noto-cjk
}

failures=()
passes=0
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
    echo "windows-e2e: ok   $what"
  else
    failures+=("$what")
    echo "windows-e2e: FAIL $what" >&2
  fi
}

# Polls COMMAND until it succeeds or SECONDS pass; the bound is generous, the wait ends at the condition.
wait_for() { # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

winpath() { printf 'Z:%s' "$1" | sed 's|/|\\|g'; }

pids=()
xvfb_pid=""
cleanup() {
  # Our own prefix only: ends whatever the run left in it (after a failed check).
  [ -n "${WINEPREFIX:-}" ] && [ -d "${WINEPREFIX:-}" ] && "$WINESERVER" -k 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

# Unix processes of our wine prefix whose command line names PROGRAM (case-insensitive).
prefix_pids() {
  local p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    # The program itself, not a command that merely names it.
    tr '\0' '\n' 2>/dev/null <"$p/cmdline" | head -n1 | grep -qiE "(^|[\\/])$1\$" && echo "${p#/proc/}"
  done
  return 0
}
none_running() { [ -z "$(prefix_pids "$1")" ]; }
running() { [ -n "$(prefix_pids "$1")" ]; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# A window is mapped before it is painted: take the picture again until the screen is no longer all black.
painted() {
  import -display "$DISPLAY" -window root "$shots/$1.png"
  [ "$(convert "$shots/$1.png" -format '%[fx:mean>0.02]' info:)" = 1 ]
}
shot() { wait_for 60 painted "$1" || true; }

start_xvfb() {
  local fifo="$work/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local n
  read -r -t 60 n <"$fifo"
  export DISPLAY=":$n"
}

start_prefix() {
  export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  "$WINE" wineboot --init >"$work/wineboot.log" 2>&1
}

# ---------------------------------------------------------------- the management server

start_server() {
  local server="$linux_build/peers/mgmtserver/tarvo-mgmt-server"
  # The peers are the Linux build's (scripts/test.sh makes it; made here when it is missing).
  [ -x "$server" ] || "$root/scripts/setup.sh" "$linux_build"
  "$root/scripts/demo/make-pki.sh" "$work/pki"
  TARVO_ADMIN_PASSWORD=demo-admin "$server" --listen 127.0.0.1:0 --db "$work/mgmt.db" --seed "$root/scripts/demo/seed.json" \
    --vpn-config "$work/pki/client.ovpn" --vpn-server 127.0.0.1:11940 \
    --tls-cert "$work/pki/mgmt.crt" --tls-key "$work/pki/mgmt.key" >"$work/mgmt.out" 2>"$work/mgmt.log" &
  pids+=($!)
  wait_for "$WAIT_SERVER" grep -q '^listening on' "$work/mgmt.out" || {
    echo "windows-e2e: the management server did not start (see $work/mgmt.log)" >&2
    exit 1
  }
  mgmt_port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/mgmt.out")
}
server_saw() { grep -qE "$1" "$work/mgmt.log"; }

# The box TB1001 (no project password) on 127.0.0.21, reporting to the server; its port 127 needs root.
start_box() {
  local boxsim="$linux_build/peers/boxsim/tarvo-boxsim"
  "$boxsim" --address 127.0.0.21 --sn TB1001 --state "$work/box1.json" --mgmt-server "https://127.0.0.1:$mgmt_port" \
    --mgmt-ca "$work/pki/ca.crt" >/dev/null 2>"$work/box1.log" &
  pids+=($!)
}

# ---------------------------------------------------------------- driving the window

# The client's frame is 1024 x 600 with a 40-pixel title bar; the login page's fields sit in its middle.
# Offsets are from the frame's top-left corner (the window has no decoration of its own).
LOGIN_USER=(512 341)
LOGIN_PASSWORD=(512 383)
LOGIN_REMEMBER=(353 419)
LOGIN_BUTTON=(512 455)
TITLE_CLOSE=(999 20)
USER_FIRST_ROW=(112 159)
USER_CONNECT=(268 575)

find_window() { # find_window TITLE-REGEX -> window id
  timeout "$WAIT_WINDOW" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n1
}
click() { # click WINDOW X Y
  xdotool mousemove --sync --window "$1" "$2" "$3" click 1
}
type_into() { # type_into WINDOW X Y TEXT
  # No window manager runs on the virtual display: the keyboard goes where we put the focus.
  xdotool windowfocus --sync "$1"
  click "$1" "$2" "$3"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 30 "$4"
}

client_window=""
start_client() { # start_client LOG -> client_pid, client_window
  (cd "$work/app" && exec "$WINE" TarvoClient.exe) >"$work/$1" 2>&1 &
  client_pid=$!
  client_window=$(find_window '^TarvoClient V')
  [ -n "$client_window" ]
}

sign_in() {
  type_into "$client_window" "${LOGIN_USER[@]}" demo
  type_into "$client_window" "${LOGIN_PASSWORD[@]}" demo1234
  [ "${1:-}" = remember ] && click "$client_window" "${LOGIN_REMEMBER[@]}"
  click "$client_window" "${LOGIN_BUTTON[@]}"
}

list_requests() { grep -c ' /user/device/list by demo -> 0 ' "$work/mgmt.log" || true; }
more_list_requests() { [ "$(list_requests)" -gt "$1" ]; }

# The box's row offers to connect once a box list has shown it online.
connect_first_box() {
  wait_for "$WAIT_SERVER" server_saw 'box TB1001 online'
  wait_for "$WAIT_SERVER" more_list_requests "$(list_requests)"
  click "$client_window" "${USER_FIRST_ROW[@]}"
  click "$client_window" "${USER_CONNECT[@]}"
}

standin_lines() { [ -f "$standin_log" ] && grep -c '^start ' "$standin_log" || echo 0; }
standin_started() { [ "$(standin_lines)" -ge "$1" ]; }

# The command line the client gave the tunnel program, started from the 64-bit tunnel folder: the
# configuration it wrote in the user's private runtime folder (readable by the program), the box's VPN
# server, and the program connecting back to the client's own management listener on loopback.
command_line_ok() {
  local line vpn
  line=$(grep '^start ' "$standin_log" | tail -n1 | tr -d '\r')
  echo "windows-e2e: the stand-in's log: $line"
  vpn=$(winpath "$work/app/vpn/x64" | sed 's/[][\\.*^$]/\\&/g')
  echo "$line" | grep -qiE "^start [0-9]+ config=readable \"?$vpn\\\\+openvpn\.exe\"? --config \"?[a-z]:\\\\+[^\"]*\\\\+TarvoClient\\\\+run\\\\+config\\\\[^ \"]+\"? --script-security 1 --remote 127\.0\.0\.1 11940 --management 127\.0\.0\.1 [0-9]+ --management-client --management-hold$"
}

# The remembered password is in the registry only as a protected blob: neither its text nor its UTF-8 or
# UTF-16 bytes show in the stored value or in its base64 decoding.
password_protected() {
  local query stored
  query=$("$WINE" reg query "$KEY" 2>/dev/null | tr -d '\r')
  echo "$query" >"$work/reg-after-sign-in.txt"
  echo "$query" | grep -qE '^\s+usrName\s+REG_SZ\s+demo$' || return 1
  stored=$(echo "$query" | sed -n 's/^\s*usrPasswd\s\+REG_SZ\s\+//p')
  [ -n "$stored" ] || return 1
  ! echo "$query" | grep -qi 'demo1234' || return 1
  local bytes
  bytes=$(printf '%s' "$stored" | base64 -d 2>/dev/null | od -An -c | tr -d ' \n')
  [ -n "$bytes" ] && [[ "$bytes" != *demo1234* ]] && [[ "$bytes" != *d\\0e\\0m\\0o\\01\\02\\03\\04* ]]
}

stage_client() {
  rm -rf "$work/app"
  cp -a "$app" "$work/app"
  mkdir -p "$work/app/vpn/x64/config" "$work/app/vpn/x86/config"
  "$MINGW_CC" -municode -O2 -s -Wall -o "$work/app/vpn/x64/openvpn.exe" \
    "$root/tests/e2e/windows/openvpn-standin.c" -lshell32
  standin_log="$work/app/vpn/x64/standin.log"
  rm -f "$standin_log"

  start_server
  start_box
  "$WINE" reg add "$KEY" /v vpnConfServer /t REG_SZ /d "https://127.0.0.1:$mgmt_port" /f >/dev/null
  "$WINE" reg add "$KEY" /v serverCaFile /t REG_SZ /d "$(winpath "$work/pki/ca.crt")" /f >/dev/null
  "$WINE" reg add "$KEY" /v language /t REG_SZ /d zh /f >/dev/null
  # The stand-in never reports the tunnel up: give it longer than the run before the client gives up on it.
  "$WINE" reg add "$KEY" /v tunnelTimeout /t REG_DWORD /d 900 /f >/dev/null

  check "the client shows its window" start_client client1.log
  shot 1-login
  sign_in remember
  check "the server saw the sign-in" wait_for "$WAIT_SERVER" server_saw ' /user/login by demo -> 0 '
  check "the server saw the box list asked for" wait_for "$WAIT_SERVER" server_saw ' /user/device/list by demo -> 0 '
  shot 2-box-list
  connect_first_box
  check "the stand-in started" wait_for "$WAIT_SERVER" standin_started 1
  shot 3-connected
  check "the tunnel command line" command_line_ok

  # A second copy while the first runs: refused with a message box, exit code -1.
  (cd "$work/app" && exec "$WINE" TarvoClient.exe) >"$work/client2.log" 2>&1 &
  local second=$!
  local refusal
  refusal=$(find_window '^错误$')
  check "a second copy shows its refusal" test -n "$refusal"
  shot 4-second-copy
  if [ -n "$refusal" ]; then
    xdotool windowfocus --sync "$refusal" key Return
  fi
  check "the second copy ends" wait_for "$WAIT_EXIT" gone "$second"
  local code=0
  wait "$second" || code=$?
  check "the second copy exits with -1" test "$code" -eq 255
  check "the first copy still runs" running TarvoClient.exe

  check "the settings read back, the password protected" password_protected

  # Closed through its title bar: the client and the stand-in end.
  click "$client_window" "${TITLE_CLOSE[@]}"
  check "the client ends when closed" wait_for "$WAIT_EXIT" gone "$client_pid"
  check "no stand-in left after closing" wait_for "$WAIT_EXIT" none_running openvpn.exe
  shot 5-closed

  # Killed while connected: the job object ends the stand-in with it.
  check "the client starts again" start_client client3.log
  sign_in
  connect_first_box
  check "the stand-in started again" wait_for "$WAIT_SERVER" standin_started 2
  kill -KILL "$client_pid"
  check "the killed client is gone" wait_for "$WAIT_EXIT" gone "$client_pid"
  check "no stand-in left after the kill" wait_for "$WAIT_EXIT" none_running openvpn.exe
  check "no client left" none_running TarvoClient.exe
}

# ---------------------------------------------------------------- the installer

installed_dir() { echo "$WINEPREFIX/drive_c/Program Files/TarvoClient"; }
start_menu_link() { echo "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TarvoClient/TarvoClient.lnk"; }
same_files() { # every file of the built folder installed with the same bytes
  (cd "$app" && find . -type f -print0 | xargs -0 sha256sum) >"$work/built.sha256"
  (cd "$(installed_dir)" && sha256sum --quiet -c "$work/built.sha256")
}
uninstall_key_present() { "$WINE" reg query "$UNINST_KEY" /reg:64 >/dev/null 2>&1; }
prefix_idle() { "$WINESERVER" -w; }

stage_installer() {
  "$root/scripts/windows-installer.sh" "$out"
  local setup
  setup=$(ls "$out"/TarvoClient-*-setup.exe | head -n1)
  # A setting of the user's, which uninstalling must leave alone.
  "$WINE" reg add "$KEY" /v usrName /t REG_SZ /d keep-me /f >/dev/null

  "$WINE" "$(winpath "$setup")" /S
  check "the installer ends" timeout "$WAIT_EXIT" "$WINESERVER" -w
  check "the files installed" same_files
  check "the uninstaller installed" test -f "$(installed_dir)/uninstall.exe"
  check "the Start-menu entry" test -f "$(start_menu_link)"
  check "registered in Add/Remove Programs" uninstall_key_present
  "$WINE" reg query "$UNINST_KEY" /reg:64 2>/dev/null | tr -d '\r' >"$work/uninstall-key.txt" || true

  (cd "$(installed_dir)" && exec "$WINE" TarvoClient.exe) >"$work/installed-client.log" 2>&1 &
  client_pid=$!
  client_window=$(find_window '^TarvoClient V')
  check "the installed client shows its window" test -n "$client_window"
  shot 6-installed-client
  [ -n "$client_window" ] && click "$client_window" "${TITLE_CLOSE[@]}"
  check "the installed client ends when closed" wait_for "$WAIT_EXIT" gone "$client_pid"

  # The uninstaller copies itself away and returns at once: the prefix going idle marks its end.
  "$WINE" "C:\\Program Files\\TarvoClient\\uninstall.exe" /S
  check "the uninstaller ends" timeout "$WAIT_EXIT" "$WINESERVER" -w
  check "the installed folder removed" test ! -e "$(installed_dir)"
  check "the Start-menu entry removed" test ! -e "$(start_menu_link)"
  check "unregistered from Add/Remove Programs" bash -c '! "$0" reg query "$1" /reg:64 >/dev/null 2>&1' \
    "$WINE" "$UNINST_KEY"
  check "the user's settings kept" bash -c '"$0" reg query "$1" /v usrName 2>/dev/null | grep -q keep-me' \
    "$WINE" "$KEY"
}

# ---------------------------------------------------------------- main

[ -f "$app/TarvoClient.exe" ] || { echo "windows-e2e: no $app/TarvoClient.exe (run scripts/windows-build.sh)" >&2; exit 1; }
install_tools
rm -rf "$work"
mkdir -p "$shots"
start_xvfb
start_prefix
for stage in "${stages[@]}"; do
  case "$stage" in
    client) stage_client ;;
    installer) stage_installer ;;
    *) echo "windows-e2e: unknown stage $stage" >&2; exit 2 ;;
  esac
done

if [ ${#failures[@]} -eq 0 ]; then
  echo "windows-e2e: PASS ($passes checks; screenshots in $shots)"
else
  echo "windows-e2e: FAIL (${#failures[@]} of $((passes + ${#failures[@]})) checks: $(IFS=';'; echo "${failures[*]}"))"
  exit 1
fi
