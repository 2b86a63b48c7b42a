#!/bin/bash
# The installer's window under its own Xvfb, driven as a person drives it:
# real pointer clicks and key strokes (xdotool), screenshots (import), and a
# window manager's close request (x11_probe close). Controls are found where
# the bound dialog template puts them (rc --controls).
#   gui_test.sh CASE INSTALLER X11_PROBE RC
# CASE: install | errorbox | uninstall | wmclose | listkeys | enter | focus |
#       focus192 | boxkeys | nowm | vanish | codepage | dpi | fit | idle | smallscreen |
#       wm | longpath
set -euo pipefail

CASE=${1:?case}
INSTALLER=${2:?installer path}
PROBE=${3:?x11_probe path}
RC=${4:?rc path}
for tool in "$INSTALLER" "$PROBE" "$RC"; do
  [ -x "$tool" ] || { echo "no program at $tool" >&2; exit 1; }
done
INSTALLER=$(realpath "$INSTALLER") PROBE=$(realpath "$PROBE") RC=$(realpath "$RC")

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# For a sanitizer build: the font library's own allocations are not leaks.
export LSAN_OPTIONS="suppressions=$HERE/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {
  echo "FAIL [$CASE]: $*" >&2
  if [ -f "$T/app.err" ]; then echo "--- installer stderr:" >&2; cat "$T/app.err" >&2; fi
  exit 1
}

# shellcheck source=gui_lib.sh
. "$HERE/gui_lib.sh"
load_layout

# stops: the tab stops that are enabled on a fresh system, in template
# order: every control of the template but its static texts (each has
# WS_TABSTOP) less the ones the dialog disables at the start.
fresh_tab_stops() {
  stops=()
  local id
  for id in "${ORDER[@]}"; do
    case $id in 1 | 1005 | 200 | 203 | 301 | 303) continue ;; esac
    [ "${RCLASS[$id]}" != STATIC ] && stops+=("$id")
  done
}

check_installed_with() {  # HELP_DIR: the install finished with that help path
  tr -d "\r" < "$LOG" | grep -qxF "Helppath=$1" || fail "the help path was not $1: $(cat "$LOG")"
  grep -q "Installation ended successfully" "$LOG" || fail "the install did not finish: $(cat "$LOG")"
}

# answer_boxes COMMAND: until the installer ends, answers each uninstall
# question box (BOX) with COMMAND; answered counts them.
answer_boxes() {
  local id deadline=$((SECONDS + 60))
  answered=0
  while kill -0 "$app_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the uninstall did not end"
    id=$(xdotool search --onlyvisible --name '^(Uninstall|Confirm)' 2>/dev/null | head -1) || true
    if [ -n "$id" ]; then
      BOX=$id
      "$@"
      answered=$((answered + 1))
    else
      sleep 0.1
    fi
    [ "$answered" -lt 20 ] || fail "more than 20 boxes"
  done
}

# After answer_boxes: every box answered, the uninstall finished.
check_uninstalled() {
  [ "$answered" -ge 2 ] || fail "only $answered boxes were answered"
  grep -q "Uninstall ended successfully" "$LOG" || fail "the uninstall did not finish: $(cat "$LOG")"
  [ -z "$(installed_exe)" ] || fail "VORBEX.EXE is still there"
}

case $CASE in
install)
  start_xvfb
  new_system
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
  click_control 1                  # Install
  wait_exit
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
  check_installed_with 'C:\OS2\HELP'
  [ -n "$(installed_exe)" ] || fail "VORBEX.EXE was not installed"
  grep -qi 'SET PATH=.*C:\\VORBEX' "$C/CONFIG.SYS" || fail "CONFIG.SYS has no C:\\VORBEX on SET PATH"
  ;;

errorbox)
  start_xvfb
  new_system
  start_installer
  click_control 300                # row 1's entry field: a drive that is not there
  xdotool key --delay 20 End shift+Home BackSpace
  xdotool type --delay 20 'Q:\NOWHERE'
  click_help_row 1
  click_control 1                  # Install
  wait_box 'NOWHERE'
  check_centred_over_dialog
  check_box_fits 'Q:\NOWHERE'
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
  click_control 1                  # Install: disabled after the failed step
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
  start_xvfb
  new_system
  headless_install
  [ -n "$(installed_exe)" ] || fail "the headless install left no VORBEX.EXE"
  start_installer
  click_control 1005               # Uninstall
  wait_box '^Uninstall'
  check_centred_over_dialog
  screenshot "$BOX" "$T/box.png"
  [ "$(pixels_of "$T/box.png" FAC800)" -gt 50 ] || fail "the question box shows no warning icon"
  # The caption says what is deleted: the box is wide enough for all of it.
  answer_box() { check_box_fits "$(xdotool getwindowname "$BOX")"; click_box_button 0 2; }  # OK
  answer_boxes answer_box
  wait_exit
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
  check_uninstalled
  ;;

wmclose)
  start_xvfb
  new_system
  start_installer
  "$PROBE" close "$WID" || fail "the close request could not be sent"
  wait_exit
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
  [ -f "$LOG" ] || fail "no log"
  [ ! -s "$LOG" ] || fail "the log is not empty: $(cat "$LOG")"
  [ -z "$(installed_exe)" ] || fail "something was installed"
  ;;

listkeys)
  # The help path chosen by keyboard alone: Tab from the first field to the
  # list, the keys, Tab to Install, Enter. Nothing is selected at the start
  # (a fresh system has no saved help path).
  start_xvfb
  while IFS='|' read -r help keys want; do
    [ -z "$help" ] && continue
    HELP=$help new_system
    start_installer
    # shellcheck disable=SC2086
    keys Tab $keys
    keys Tab Return
    wait_exit
    [ "$STATUS" -eq 0 ] || fail "$keys in $help: exit status $STATUS"
    tr -d "\r" < "$LOG" | grep -qxF "Helppath=$want" || fail "$keys in $help did not choose $want: $(cat "$LOG")"
    grep -q "Installation ended successfully" "$LOG" || fail "$keys in $help: no install"
  done <<'CASES'
C:\OS2\HELP|Down|C:\OS2\HELP
C:\OS2\HELP|space|C:\OS2\HELP
C:\OS2\HELP|Home|C:\OS2\HELP
C:\OS2\HELP|End|C:\OS2\HELP
C:\OS2\HELP|Up Down|C:\OS2\HELP
C:\OS2\SYSTEM;C:\OS2\HELP;C:\OS2|Down|C:\OS2
C:\OS2\SYSTEM;C:\OS2\HELP;C:\OS2|Down Down|C:\OS2\HELP
C:\OS2\SYSTEM;C:\OS2\HELP;C:\OS2|End Up|C:\OS2\HELP
C:\OS2\SYSTEM;C:\OS2\HELP;C:\OS2|Down Down Down Down|C:\OS2\SYSTEM
C:\OS2\SYSTEM;C:\OS2\HELP;C:\OS2|End Home|C:\OS2
CASES
  ;;

enter)
  start_xvfb
  new_system
  headless_install
  # Enter with the focus on a control that is no push button: dialog 1000
  # has no default button, so nothing happens.
  start_installer
  keys Tab Return                  # the help list
  sleep 0.5
  [ -z "$(xdotool search --onlyvisible --name '^(Uninstall|Confirm)' 2>/dev/null)" ] ||
    fail "Enter on the help list pressed a button"
  kill -0 "$app_pid" 2>/dev/null || fail "Enter on the help list ended the run"
  # Uninstall has the focus: Enter presses it. In its question box the
  # focus starts on OK; Tab moves it to Cancel, and Enter then answers
  # Cancel: nothing is deleted.
  keys Tab Tab Tab Return          # Install, Cancel, Uninstall
  wait_box '^Uninstall'
  keys Tab Return
  wait_box_gone
  sleep 0.5
  [ -n "$(installed_exe)" ] || fail "Enter with the focus on Cancel deleted files"
  ! grep -q "Uninstall start" "$LOG" || fail "the uninstall started after Cancel: $(cat "$LOG")"
  xdotool key Escape
  wait_exit
  # Again, answering every box with Enter on its default button (OK).
  start_installer
  keys Tab Tab Tab Tab Return
  answer_box() { keys Return; wait_box_gone; }
  answer_boxes answer_box
  wait_exit
  check_uninstalled
  ;;

focus)
  # Every control that Tab reaches shows that it has the focus: its
  # rectangle changes when the focus comes. The tab stops that are enabled
  # on a fresh system, in template order.
  start_xvfb
  HELP='C:\OS2;C:\OS2\HELP' new_system
  start_installer
  fresh_tab_stops
  [ "${#stops[@]}" -ge 8 ] || fail "only ${#stops[@]} tab stops in the template"
  [ "${stops[0]}" = 300 ] || fail "the first tab stop is ${stops[0]}, not 300"
  screenshot "$WID" "$T/f0.png"
  keys Tab
  for n in $(seq 1 $((${#stops[@]} - 1))); do
    id=${stops[$n]}
    screenshot "$WID" "$T/f$n.png"
    crop "$T/f$((n - 1)).png" "$id" "$T/before.png"
    crop "$T/f$n.png" "$id" "$T/after.png"
    [ "$(differ "$T/before.png" "$T/after.png")" -gt 4 ] ||
      fail "control $id shows no focus (tab stop $n)"
    keys Tab
  done
  # The disabled check box 200 is drawn disabled: its check mark is grey,
  # where the enabled 202's is black.
  screenshot "$WID" "$T/checks.png"
  crop "$T/checks.png" 200 "$T/c200.png"
  crop "$T/checks.png" 202 "$T/c202.png"
  [ "$(pixels_of "$T/c202.png" 000000)" -gt 5 ] || fail "the enabled check box 202 shows no mark"
  [ "$(pixels_of "$T/c200.png" 000000)" -eq 0 ] || fail "the disabled check box 200 looks enabled"
  ;;

focus192)
  # At 192 dpi the focus frame's dots are twice as wide: a push button that
  # takes the focus changes in more pixels than a thin dotted line round it
  # could change (half of its outline).
  start_xvfb 2560x1600
  "$PROBE" resources "$(printf 'Xft.dpi:\t192')"
  HELP='C:\OS2;C:\OS2\HELP' new_system
  start_installer
  fresh_tab_stops
  screenshot "$WID" "$T/before.png"
  for id in "${stops[@]:1}"; do
    keys Tab
    [ "$id" = 2 ] && break
  done
  [ "$id" = 2 ] || fail "Cancel is no tab stop"
  screenshot "$WID" "$T/after.png"
  crop "$T/before.png" 2 "$T/b.png"
  crop "$T/after.png" 2 "$T/a.png"
  changed=$(differ "$T/b.png" "$T/a.png")
  outline=$((BW + BH))
  echo "the focus changed $changed pixels of Cancel (${BW}x$BH)"
  [ "$changed" -gt $((outline * 3 / 2)) ] ||
    fail "the focus frame of Cancel changed only $changed pixels: a thin line at 192 dpi"
  xdotool key Escape
  wait_exit
  ;;

boxkeys)
  # A box's buttons answer to their first letters: c is Cancel (nothing is
  # deleted), o is OK.
  start_xvfb
  new_system
  headless_install
  start_installer
  click_control 1005               # Uninstall
  wait_box '^Uninstall'
  keys c
  wait_box_gone
  sleep 0.5
  [ -n "$(installed_exe)" ] || fail "c in the question box deleted files"
  ! grep -q "Uninstall start" "$LOG" || fail "the uninstall started after c: $(cat "$LOG")"
  xdotool key Escape
  wait_exit
  start_installer
  click_control 1005
  answer_box() { keys o; wait_box_gone; }
  answer_boxes answer_box
  wait_exit
  check_uninstalled
  ;;

nowm)
  # Without a window manager no title bar shows a box's caption: the box
  # draws it in a band at its top, white on blue. Two boxes with other
  # captions show other bands.
  start_xvfb
  new_system
  headless_install
  start_installer
  click_control 1005               # Uninstall
  n=0
  answer_box() {
    n=$((n + 1))
    sleep 0.3
    screenshot "$BOX" "$T/box$n.png"
    geometry "$BOX"
    # The band: a line of the font and some, across the top.
    convert "$T/box$n.png" -crop "$((GW - 8))x$((CH + 4))+4+4" +repage "$T/band$n.png"
    local blue white
    blue=$(pixels_of "$T/band$n.png" 2050A0)
    white=$(pixels_of "$T/band$n.png" FFFFFF)
    [ "$blue" -gt $((GW * CH / 2)) ] || fail "box $n ($(xdotool getwindowname "$BOX")) has no caption band"
    [ "$white" -gt 30 ] || fail "the caption band of box $n shows no text"
    click_box_button 0 2
  }
  answer_boxes answer_box
  wait_exit
  check_uninstalled
  [ "$(differ "$T/band1.png" "$T/band2.png" 2>/dev/null || echo 0)" -gt 50 ] ||
    fail "two boxes with other captions show the same band"
  ;;

vanish)
  # Under a window manager, an answered box is gone, its frame too, and
  # the dialog drawn again where it was, before the program pauses (half a
  # second after each confirmation): the place looks as before the box.
  start_xvfb
  start_wm
  OS2_SLEEP_SCALE=1 new_system
  headless_install
  start_installer
  xdotool windowactivate --sync "$WID" 2>/dev/null || true
  sleep 0.3
  import -window root "$T/before.png"
  click_control 1005               # Uninstall
  checked=0
  answer_box() {
    sleep 0.3
    local ext l r t b fx fy fw fh changed
    ext=$(xprop -id "$BOX" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    [ -n "$ext" ] || fail "the window manager gave the box no frame extents"
    IFS=, read -r l r t b <<<"$ext"
    geometry "$BOX"
    fx=$((GX - l)) fy=$((GY - t)) fw=$((GW + l + r)) fh=$((GH + t + b))
    click_box_button_slowly 0 2
    sleep 0.15
    # Another box straight away: no pause to look at.
    xdotool search --onlyvisible --name '^(Uninstall|Confirm)' >/dev/null 2>&1 && return 0
    import -window root "$T/after.png"
    convert "$T/before.png" -crop "${fw}x$fh+$fx+$fy" +repage "$T/was.png"
    convert "$T/after.png" -crop "${fw}x$fh+$fx+$fy" +repage "$T/is.png"
    changed=$(differ "$T/was.png" "$T/is.png")
    [ "$changed" -lt $((fw * fh / 30)) ] ||
      fail "$changed pixels of the answered box's place (${fw}x$fh) still show it in the pause"
    checked=$((checked + 1))
  }
  answer_boxes answer_box
  wait_exit
  [ "$checked" -ge 1 ] || fail "no box was followed by a pause"
  grep -q "Uninstall ended successfully" "$LOG" || fail "the uninstall did not finish: $(cat "$LOG")"
  ;;

codepage)
  # Texts are in the code page (850) inside, and shown as their characters:
  # a read-me "Café crème, grüße" in 850's bytes looks as the same text
  # typed into an entry field does. Typed text goes into the code page: a
  # character 850 lacks (€) is refused, and the install path the log shows
  # holds 850's byte for é.
  mkdir -p "$T/res"
  cp "$HERE/../../resources/install.rc" "$T/res/"
  printf 'Caf\x82 cr\x8ame, gr\x81\xe1e\r\n' > "$T/res/readme.txt"
  "$RC" -I "$HERE/../../resources" -I "$(dirname "$INSTALLER")/resources/packs" \
    "$T/res/install.rc" "$INSTALLER" "$T/cp-install" >/dev/null ||
    fail "the installer with a read-me in 850 could not be bound"
  INSTALLER=$T/cp-install
  start_xvfb
  HELP='C:\OS2;C:\OS2\HELP' new_system
  start_installer
  # shot_text TEXT OUT: TEXT typed into the field, cut out as black on
  # white, trimmed to its ink.
  shot_text() {
    click_control 300
    xdotool key --delay 20 End shift+Home BackSpace
    xdotool type --delay 40 "$1"
    keys Tab                       # no cursor in the field
    screenshot "$WID" "$T/typed.png"
    control_box 300
    convert "$T/typed.png" -crop "$((BW - 4))x$((BH - 2))+$((BX + 2))+$((BY + 1))" +repage \
      -colorspace gray -threshold 50% -trim +repage "$2"
  }
  # likeness A B: how many pixels of B differ from A where B matches A
  # best, give or take 3 pixels (the two widgets may start their text a
  # fraction of a pixel apart); all of B's when it matches nowhere.
  likeness() {
    local found
    convert "$1" -bordercolor white -border 3 "$T/padded.png"
    found=$(compare -metric AE -subimage-search "$T/padded.png" "$2" null: 2>&1 || true)
    case $found in
      [0-9]*) echo "${found%% *}" ;;
      *) identify -format '%[fx:w*h]' "$2" ;;
    esac
  }
  screenshot "$WID" "$T/start.png"
  control_box 1001
  convert "$T/start.png" -crop "$((BW * 3 / 4))x$((CH + 2))+$((BX + 2))+$((BY + 2))" +repage \
    -colorspace gray -threshold 50% -trim +repage "$T/readme.png"
  shot_text 'Café crème, grüße' "$T/right.png"
  right=$(likeness "$T/readme.png" "$T/right.png")
  near=$(identify -format '%[fx:int(w*h/25)]' "$T/right.png")
  [ "$right" -le "$near" ] ||
    fail "the read-me's line differs in $right pixels from \"Café crème, grüße\" typed in"
  # The same text read wrongly: the closest a mistake could look.
  for wrong in 'Caf? cr?me, gr??e' 'Cafe creme, gruse' 'Caf‚ crŠme, gr�áe'; do
    shot_text "$wrong" "$T/wrong.png"
    other=$(likeness "$T/readme.png" "$T/wrong.png")
    echo "the read-me's line against \"$wrong\": $other pixels differ, against the text: $right"
    [ "$other" -gt $((right * 2 + near)) ] ||
      fail "the read-me's line looks no more like \"Café crème, grüße\" than like \"$wrong\""
  done
  # The € is not taken; the path is 850's bytes in the log.
  click_control 300
  xdotool key --delay 20 End shift+Home BackSpace
  xdotool type --delay 40 'C:\Caf€é'
  click_control 202                # no NELKA (its folder is not under C:\Café)
  click_help_row 0
  click_control 1                  # Install
  wait_exit
  tr -d "\r" < "$LOG" | grep -qaxF "Outputpath=$(printf 'C:\\Caf\x82')" ||
    fail "the typed path is not C:\\Caf\\x82 in the log: $(grep -a Outputpath "$LOG")"
  [ -d "$C/Café" ] || fail "no host folder Café: $(ls "$C")"
  ;;

dpi)
  # The dialog follows the screen's DPI: Xft.dpi, else the screen's size
  # in millimetres; an explicit factor wins. The dialog unit is the font's,
  # so the dialog's width in pixels grows with the scale.
  base=
  while IFS='|' read -r name res xvfbdpi env want; do
    [ -z "$name" ] && continue
    # shellcheck disable=SC2086
    start_xvfb 2048x1536 ${xvfbdpi:+-dpi $xvfbdpi}
    [ -n "$res" ] && "$PROBE" resources "$(printf '%b' "$res")"
    new_system
    # shellcheck disable=SC2086
    start_installer $env
    [ -n "$base" ] || base=$DW
    ratio=$(awk -v w="$DW" -v b="$base" 'BEGIN { printf "%.2f", w / b }')
    awk -v r="$ratio" -v s="$want" 'BEGIN { exit !(r > s * 0.9 && r < s * 1.1) }' ||
      fail "$name: the dialog is ${DW}x$DH, $ratio times the 96 dpi width, not $want"
    echo "$name: ${DW}x$DH"
    if [ "$name" = xft192 ]; then
      # Still a working dialog: the first entry by keyboard, Install.
      keys Tab Down Tab Return
      wait_exit
      check_installed_with 'C:\OS2'
    else
      xdotool key Escape
      wait_exit
    fi
    stop_xvfb
  done <<'CASES'
96||||1
xft192|Xft.dpi:\t192|||2
xft144|Xft.dpi:\t144|||1.5
physical192||192||2
xft96physical192|Xft.dpi:\t96|192||1
gdkscale|||GDK_SCALE=2|2
fltkfactor|Xft.dpi:\t192||FLTK_SCALING_FACTOR=1|1
CASES
  ;;

idle)
  # With every pause scaled to nothing, the open window still waits in
  # the message loop: over 3 s it uses far less than a core.
  start_xvfb
  OS2_SLEEP_SCALE=0 new_system
  start_installer
  sleep 0.5
  before=$(cpu_ms "$app_pid")
  sleep 3
  used=$(($(cpu_ms "$app_pid") - before))
  echo "idle CPU over 3 s at OS2_SLEEP_SCALE=0: $used ms"
  [ "$used" -lt 1000 ] || fail "the idle window used $used ms of CPU in 3 s: a busy loop"
  xdotool key Escape
  wait_exit
  ;;

fit)
  # The dialog takes the largest font, up to the screen's DPI, at which it
  # and its window manager's frame fit the screen; one that fits at its DPI
  # keeps it. The whole frame is on the screen, and a keyboard install
  # finishes. BASE: the dialog's width at 96 dpi on a large screen.
  start_xvfb 2048x1536
  new_system
  start_installer
  base=$DW
  xdotool key Escape
  wait_exit
  stop_xvfb
  while IFS='|' read -r size dpi wm want; do
    [ -z "$size" ] && continue
    name="${size}@$dpi${wm:+ with $wm}"
    start_xvfb "$size"
    "$PROBE" resources "$(printf 'Xft.dpi:\t%s' "$dpi")"
    [ -n "$wm" ] && start_wm
    HELP='C:\OS2;C:\OS2\HELP' new_system
    start_installer
    read -r SW SH < <(xdotool getdisplaygeometry)
    l=0 r=0 t=0 b=0
    if [ -n "$wm" ]; then
      ext=$(xprop -id "$WID" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
      [ -n "$ext" ] || fail "$name: the window manager gave the dialog no frame extents"
      IFS=, read -r l r t b <<<"$ext"
    fi
    [ $((DX - l)) -ge 0 ] && [ $((DY - t)) -ge 0 ] && [ $((DX + DW + r)) -le "$SW" ] &&
      [ $((DY + DH + b)) -le "$SH" ] ||
      fail "$name: the frame ($l,$r,$t,$b round ${DW}x$DH at $DX,$DY) leaves the screen"
    scale=$(awk -v w="$DW" -v b="$base" 'BEGIN { printf "%.2f", w / b }')
    echo "$name: ${DW}x$DH at $DX,$DY, $scale times the 96 dpi width"
    case $want in
      dpi) # as at its DPI
        awk -v s="$scale" -v d="$dpi" 'BEGIN { exit !(s > d / 96 * 0.95 && s < d / 96 * 1.05) }' ||
          fail "$name: a dialog that fits at its DPI was scaled to $scale" ;;
      largest) # shrunk, but no more than a font size short of the screen
        awk -v w="$DW" -v sw="$SW" -v s="$scale" -v d="$dpi" \
          'BEGIN { exit !(s < d / 96 && w + w / 10 > sw) }' ||
          fail "$name: $scale times the 96 dpi width is not the largest that fits" ;;
    esac
    xdotool windowactivate --sync "$WID" 2>/dev/null || true
    keys Tab Down Tab Return
    wait_exit
    check_installed_with 'C:\OS2'
    [ -n "$wm" ] && kill "$wm_pid" && wait "$wm_pid" 2>/dev/null; wm_pid=
    stop_xvfb
  done <<'CASES'
800x600|96|jwm|largest
800x600|96||largest
1024x768|96|jwm|dpi
1280x800|192|jwm|largest
1280x800|192||largest
2560x1600|192|jwm|dpi
CASES
  ;;

smallscreen)
  # 640x480: the dialog is larger than the screen even at the smallest
  # readable font. It keeps its centred place with its left edge off the
  # screen, and everything works by keyboard.
  start_xvfb 640x480
  new_system
  start_installer
  [ "$DW" -gt 640 ] || fail "the case proves nothing: the ${DW}x$DH dialog fits the screen"
  [ "$DX" -eq $(((640 - DW) / 2)) ] || fail "the dialog was moved to x=$DX"
  # Centred from the lower left, as the window system counts.
  [ "$DY" -eq $((480 - ((480 - DH) / 2 + DH))) ] || fail "the dialog was moved to y=$DY"
  # The read-me scrolls by keyboard (its scroll bar may be off screen).
  fresh_tab_stops
  for id in "${stops[@]:1}"; do
    keys Tab
    [ "$id" = 1001 ] && break
  done
  screenshot "$WID" "$T/r0.png"
  keys End
  screenshot "$WID" "$T/r1.png"
  crop "$T/r0.png" 1001 "$T/a.png"
  crop "$T/r1.png" 1001 "$T/b.png"
  [ "$(differ "$T/a.png" "$T/b.png")" -gt 200 ] || fail "End did not scroll the read-me"
  # Alt+F7 moves the frame by keyboard: the arrows move it, Enter keeps the
  # place, Escape puts it back.
  keys alt+F7 Right Right Right Right Right Return
  geometry "$WID"
  [ "$GX" -gt "$DX" ] || fail "Alt+F7 and Right did not move the frame ($DX -> $GX)"
  moved=$GX
  keys alt+F7 Down Down Left Escape
  geometry "$WID"
  [ "$GX" -eq "$moved" ] && [ "$GY" -eq "$DY" ] || fail "Escape did not put the frame back"
  # Far to the left, a box centred on the dialog would start off the
  # screen: it stays on it. The failing install is driven by keys alone,
  # from the read-me (which has the focus again) back to the first field.
  keys alt+F7 $(printf 'Left %.0s' $(seq 60)) Return
  geometry "$WID"
  [ "$GX" -lt -300 ] || fail "the frame did not move to the left ($GX)"
  DX=$GX DY=$GY
  keys shift+Tab shift+Tab shift+Tab Home shift+End
  xdotool type --delay 20 'Q:\NOWHERE'
  keys Tab Down Tab Return
  wait_box 'NOWHERE'
  check_box_fits 'Q:\NOWHERE'
  [ $((DX + DW / 2 - GW / 2)) -lt 0 ] || fail "the case proves nothing: the centred box fits anyway"
  keys Return
  wait_box_gone
  keys Escape
  wait_exit
  grep -q 'Helppath=C:\\OS2' "$LOG" || fail "the keyboard did not choose the help path: $(cat "$LOG")"
  ;;

wm)
  # Under a window manager on a screen too small for the dialog: the frame
  # keeps its centred place (the manager allows it), and a keyboard-only
  # install works.
  start_xvfb 640x480
  start_wm
  new_system
  start_installer
  [ "$DX" -eq $(((640 - DW) / 2)) ] ||
    fail "the window manager put the dialog at x=$DX, not $(((640 - DW) / 2))"
  xdotool windowactivate --sync "$WID" 2>/dev/null || true
  keys Tab Down Tab Return
  wait_exit
  check_installed_with 'C:\OS2'
  ;;

longpath)
  # Started from a folder whose path is longer than the "Copy From" line:
  # the line is cut in the middle (see ElideMiddle's unit test for where)
  # and the whole path is its tooltip, which needs more room than the line
  # (tooltips wrap at 400 pixels).
  start_xvfb
  long='INSTALL\A folder with a name long enough to overflow the line\and another one as long as the first\LAST'
  new_system "$long"
  start_installer
  # The cut line keeps clear of the heading beside it: between its last
  # black pixel and the dark red heading, at least three letters' room.
  screenshot "$WID" "$T/long.png"
  control_box 1003
  gap=$(convert "$T/long.png" -crop "$((DW - BX))x$BH+$BX+$BY" +repage -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 { x = $1; r = $3; g = $4; b = $5
          if (r < 90 && g < 90 && b < 90 && x > dark) dark = x
          if (r > 100 && g < 60 && b < 60 && (red == "" || x < red)) red = x }
          END { print (red == "" || dark == "") ? "none" : red - dark }')
  [ "$gap" != none ] || fail "no path and heading found on the Copy From line"
  [ "$gap" -ge $((3 * CW)) ] || fail "the cut path ends $gap pixels before the heading"
  control_point 1003
  xdotool mousemove $((DX + BX + 20)) "$PY" sleep 0.1 mousemove $((DX + BX + 24)) "$PY"
  sleep 1.5
  tip=
  for w in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
    xwininfo -id "$w" | grep -q 'Map State: IsViewable' || continue
    [ "$w" = "$(printf '0x%x' "$WID")" ] && continue
    tip=$w
  done
  [ -n "$tip" ] || fail "no tooltip appeared over the cut path"
  geometry "$tip"
  [ $((GW * GH)) -gt $((BW * BH * 3 / 2)) ] ||
    fail "the tooltip (${GW}x$GH) is no larger than the cut line (${BW}x$BH)"
  xdotool key Escape
  wait_exit
  ;;

transcript)
  # PM_TRANSCRIPT with the window: an install and an uninstall done by
  # clicks write the lines a headless run of the same actions writes (the
  # end-to-end tests' expected transcripts), but for the move lines.
  start_xvfb
  HELP='C:\OS2\HELP;' new_system
  export HOME=$T/empty-home
  mkdir "$HOME"
  expected=$HERE/../e2e/expected
  same_as_headless() {  # same_as_headless EXPECTED TRANSCRIPT
    diff -u <(grep -v '^move ' "$1") \
      <(sed -E 's/^text 1001 .+$/text 1001 <read-me>/' "$2" | grep -v '^move ') >&2 ||
      fail "the window's transcript differs from $(basename "$1") (move lines aside)"
  }
  start_installer PM_TRANSCRIPT="$T/install.transcript"
  click_help_row 0
  sleep 0.3
  click_control 1                  # Install
  wait_exit
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
  same_as_headless "$expected/full_install.transcript" "$T/install.transcript"
  start_installer PM_TRANSCRIPT="$T/uninstall.transcript"
  click_control 1005               # Uninstall
  answer_boxes click_box_button 0 2  # OK
  wait_exit
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
  same_as_headless "$expected/uninstall_all.transcript" "$T/uninstall.transcript"
  # The window's toolkit keeps its settings in the system root, not in HOME.
  [ -f "$OS2_ROOT/fltk/.fltk/fltk.org/fltk.prefs" ] || fail "FLTK's settings are not in the system root"
  [ -z "$(ls -A "$HOME")" ] || fail "the installer wrote into HOME: $(ls -A "$HOME")"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "PASS [$CASE]"
