#!/bin/bash
# The installer's window under its own Xvfb, driven as a person drives it:
# real pointer clicks and key strokes (xdotool), screenshots (import), and a
# window manager's close request (x11_probe close).
#   gui_test.sh CASE INSTALLER X11_PROBE
# CASE: install | errorbox | uninstall | wmclose
# With VORBEX_GUI_SHOT=FILE the install case keeps its screenshot there.
set -euo pipefail

CASE=${1:?case}
INSTALLER=${2:?installer path}
PROBE=${3:?x11_probe path}
[ -x "$INSTALLER" ] || { echo "no installer at $INSTALLER" >&2; exit 1; }
[ -x "$PROBE" ] || { echo "no x11_probe at $PROBE" >&2; exit 1; }
INSTALLER=$(realpath "$INSTALLER") PROBE=$(realpath "$PROBE")

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# For a sanitizer build: the font library's own allocations are not leaks.
export LSAN_OPTIONS="suppressions=$HERE/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

T=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$T"
}
trap cleanup EXIT

fail() {
  echo "FAIL [$CASE]: $*" >&2
  if [ -f "$T/app.err" ]; then echo "--- installer stderr:" >&2; cat "$T/app.err" >&2; fi
  exit 1
}

# ---- the X server: the first free display from :90 up --------------------
start_xvfb() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    rm -f "$T/displayfd"
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$T/displayfd" \
      2>"$T/xvfb.log" &
    xvfb_pid=$!
    local i
    for i in $(seq 100); do
      if [ -s "$T/displayfd" ]; then export DISPLAY=":$n"; return 0; fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  fail "no Xvfb could start"
}

# ---- the emulated system ---------------------------------------------------
# Seeded by a headless run with nothing to do; drive D: links to $T/d and the
# installer is started from D:\INSTALL, so its log is $T/d/INSTALL/install.log.
new_system() {
  export OS2_ROOT=$T/root OS2_SLEEP_SCALE=0.1
  unset OS2_BOOT_DRIVE PM_SCREEN PM_SCRIPT PM_TRANSCRIPT COMSPEC
  export HELP='C:\OS2;C:\OS2\HELP'
  mkdir -p "$T/seed" "$T/d/INSTALL"
  : > "$T/seed/empty.script"
  (cd "$T/seed" && PM_UI=headless PM_SCRIPT="$T/seed/empty.script" \
     PM_TRANSCRIPT="$T/seed/transcript" "$INSTALLER" >/dev/null 2>&1) || true
  [ -d "$OS2_ROOT/drive_c" ] || fail "the seeding run made no drive_c"
  ln -sfn "$T/d" "$OS2_ROOT/drives/d:"
  C=$OS2_ROOT/drive_c
  mkdir -p "$C/OS2/HELP"
  printf 'SET PATH=C:\\OS2;C:\\OS2\\SYSTEM\r\nSET HELP=C:\\OS2\\HELP;\r\n' > "$C/CONFIG.SYS"
  LOG=$T/d/INSTALL/install.log
}

# A complete install without a window, for the cases that need one done.
headless_install() {
  printf 'select 1002 C:\\OS2\\HELP\npress 1\n' > "$T/install.script"
  (cd "$T/d/INSTALL" && PM_UI=headless PM_SCRIPT="$T/install.script" \
     PM_TRANSCRIPT="$T/install.transcript" "$INSTALLER" >/dev/null 2>&1) ||
    fail "the headless install failed"
  grep -q "Installation ended successfully" "$LOG" || fail "the headless install did not finish"
}

installed_exe() { find "$C" -iname VORBEX.EXE | head -1; }

# ---- the installer's window ------------------------------------------------
start_installer() {
  (cd "$T/d/INSTALL" && exec env PM_UI=fltk "$INSTALLER" >"$T/app.out" 2>"$T/app.err") &
  app_pid=$!
  WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorbex Install$' 2>/dev/null |
        head -1) || true
  [ -n "$WID" ] || fail "no window titled \"Vorbex Install\" appeared"
  geometry "$WID"
  DX=$GX DY=$GY DW=$GW DH=$GH
  # The pixel size of a dialog unit, from the dialog's size (450 x 166
  # units) as the window system computed it: du * width / 4, du * height / 8.
  CW= CH=
  local c
  for c in $(seq 4 40); do
    [ $((450 * c / 4)) -eq "$DW" ] && CW=$c
    [ $((166 * c / 8)) -eq "$DH" ] && CH=$c
  done
  [ -n "$CW" ] && [ -n "$CH" ] || fail "the window's size ${DW}x$DH is not 450 x 166 dialog units"
}

geometry() {  # sets GX GY GW GH of window $1
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  GX=$X GY=$Y GW=$WIDTH GH=$HEIGHT
}

# click_control X Y CX CY: a click at the centre of a control whose
# rectangle is given in dialog units from the dialog's lower left corner.
# The server takes the move before the click; --sync would wait forever
# when the pointer is already there.
click_at() { xdotool mousemove "$1" "$2" sleep 0.05 click 1; }
control_point() {  # sets PX PY: the screen point of dialog units x y cx cy
  local x=$(($1 * CW / 4)) y=$(($2 * CH / 8)) cx=$(($3 * CW / 4)) cy=$(($4 * CH / 8))
  PX=$((DX + x + cx / 2))
  PY=$((DY + DH - (y + cy) + cy / 2))
}
click_control() { control_point "$@"; click_at "$PX" "$PY"; }

# Row ROW of the help list (list box 1002 at 67, 38, size 200 x 40).
click_help_row() {
  local x=$((67 * CW / 4)) top=$((DH - (38 * CH / 8 + 40 * CH / 8)))
  click_at $((DX + x + 40)) $((DY + top + 3 + $1 * CH + CH / 2))
}

# A screenshot of window $1 into $2, taken once the window shows more than a
# blank surface (it may still be drawing its first frame).
screenshot() {
  local i sd
  for i in $(seq 50); do
    import -window "$1" "$2" 2>/dev/null || true
    if [ -s "$2" ]; then
      sd=$(convert "$2" -format '%[fx:standard_deviation]' info:)
      awk -v s="$sd" 'BEGIN { exit !(s > 0.05) }' && return 0
    fi
    sleep 0.1
  done
  fail "the screenshot of window $1 stays blank"
}

# pixels_of FILE HEX: how many pixels have exactly this colour.
pixels_of() { convert "$1" -depth 8 txt:- | grep -ci "#$2" || true; }

wait_exit() {  # waits for the installer to end; sets STATUS
  local i
  for i in $(seq 600); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the installer did not end"
  STATUS=0
  wait "$app_pid" || STATUS=$?
  app_pid=
}

# The id of the box window whose title matches $1, once it is up.
wait_box() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1) || true
  [ -n "$id" ] || fail "no box titled like \"$1\" appeared"
  BOX=$id
}

# Clicks button INDEX (0 first) of COUNT in box $BOX, then waits until it is gone.
click_box_button() {
  local index=$1 count=$2
  geometry "$BOX"
  # The button row of the FLTK back end's boxes: 90 x 28 pixels, 10 apart,
  # centred, 12 above the lower edge.
  local row=$((count * 100 - 10))
  local x=$((GX + (GW - row) / 2 + index * 100 + 45)) y=$((GY + GH - 12 - 14))
  click_at "$x" "$y"
  local i
  for i in $(seq 100); do
    xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$BOX" || return 0
    sleep 0.05
  done
  fail "the box did not close when its button was clicked"
}

# Within 2 pixels, the box's centre is the dialog's.
check_centred_over_dialog() {
  geometry "$BOX"
  local dx=$(((GX + GW / 2) - (DX + DW / 2))) dy=$(((GY + GH / 2) - (DY + DH / 2)))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] ||
    fail "the box at $GX,$GY ${GW}x$GH is not centred over the dialog at $DX,$DY ${DW}x$DH"
}

start_xvfb
new_system

case $CASE in
install)
  start_installer
  read -r SW SH < <(xdotool getdisplaygeometry)
  ex=$(((SW - DW) / 2)) ey=$(((SH - DH) / 2))
  [ "$((DX - ex))" -ge -1 ] && [ "$((DX - ex))" -le 1 ] && [ "$((DY - ey))" -ge -1 ] &&
    [ "$((DY - ey))" -le 1 ] || fail "the dialog at $DX,$DY is not centred on the ${SW}x$SH screen"
  click_help_row 1
  sleep 0.3
  screenshot "$WID" "$T/dialog.png"
  colours=$(convert "$T/dialog.png" -format %k info:)
  [ "$colours" -gt 16 ] || fail "the dialog shows only $colours colours"
  # The headings are dark red, the other texts black.
  [ "$(pixels_of "$T/dialog.png" 800000)" -gt 20 ] || fail "no dark red text on the dialog"
  [ "$(pixels_of "$T/dialog.png" 000000)" -gt 100 ] || fail "no black text on the dialog"
  if [ -n "${VORBEX_GUI_SHOT:-}" ]; then cp "$T/dialog.png" "$VORBEX_GUI_SHOT"; fi
  click_control 6 4 80 14          # Install
  wait_exit
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
  grep -q 'Helppath=C:\\OS2\\HELP' "$LOG" || fail "the clicked help entry was not used: $(cat "$LOG")"
  grep -q "Installation ended successfully" "$LOG" || fail "the install did not finish: $(cat "$LOG")"
  [ -n "$(installed_exe)" ] || fail "VORBEX.EXE was not installed"
  grep -qi 'SET PATH=.*C:\\VORBEX' "$C/CONFIG.SYS" || fail "CONFIG.SYS has no C:\\VORBEX on SET PATH"
  ;;

errorbox)
  start_installer
  # Row 1's entry field (300 at 69, 126, size 196 x 8): a drive that is not there.
  click_control 69 126 196 8
  xdotool key --delay 20 End shift+Home BackSpace
  xdotool type --delay 20 'Q:\NOWHERE'
  click_help_row 1
  click_control 6 4 80 14          # Install
  wait_box 'NOWHERE'
  check_centred_over_dialog
  screenshot "$BOX" "$T/box.png"
  [ "$(pixels_of "$T/box.png" C80000)" -gt 50 ] || fail "the error box shows no error icon"
  # The dialog refuses input while the box is up. Were the click on the
  # list's first row taken, it would enable Install again, and the click on
  # Install after the box would start a second attempt.
  click_help_row 0
  sleep 0.3
  click_box_button 0 1             # OK
  sleep 0.5
  kill -0 "$app_pid" 2>/dev/null || fail "the installer ended after the error box"
  click_control 6 4 80 14          # Install: disabled after the failed step
  sleep 1
  [ -z "$(xdotool search --onlyvisible --name NOWHERE 2>/dev/null)" ] ||
    fail "a second attempt ran: the dialog took input while its box was up"
  # The failed step leaves every button disabled; Escape still ends the run
  # as Cancel does.
  click_at $((DX + DW / 2)) $((DY + 10))
  xdotool key Escape
  wait_exit
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
  grep -q 'Helppath=C:\\OS2\\HELP' "$LOG" || fail "the clicked help entry was not used: $(cat "$LOG")"
  ! grep -q 'Outputpath=' "$LOG" || fail "the install went on after the failed step: $(cat "$LOG")"
  [ "$(grep -c 'Install start on' "$LOG")" -eq 1 ] || fail "more than one attempt: $(cat "$LOG")"
  [ -z "$(installed_exe)" ] || fail "something was installed"
  ;;

uninstall)
  headless_install
  [ -n "$(installed_exe)" ] || fail "the headless install left no VORBEX.EXE"
  start_installer
  click_control 172 4 80 14        # Uninstall
  wait_box '^Uninstall'
  check_centred_over_dialog
  screenshot "$BOX" "$T/box.png"
  [ "$(pixels_of "$T/box.png" FAC800)" -gt 50 ] || fail "the question box shows no warning icon"
  if [ -n "${VORBEX_GUI_BOX_SHOT:-}" ]; then cp "$T/box.png" "$VORBEX_GUI_BOX_SHOT"; fi
  answered=0
  deadline=$((SECONDS + 60))
  while kill -0 "$app_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the uninstall did not end"
    id=$(xdotool search --onlyvisible --name '^(Uninstall|Confirm)' 2>/dev/null | head -1) || true
    if [ -n "$id" ]; then
      BOX=$id
      click_box_button 0 2         # OK
      answered=$((answered + 1))
    else
      sleep 0.1
    fi
    [ "$answered" -lt 20 ] || fail "more than 20 boxes"
  done
  wait_exit
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
  [ "$answered" -ge 2 ] || fail "only $answered boxes were answered"
  grep -q "Uninstall ended successfully" "$LOG" || fail "the uninstall did not finish: $(cat "$LOG")"
  [ -z "$(installed_exe)" ] || fail "VORBEX.EXE is still there"
  ;;

wmclose)
  start_installer
  "$PROBE" close "$WID" || fail "the close request could not be sent"
  wait_exit
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
  [ -f "$LOG" ] || fail "no log"
  [ ! -s "$LOG" ] || fail "the log is not empty: $(cat "$LOG")"
  [ -z "$(installed_exe)" ] || fail "something was installed"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "PASS [$CASE]"
