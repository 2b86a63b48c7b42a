#!/usr/bin/env bash
# The exit status on request: with PM_EXIT=outcome it is 0 for a finished
# install or uninstall, 1 when a step failed (an error box) and the run
# ended without finishing, 3 when nothing failed but a script line could not
# be carried out (an ignored line), 2 when it ended without finishing and
# nothing failed; without PM_EXIT it is 0 in every case. One row a run.
source "$(dirname "$0")/lib.sh"
CASE=exit_outcome

INSTALL=$'select 1002 C:\\OS2\\HELP\npress 1\n'
UNINSTALL=$'press 1005\nanswer ok\nanswer ok\nanswer ok\nanswer ok\nanswer ok\n'

# row NAME OUTCOME PREPARE SCRIPT: a fresh system, PREPARE (a function or
# :), then the script run with PM_EXIT=outcome and again without.
row() {
  local name=$1 want=$2 prepare=$3 script=$4
  CASE="exit_outcome: $name"
  for mode in outcome unset; do
    new_system
    "$prepare"
    if [ "$mode" = outcome ]; then export PM_EXIT=outcome; else unset PM_EXIT; fi
    run "$script"
    unset PM_EXIT
    local expect=$want
    [ "$mode" = unset ] && expect=0
    check "PM_EXIT=$mode: status $expect (got $(cat "$T/status"))" [ "$(cat "$T/status")" = "$expect" ]
    check "PM_EXIT=$mode: the transcript ends with exit $expect" \
      [ "$(tail -n 1 "$T/transcript")" = "exit $expect" ]
  done
}

installed() { run "$INSTALL"; }
missing_help() { export HELP='C:\OS2\HELP;C:\MISSING\HELP'; }

row "a finished install" 0 : "$INSTALL"
row "a finished uninstall" 0 installed "$UNINSTALL"
row "a failed step, then a second attempt that finishes" 0 missing_help \
  $'select 1002 C:\\MISSING\\HELP\npress 1\nanswer ok\nselect 1002 C:\\OS2\\HELP\npress 1\n'
row "the install directory cannot be made, then Cancel" 1 : \
  $'select 1002 C:\\OS2\\HELP\ntype 300 C:\\NOPE\\VORBEX\npress 1\nanswer ok\n'
row "a pack step fails, then the window is closed" 1 missing_help \
  $'select 1002 C:\\MISSING\\HELP\npress 1\nanswer ok\nclose\n'
row "Cancel before anything" 2 : $'press 2\n'
row "the window closed at once (empty script)" 2 : ''
row "Escape" 2 : $'key esc\n'
row "the uninstall question declined" 2 installed $'press 1005\nanswer cancel\n'
row "an entry that is not in the list" 3 : $'select 1002 C:\\NOPE\npress 1\n'
row "a disabled control" 3 : $'press 1\n'
row "an unknown control" 3 : $'press 4711\n'
row "a line that is no action" 3 : $'push 1\n'
row "a failed step, then a press on a disabled button" 1 : \
  $'select 1002 C:\\OS2\\HELP\ntype 300 C:\\NOPE\\VORBEX\npress 1\nanswer ok\npress 2\n'
row "an ignored line, then a finished install" 0 : $'press 1\nselect 1002 C:\\OS2\\HELP\npress 1\n'

# The first line that could not be carried out is named on standard error,
# with PM_EXIT=outcome only.
CASE="exit_outcome: the first ignored line named"
new_system
PM_EXIT=outcome run $'press 4711\nselect 1002 C:\\NOPE\npress 1\n'
check "status 3" [ "$(cat "$T/status")" = 3 ]
check "one line naming the first" grep -qxF \
  'vorbex: the script could not be followed; the first line not carried out: nosuchcontrol press 4711' "$T/stderr"
check "only that line" [ "$(wc -l < "$T/stderr")" = 1 ]
run $'press 4711\n'
check "without PM_EXIT: status 0 and nothing said" [ "$(cat "$T/status")" = 0 ] && [ ! -s "$T/stderr" ]

CASE="exit_outcome: an unknown PM_EXIT"
new_system
printf '%s' "$INSTALL" > "$T/script"
rc=0
(cd "$T/d/INSTALL" && PM_EXIT=always PM_SCRIPT="$T/script" "$INSTALLER" 2>"$T/stderr") || rc=$?
check "status 1" [ "$rc" = 1 ]
check "a message that names the value and the choice" grep -q 'PM_EXIT=always is not known; PM_EXIT=outcome' "$T/stderr"
check "nothing installed" [ -z "$(find "$C" -maxdepth 1 -iname VORBEX)" ]

finish
