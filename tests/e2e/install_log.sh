#!/usr/bin/env bash
# install.log as a person finds it while the run goes on or after it was cut
# short: each line is in the file as soon as it is written (a run ended by a
# signal after the desktop objects keeps every line up to there; with an
# error box up, the start and path lines are there), and of two runs started
# in one folder at the same moment, the log is one run's, whole.
source "$(dirname "$0")/lib.sh"
command -v strace >/dev/null || { echo "strace is needed (scripts/install-deps)" >&2; exit 1; }
SCRIPT=$'select 1002 C:\\OS2\\HELP\npress 1\nanswer ok\nanswer ok\n'
LOG=$T/d/INSTALL/install.log
START_RE='^Install start on [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$'

# stopped_run SIGNAL PATH N SCRIPT-TEXT: runs the install in D:\INSTALL and
# sends it SIGNAL at its Nth system call on the host path PATH, before the
# call runs.
stopped_run() {
  printf '%s' "$4" > "$T/script"
  rm -f "$T/transcript"
  (cd "$T/d/INSTALL" && PM_SCRIPT="$T/script" PM_TRANSCRIPT="$T/transcript" \
     strace -f -o /dev/null -P "$2" -e inject=all:signal="$1":when="$3" \
     "$INSTALLER" >/dev/null 2>&1) 2>/dev/null || true
}

# The log's lines without CR LF; the first (the start line, time-stamped)
# checked, then left out.
log_after_start() {
  check "the log's lines end in CR LF" crlf_only "$LOG"
  check "line 1 is the start line" grep -qE "$START_RE" <(unix_text "$LOG" | head -n 1)
  unix_text "$LOG" | tail -n +2
}

# Ended by a signal when it first touches the CONFIG.SYS working copy: the
# desktop objects are made, the backup name is chosen, and the log has every
# line up to there (lines 2 to 17 of a whole install's log).
for signal in KILL TERM INT HUP; do
  CASE="ended by SIG$signal after the desktop objects"
  new_system
  printf 'an older backup\r\n' > "$C/CONFIG.001"
  stopped_run "$signal" "$C/VORBEX/inst002.tmp" 1 "$SCRIPT"
  check "the run did not end by itself" not grep -qx 'exit [0-9]*' "$T/transcript"
  check "the CONFIG.SYS step began" grep -qx 'text 1004 Read CONFIG.SYS file' "$T/transcript"
  got=$(log_after_start)
  want=$(sed -n '1,16p' "$HERE/expected/full_install.log")
  [ "$got" = "$want" ] || { fail "the log is not lines 2 to 17"; diff -u <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2 || true; }
done

# An error box up: the run is stopped as the box's text reaches the
# transcript (the box is then on the screen). Each row: a script whose
# install fails in a box, and the log as it must stand while the box is up.
BOX_CASES=(
  'install directory cannot be made|type 300 C:\NOPE\VORBEX|Installpath=D:\INSTALL;Helppath=C:\OS2\HELP'
  'sample directory cannot be made|type 302 C:\VORBEX\NOPE\NELKA|Installpath=D:\INSTALL;Helppath=C:\OS2\HELP;Outputpath=C:\VORBEX;Help in EXEPACK-->>unpack Help in EXEPACK done;EXEPACK-->>unpack EXEPACK done;DOCUMENTPACK-->>unpack DOCUMENTPACK done'
)
for row in "${BOX_CASES[@]}"; do
  IFS='|' read -r what line want <<< "$row"
  want=$(tr ';' '\n' <<< "$want")
  CASE="with an error box up: $what"
  script=$'select 1002 C:\\OS2\\HELP\n'"$line"$'\npress 1\nanswer ok\npress 2\n'
  # The transcript line at which the box's text is written, from a run to
  # the end.
  new_system
  run "$script"
  n=$(grep -n -m1 '^boxtext ' "$T/transcript" | cut -d: -f1)
  [ -n "$n" ] || { fail "no box in the run to the end"; continue; }
  new_system
  stopped_run KILL "$T/transcript" "$n" "$script"
  check "stopped with the box up" [ "$(tail -n 1 "$T/transcript" | cut -c1-10)" = 'box error ' ]
  got=$(log_after_start)
  [ "$got" = "$want" ] || { fail "the log differs"; diff -u <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2 || true; }
done

# Two runs started in one folder at the same moment, many times over: the
# second to open the log runs without one (another process has it open), so
# the log is one run's: one start line, and the whole of that run's lines.
PAIRS=${PAIRS:-20}
for pair in $(seq "$PAIRS"); do
  CASE="two runs in one folder, pair $pair"
  new_system
  printf '%s' "$SCRIPT" > "$T/script"
  for n in 1 2; do
    (cd "$T/d/INSTALL" && PM_SCRIPT="$T/script" PM_TRANSCRIPT="$T/transcript$n" "$INSTALLER" \
       >/dev/null 2>&1) &
  done
  wait
  check "the log's lines end in CR LF" crlf_only "$LOG"
  check "one start line" [ "$(grep -c '^Install start on' "$LOG")" = 1 ]
  check "line 1 is the start line" grep -qE "$START_RE" <(unix_text "$LOG" | head -n 1)
  # The log's run either installed first, or waited for the other one and
  # found CONFIG.SYS already holding the directory.
  body=$(unix_text "$LOG" | tail -n +2)
  first=$(sed 's/CONFIG\.002/CONFIG.001/' "$HERE/expected/full_install.log")
  second=$(sed -n '1,15p' "$HERE/expected/full_install.log"; printf '%s\n' \
    'Calculated config backup path C:\CONFIG.002' 'C:\CONFIG.SYS is correct - no alterations required' \
    'Profile Updated' 'Installation ended successfully')
  [ "$body" = "$first" ] || [ "$body" = "$second" ] ||
    { fail "the log is no run's whole log:"; printf '%s\n' "$body" >&2; }
done

finish
