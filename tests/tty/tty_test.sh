#!/usr/bin/env bash
# The bound installer in a real terminal: tmux runs it from a shell as a
# person would, types keys into it and reads its screen. One case a run:
#   tty_test.sh CASE INSTALLER PRF_TOOL
# Each case gets a fresh system (tests/e2e/lib.sh); the shell writes the
# installer's exit status and the terminal's settings before and after, so
# that every case also checks that the terminal was put back.
CASE=${1:?case}
shift
source "$(dirname "$0")/../e2e/lib.sh"
SOCKET=vorbex-tty-$$
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
trap 'tm kill-server >/dev/null 2>&1 || true; rm -rf "$T"' EXIT
export LANG=C.UTF-8

# start COLS ROWS [SLEEP_SCALE]: the installer in a new terminal of that
# size, started from D:\INSTALL (START_DIR: another folder of D:); waits
# until the dialog is on the screen. TTY_TERM gives the installer another
# terminal type than tmux's own, TTY_LANG another locale.
start() {
  local cols=$1 rows=$2 scale=${3:-0} dir=$T/d/${START_DIR:-INSTALL}
  tm kill-server >/dev/null 2>&1 || true
  rm -f "$T/ended" "$T/pid" "$T/stty.before" "$T/stty.after"
  # The environment goes into the script: tmux would take a ';' at the end
  # of an argument (HELP's) for the end of its command.
  {
    printf 'export LANG=%q OS2_ROOT=%q HELP=%q OS2_SLEEP_SCALE=%q\n' \
      "${TTY_LANG:-C.UTF-8}" "$OS2_ROOT" "$HELP" "$scale"
    if [ -n "${TTY_TERM-}" ]; then printf 'export TERM=%q\n' "$TTY_TERM"; fi
    printf 'unset PM_SCRIPT PM_TRANSCRIPT DISPLAY PM_UI\n'
    # TRANSCRIPT=1: the window system's transcript, as under headless.
    if [ -n "${TRANSCRIPT-}" ]; then printf 'export PM_TRANSCRIPT=%q\n' "$T/transcript"; fi
    # UI= (empty) leaves PM_UI unset: the program chooses.
    if [ -n "${UI-tty}" ]; then printf 'export PM_UI=%q\n' "${UI-tty}"; fi
  } > "$T/session.sh"
  cat >> "$T/session.sh" <<X
trap 'true' INT
stty -g > "$T/stty.before"
sh -c 'echo \$\$ > "$T/pid"; exec "\$0"' "$INSTALLER"
status=\$?
stty -g > "$T/stty.after"
echo "ended \$status" | tee "$T/ended"
exec sleep 600
X
  mkdir -p "$dir"
  tm new-session -d -s t -x "$cols" -y "$rows" -c "$dir" bash "$T/session.sh"
  [ -n "${NO_DIALOG-}" ] && return 0
  wait_for 'Vorbex Install' || { fail "the dialog did not come up"; screen >&2; finish; }
}

screen() { tm capture-pane -p -t t; }
# The screen with the lines that the terminal wrapped joined again.
joined_screen() { tm capture-pane -p -J -t t; }

wait_for() {  # wait_for TEXT [SECONDS]: TEXT (fixed) on the screen
  local until=$((SECONDS + ${2:-10}))
  while [ $SECONDS -le $until ]; do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}

on_screen() {  # on_screen REGEX...: each a line of the screen
  local re
  for re in "$@"; do
    screen | grep -qE -- "$re" || { fail "not on the screen: /$re/"; screen >&2; }
  done
}

# dimmed TEXT: TEXT is drawn in a look of its own, not the dialog's face
# round it: its attributes or colours change where it starts (grey, dim,
# or the console's dark grey).
dimmed() { tm capture-pane -p -e -t t | grep -qF -- "$1" && tm capture-pane -p -e -t t | grep -qE -- $'\x1b\\[[0-9;]*m'"$1"; }

# The line of the entry field that has the keyboard at the start, up to the
# blanks after its text.
install_to() { screen | grep -o 'Install to .*' | head -n 1 | sed -E 's/  .*//'; }

# TEXT's cell on the screen, 1-based, as "COLUMN;ROW" (a mouse report's).
cell_of() {
  screen | awk -v t="$1" '{ i = index($0, t); if (i) { print i + 2 ";" NR; exit } }'
}

# What tmux knows of the pane's modes: the alternate screen and mouse
# reporting, each 0 when off.
pane_modes() { tm display -p -t t '#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag}'; }

joined_screen_has() { joined_screen | grep -qE -- "$1"; }

keys() {  # keys KEY...: typed one after the other, as a person would
  local k
  for k in "$@"; do
    tm send-keys -t t "$k"
    sleep 0.1
  done
}

# The installer ended with STATUS, the terminal's settings are those it
# started with, and the shell's screen is back without the dialog.
ended() {
  local until=$((SECONDS + ${2:-20}))
  while [ ! -s "$T/ended" ] && [ $SECONDS -le $until ]; do sleep 0.1; done
  check "the installer ended with status $1" [ "$(cat "$T/ended" 2>/dev/null)" = "ended $1" ]
  check "the terminal's settings are put back" cmp -s "$T/stty.before" "$T/stty.after"
  wait_for "ended $1" 5 || fail "the shell's screen is not back"
  check "the dialog is gone from the screen" not wait_for 'Status:-' 0
}

START_TEXTS=(
  'Vorbex Install' 'Copy From +D:\\INSTALL' 'Installation Paths' 'Install to +C:\\VORBEX +'
  'Docs to +as above\.\.\.' 'NELKA to +C:\\VORBEX\\NELKA' 'Help Path' '│C:\\OS2\\HELP +│'
  'Help Information' 'Welcome to Vorbex' 'Status:- +Waiting for Help Path'
  '< Install > +< Cancel > +< Uninstall >' '\[x\] Create Desktop Folder' '\[x\] Update CONFIG\.SYS'
)

# The line a finished run leaves on the shell's screen.
FINISHED_LINE_RE='^Vorbex Install finished: .+\. The log is '

case "$CASE" in
start_80x24)
  new_system
  start 80 24
  on_screen "${START_TEXTS[@]}"
  # Nothing selected, nothing installed: Install and Uninstall are disabled.
  check "Install drawn disabled" dimmed '< Install >'
  check "Uninstall drawn disabled" dimmed '< Uninstall >'
  check "Cancel drawn usable" not dimmed '< Cancel >'
  keys Tab Down
  wait_for 'Status:- Ready' || fail "selecting the help path did not make the dialog Ready"
  check "Install usable once a help path is selected" not dimmed '< Install >'
  check "the dialog fills the width: its title row is the first" \
    [ "$(screen | head -n 1 | grep -c 'Vorbex Install')" = 1 ]
  keys Escape
  ended 0
  ;;
start_120x40)
  new_system
  start 120 40
  on_screen "${START_TEXTS[@]}"
  # Centred with room round it, the title on the frame's top line; the
  # read-me shows its uninstall section, below the fold at 80x24.
  on_screen '^ +┌─+ Vorbex Install ─+┐ *$' 'Select a help path'
  check "rows above the dialog" [ "$(screen | head -n 1 | tr -d ' ')" = '' ]
  keys Escape
  ended 0
  ;;
install)
  # As tests/e2e/full_install.sh, by keys alone: Tab to the help list,
  # Down selects its entry, Tab to Install, Enter. Real pauses, so that
  # the status line is seen during them.
  new_system
  printf 'an older backup\r\n' > "$C/CONFIG.001"
  TRANSCRIPT=1 start 80 24 1
  keys Tab Down
  wait_for 'Status:- Ready' || fail "selecting the help path did not make the dialog Ready"
  keys Tab Enter
  wait_for 'Creating Folder object' 30 || fail "the status line was not seen during a pause"
  ended 0 60
  expect_shown_transcript "$HERE/expected/full_install.transcript"
  LOG=$T/d/INSTALL/install.log
  check "a line on the shell's screen says how it ended and where the log is" \
    joined_screen_has "${FINISHED_LINE_RE}${LOG}\.\$"
  check "the log's lines end in CR LF" crlf_only "$LOG"
  unix_text "$LOG" > "$T/log"
  check "the log holds exactly 22 lines" [ "$(wc -l < "$T/log")" = 22 ]
  if ! diff -u "$HERE/expected/full_install.log" <(tail -n +2 "$T/log") >&2; then
    fail "log lines 2 to 22 differ"
  fi
  for f in VORBEX.EXE VORBEX.INF BRENTIVA.EXE CALDOMIR.DOC TORMILEX.DOC; do
    check "C:\\VORBEX\\$f installed" [ -n "$(find "$C/VORBEX" -maxdepth 1 -iname "$f" -type f)" ]
  done
  check "vorbex.hlp in C:\\OS2\\HELP" [ -n "$(find "$C/OS2/HELP" -maxdepth 1 -iname vorbex.hlp -type f -size +0)" ]
  check "CONFIG.002 made" [ -f "$C/CONFIG.002" ]
  check "profile ipm" [ "$(prf ipm)" = 'C:\VORBEX' ]
  ;;
errorbox)
  # An install directory that cannot be made: the error box, answered by
  # Enter; the dialog stays; Escape then ends the run as Cancel.
  new_system
  start 80 24
  keys End
  for _ in 1 2 3 4 5 6 7 8 9; do keys BSpace; done
  tm send-keys -t t -l 'C:\NOPE\VORBEX'
  keys Tab Down Tab Enter
  wait_for 'Error: C:\NOPE\VORBEX' || fail "no error box"
  on_screen 'SYS0003: The system cannot find the path specified\. rc = 3' '< OK >'
  keys Enter
  wait_for 'Status:- Create Paths' || fail "the status after the failure"
  check "the box is gone" not wait_for 'Error: C:\NOPE\VORBEX' 0
  keys Escape
  ended 0
  unix_text "$T/d/INSTALL/install.log" > "$T/log"
  check "log: start, Installpath, Helppath" \
    [ "$(tail -n +2 "$T/log")" = $'Installpath=D:\\INSTALL\nHelppath=C:\\OS2\\HELP' ]
  ;;
uninstall_yes|uninstall_no)
  new_system
  run $'select 1002 C:\\OS2\\HELP\npress 1\n'
  has_line "$T/transcript" 'dismiss 1000 1' || { fail "the headless install did not finish"; finish; }
  TRANSCRIPT=1 start 100 30
  wait_for 'Status:- Ready' || fail "the saved help path is not preselected"
  keys Tab Tab Tab Tab Enter  # entry field, list, Install, Cancel, Uninstall
  wait_for 'Warning: Uninstall Zedaved Odarer?' || fail "no uninstall question"
  on_screen 'Are You Sure \?' '< OK > +< Cancel >'
  keys Enter
  wait_for 'Warning: Confirm delete C:\OS2\HELP\VORBEX.HLP' || fail "no first confirmation"
  answer=Enter
  [ "$CASE" = uninstall_no ] && answer=Escape
  keys "$answer"
  wait_for 'Warning: Confirm delete of main program files in C:\VORBEX' || fail "no second confirmation"
  keys "$answer"
  wait_for 'Warning: Confirm delete of nelka files in C:\VORBEX\NELKA' || fail "no third confirmation"
  keys "$answer"
  ended 0
  check "the shell's screen says how the uninstall ended" \
    joined_screen_has "${FINISHED_LINE_RE}$T/d/INSTALL/install.log\.\$"
  check "profile removed" [ "$(prf ipm)" = '<unset>' ]
  unix_text "$T/d/INSTALL/install.log" > "$T/log"
  check "the log ends the uninstall" [ "$(tail -n 1 "$T/log")" = 'Uninstall ended successfully' ]
  if [ "$CASE" = uninstall_yes ]; then
    expect_shown_transcript "$HERE/expected/uninstall_all.transcript"
    check "help file gone" [ -z "$(find "$C/OS2/HELP" -iname vorbex.hlp)" ]
    check "no file left in C:\\VORBEX" [ -z "$(find "$C/VORBEX" -type f)" ]
  else
    check "help file kept" [ -n "$(find "$C/OS2/HELP" -iname vorbex.hlp)" ]
    check "program kept" [ -n "$(find "$C/VORBEX" -maxdepth 1 -iname vorbex.exe)" ]
    check "samples kept" [ -n "$(find "$C/VORBEX/NELKA" -maxdepth 1 -type f)" ]
  fi
  ;;
chosen)
  # Without PM_UI and without a display, a terminal gets the terminal back end.
  new_system
  UI='' start 80 24
  on_screen "${START_TEXTS[@]}"
  keys Escape
  ended 0
  ;;
scrolling)
  # An entry field scrolls to its cursor; the read-me scrolls by keys.
  new_system
  start 80 24
  keys End
  tm send-keys -t t -l '\A_DIRECTORY_NAME_FAR_TOO_LONG_FOR_THE_FIELD_ON_THE_SCREEN'
  wait_for 'FIELD_ON_THE_SCREEN' || fail "the field does not follow its cursor"
  check "the field's start scrolled out of sight" not wait_for 'Install to C:\VORBEX' 0
  keys Home
  wait_for 'Install to C:\VORBEX\A_DIRECTORY' || fail "Home does not bring back the field's start"
  check "Uninstalling is below the read-me's fold" not wait_for 'Uninstalling' 0
  keys Tab Tab Tab  # the list, Cancel (Install and Uninstall are disabled), the read-me
  keys PPage NPage NPage
  wait_for 'Uninstalling' || fail "Page Down does not scroll the read-me"
  keys End
  wait_for 'Enjoy your work!' || fail "End does not show the read-me's end"
  check "the read-me's start scrolled out of sight" not wait_for 'Welcome to Vorbex' 0
  keys Home
  wait_for 'Welcome to Vorbex' || fail "Home does not show the read-me's start"
  keys Escape
  ended 0
  check "the long path was not installed to" [ ! -e "$C/VORBEX" ]
  ;;
escape)
  new_system
  start 80 24
  keys Escape
  ended 0
  check "nothing said after a Cancel" [ "$(screen | grep -v '^$' | tail -n 1)" = 'ended 0' ]
  check "no line of a finished run" not joined_screen_has "$FINISHED_LINE_RE"
  check "the log was opened" [ -f "$T/d/INSTALL/install.log" ]
  check "the log was closed empty" [ ! -s "$T/d/INSTALL/install.log" ]
  check "nothing installed" [ ! -e "$C/VORBEX" ]
  ;;
resize)
  new_system
  start 100 30
  on_screen '┌─+ Vorbex Install ─+┐'
  tm resize-window -t t -x 80 -y 24
  wait_for '< Uninstall >' || true
  sleep 0.3
  check "at 80x24 the title is the first row, without a frame" \
    [ "$(screen | head -n 1 | grep -c '^ *Vorbex Install *$')" = 1 ]
  on_screen "${START_TEXTS[@]}"
  tm resize-window -t t -x 60 -y 20
  wait_for 'The terminal is 60 x 20.' || fail "no notice in a terminal too small"
  tm resize-window -t t -x 100 -y 30
  wait_for '┌' || fail "the dialog did not come back"
  on_screen "${START_TEXTS[@]}"
  keys Escape
  ended 0
  ;;
sigterm)
  new_system
  start 80 24
  kill -TERM "$(cat "$T/pid")"
  ended 143
  ;;
sigint)
  new_system
  start 80 24
  keys C-c
  ended 130
  ;;
sighup)
  # The terminal going away: the run ends as Cancel.
  new_system
  start 80 24
  kill -HUP "$(cat "$T/pid")"
  local_until=$((SECONDS + 10))
  while [ ! -s "$T/ended" ] && [ $SECONDS -le $local_until ]; do sleep 0.1; done
  check "ended as Cancel, status 0" [ "$(cat "$T/ended" 2>/dev/null)" = 'ended 0' ]
  check "the log was opened" [ -f "$T/d/INSTALL/install.log" ]
  check "the log was closed by Cancel, empty" [ ! -s "$T/d/INSTALL/install.log" ]
  ;;
keys_table)
  # What terminals send for keys, whether or not the terminal description
  # names them, typed into the first entry field: none ends the dialog or
  # leaves characters in the field; Home, End and Delete in their other
  # forms act; then a lone Escape cancels.
  SEQUENCES=(
    '1b 61:Alt+a' '1b 58:Alt+X' '1b 5b 31 7e:Home (ESC [ 1 ~)' '1b 5b 34 7e:End (ESC [ 4 ~)'
    '1b 5b 37 7e:Home (ESC [ 7 ~)' '1b 5b 38 7e:End (ESC [ 8 ~)' '1b 4f 48:Home (ESC O H)'
    '1b 4f 46:End (ESC O F)' '1b 5b 48:Home (ESC [ H)' '1b 5b 46:End (ESC [ F)'
    '1b 5b 35 7e:Page Up (ESC [ 5 ~)' '1b 5b 36 7e:Page Down (ESC [ 6 ~)'
    '1b 5b 5b 41:F1 of the console (ESC [ [ A)' '1b 4f 50:F1 of xterm (ESC O P)'
    '1b 5b 31 31 7e:F1 of a VT220 (ESC [ 1 1 ~)' '1b 5b 31 35 7e:F5' '1b 5b 32 7e:Insert'
    '1b 5b 31 3b 35 43:Control+Right' '1b 1b 5b 41:Alt+Up' '1b 5b 49:a focus report'
    '1b 5b 3c 30 3b 31 3b 31 6d:a mouse release' '1b 5b 3c 36 35 3b 31 3b 31 4d:a wheel step'
  )
  # hex, then the text typed after it, then the field's text
  EFFECTS=(
    '1b 5b 34 7e|Z|Install to C:\VORBEXZ' '1b 5b 31 7e|A|Install to AC:\VORBEXZ'
    '1b 5b 33 7e||Install to A:\VORBEXZ' '1b 4f 46|E|Install to A:\VORBEXZE'
    '1b 5b 37 7e|H|Install to HA:\VORBEXZE' '1b 5b 38 7e|e|Install to HA:\VORBEXZEe'
    '1b 4f 48|h|Install to hHA:\VORBEXZEe'
  )
  for term in xterm-256color vt100 linux; do
    new_system
    TTY_TERM=$term start 80 24
    before=$(install_to)
    for row in "${SEQUENCES[@]}"; do
      # shellcheck disable=SC2086  # the bytes are words
      tm send-keys -t t -H ${row%%:*}
      sleep 0.15
      check "$term: the dialog stays up after ${row#*:}" wait_for '< Cancel >' 0
      check "$term: ${row#*:} leaves the field's text as it was" [ "$(install_to)" = "$before" ]
    done
    for row in "${EFFECTS[@]}"; do
      IFS='|' read -r hex typed expected <<< "$row"
      # shellcheck disable=SC2086
      tm send-keys -t t -H $hex
      sleep 0.15
      [ -n "$typed" ] && tm send-keys -t t -l "$typed"
      wait_for "$expected" 2 || fail "$term: after $hex and '$typed' the field is not '$expected': '$(install_to)'"
    done
    keys Escape
    ended 0
    check "$term: the lone Escape cancelled (the log closed empty)" [ ! -s "$T/d/INSTALL/install.log" ]
  done
  ;;
mouse_install)
  # A real click: the press, and its release 100 ms later while the
  # install has begun. The run ends by itself, with no further input.
  new_system
  start 80 24 1
  keys Tab Down
  wait_for 'Status:- Ready' || fail "selecting the help path did not make the dialog Ready"
  check "the terminal reports the mouse" [ "$(pane_modes)" = '1 1 1' ]
  at=$(cell_of '< Install >')
  tm send-keys -t t -l $'\e[<0;'"$at"'M'
  sleep 0.1
  tm send-keys -t t -l $'\e[<0;'"$at"'m'
  wait_for 'Creating Folder object' 30 || fail "the click did not start the install"
  ended 0 60
  check "the install finished" \
    [ "$(unix_text "$T/d/INSTALL/install.log" | tail -n 1)" = 'Installation ended successfully' ]
  check "mouse reporting is off again" [ "$(pane_modes)" = '0 0 0' ]
  ;;
disabled_looks)
  # Install and Uninstall start disabled, Cancel usable: on every kind of
  # terminal a person sees which is which (grey, dim, the console's dark
  # grey, or dashes for the brackets where there is nothing else).
  for term in xterm-256color screen-256color linux vt100; do
    new_system
    TTY_TERM=$term start 80 24
    if [ "$term" = vt100 ]; then
      on_screen '- Install - +< Cancel > +- Uninstall -'
    else
      check "$term: Install drawn disabled" dimmed '< Install >'
      check "$term: Uninstall drawn disabled" dimmed '< Uninstall >'
      check "$term: Cancel drawn usable" not dimmed '< Cancel >'
      check "$term: the disabled field drawn disabled" dimmed 'as above...'
    fi
    keys Tab Down
    wait_for 'Status:- Ready' || fail "$term: selecting the help path did not make the dialog Ready"
    if [ "$term" = vt100 ]; then
      on_screen '< Install > +< Cancel > +- Uninstall -'
    else
      check "$term: Install usable once a help path is selected" not dimmed '< Install >'
    fi
    keys Escape
    ended 0
  done
  ;;
signals)
  # Every signal that ends a process by default, sent to an idle dialog:
  # the terminal is put back (its settings, the shell's screen, no mouse
  # reporting) and the signal still ends the program.
  new_system
  for sig in USR1 USR2 ALRM PIPE XFSZ XCPU VTALRM PROF SYS TRAP QUIT TERM RTMIN; do
    start 80 24
    check "SIG$sig: the dialog's screen reports the mouse" [ "$(pane_modes)" = '1 1 1' ]
    kill -s "$sig" "$(cat "$T/pid")"
    ended $((128 + $(kill -l "$sig")))
    check "SIG$sig: the shell's screen is back, without mouse reporting" [ "$(pane_modes)" = '0 0 0' ]
  done
  ;;
codepage)
  # A folder beyond ASCII (its OS/2 name in code page 850): the dialog shows
  # its characters, takes typed ones the page has and refuses the others;
  # with LANG=C each shows as '?'.
  new_system
  START_DIR='Café crème, grüße' start 80 24
  on_screen 'Copy From D:\\Café crème, grüße'
  tm send-keys -t t -l ' Ærø€✓ß'
  wait_for 'Install to C:\VORBEX Ærøß' || fail "typed characters of the code page were not taken"
  check "characters that the code page lacks are refused" [ "$(install_to)" = 'Install to C:\VORBEX Ærøß' ]
  keys Escape
  ended 0
  TTY_LANG=C START_DIR='Café crème, grüße' start 80 24
  on_screen 'Copy From D:\\Caf\? cr\?me, gr\?\?e'
  keys Escape
  ended 0
  ;;
readme_codepage)
  # The installer bound with a read-me written in code page 850, as its
  # template says: the read-me shows its characters, or '?' for each where
  # the locale has none, never dropping one.
  mkdir -p "$T/rc"
  sed "s|\"../app/dialog_ids.h\"|\"$VORBEX_SOURCE/app/dialog_ids.h\"|" \
    "$VORBEX_SOURCE/resources/install.rc" > "$T/rc/install.rc"
  cp "$VORBEX_SOURCE/resources/vorbex.ico" "$T/rc/"
  printf 'Caf\x82 cr\x8Ame, gr\x81\xE1e\r\n' > "$T/rc/readme.txt"
  "$VORBEX_RC" -I "$VORBEX_PACKS" "$T/rc/install.rc" "$VORBEX_UNBOUND" "$T/vorbex-install" ||
    { fail "rc could not bind the read-me"; finish; }
  INSTALLER=$T/vorbex-install
  for term in xterm-256color linux; do
    new_system
    TTY_TERM=$term start 80 24
    on_screen 'Café crème, grüße'
    keys Escape
    ended 0
    TTY_LANG=C TTY_TERM=$term start 80 24
    on_screen 'Caf\? cr\?me, gr\?\?e'
    keys Escape
    ended 0
  done
  ;;
suspend)
  # ^Z in an interactive shell: the shell gets its terminal back (its
  # settings, its screen, no mouse reports) and fg brings the dialog back,
  # taking keys again.
  new_system
  printf 'export LANG=C.UTF-8 OS2_ROOT=%q HELP=%q OS2_SLEEP_SCALE=0 PM_UI=tty\nunset DISPLAY\n' \
    "$OS2_ROOT" "$HELP" > "$T/env.sh"
  tm kill-server >/dev/null 2>&1 || true
  tm new-session -d -s t -x 80 -y 24 -c "$T/d/INSTALL" bash --norc --noprofile -i
  # One job: the shell would go on to the echo when the installer stopped.
  tm send-keys -t t -l "(. $T/env.sh; stty -g > $T/stty.before; $INSTALLER; echo \"ended \$?\" > $T/ended)"
  tm send-keys -t t Enter
  wait_for 'Vorbex Install' || { fail "the dialog did not come up"; finish; }
  check "the dialog's screen reports the mouse" [ "$(pane_modes)" = '1 1 1' ]
  keys C-z
  wait_for 'Stopped' || fail "^Z did not suspend the installer"
  check "suspended: the shell's screen, without mouse reporting" [ "$(pane_modes)" = '0 0 0' ]
  tm send-keys -t t -l "stty -g > $T/stty.after"
  tm send-keys -t t Enter
  sleep 0.3
  check "suspended: the shell's settings" cmp -s "$T/stty.before" "$T/stty.after"
  tm send-keys -t t -l fg
  tm send-keys -t t Enter
  wait_for 'Status:- ' || fail "fg did not bring the dialog back"
  check "resumed: the mouse is reported again" [ "$(pane_modes)" = '1 1 1' ]
  keys Tab Down
  wait_for 'Status:- Ready' || fail "the dialog takes no keys after fg"
  keys Escape
  limit=$((SECONDS + 10))
  while [ ! -s "$T/ended" ] && [ $SECONDS -le $limit ]; do sleep 0.1; done
  check "ended as Cancel" [ "$(cat "$T/ended" 2>/dev/null)" = 'ended 0' ]
  check "the shell's screen is back" [ "$(pane_modes)" = '0 0 0' ]
  ;;
dumb)
  # A terminal type that cannot place the cursor is refused as one that is
  # not known: the same message, no dialog.
  new_system
  for term in dumb no-such-terminal; do
    NO_DIALOG=1 TTY_TERM=$term start 80 24
    ended 1
    check "TERM=$term refused with the message of an unknown type" \
      joined_screen_has "the terminal type \"$term\" is not known here \(TERM\)"
  done
  ;;
*)
  echo "no such case: $CASE" >&2
  exit 2
  ;;
esac
finish
