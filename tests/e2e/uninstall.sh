#!/usr/bin/env bash
# Uninstall after a finished install: every question answered OK, every
# confirmation declined, and a named file whose deletion fails.
source "$(dirname "$0")/lib.sh"
LOG=$T/d/INSTALL/install.log
INSTALL_SCRIPT=$'select 1002 C:\\OS2\\HELP\npress 1\n'
UNINSTALL_START_RE='^Uninstall start on [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$'

installed_system() {
  new_system
  run "$INSTALL_SCRIPT"
  has_line "$T/transcript" 'dismiss 1000 1' || { echo "the install did not finish" >&2; exit 1; }
  echo 'a file of the user' > "$C/VORBEX/NELKA/csource/MINE.C"
  cp "$C/CONFIG.SYS" "$T/config.installed"
}

CASE="every question answered OK"
installed_system
run $'press 1005\nanswer ok\nanswer ok\nanswer ok\nanswer ok\n'
expect_transcript "$HERE/expected/uninstall_all.transcript"
unix_text "$LOG" > "$T/log"
check "three log lines" [ "$(wc -l < "$T/log")" = 3 ]
check "line 1 is the uninstall start line" grep -qE "$UNINSTALL_START_RE" <(sed -n 1p "$T/log")
check "line 2: the four Deleting texts and the profile line" [ "$(sed -n 2p "$T/log")" = \
  'Deleting C:\OS2\HELP\VORBEX.HLPDeleting C:\VORBEX\vorbex.exeDeleting C:\VORBEX\vorbex.hlpDeleting C:\VORBEX\vorbex.infDelete ini profile' ]
check "line 3" [ "$(sed -n 3p "$T/log")" = 'Uninstall ended successfully' ]
check "help file gone" [ -z "$(find "$C/OS2/HELP" -iname vorbex.hlp)" ]
check "no file left in C:\\VORBEX and the sample dirs" [ -z "$(find "$C/VORBEX" -type f)" ]
check "the directories stay" test -d "$C/VORBEX/NELKA/csource" -a -d "$C/VORBEX/NELKA/dialogs"
check "CONFIG.SYS keeps the change" cmp -s "$T/config.installed" "$C/CONFIG.SYS"
for key in ipm hpp spp2; do
  check "profile $key removed" [ "$(prf $key)" = '<unset>' ]
done
# The next run starts from the defaults and offers no uninstall.
run ''
check "next run: Uninstall disabled" has_line "$T/transcript" 'enable 1005 0'
check "next run: nothing preselected" [ -z "$(lines_of '^list 1002 select')" ]

CASE="every confirmation declined"
installed_system
run $'press 1005\nanswer ok\nanswer cancel\nanswer cancel\nanswer cancel\n'
expect_lines '^(box |answer|text 1004|dismiss)' "$(cat <<'X'
text 1004 Ready
box warning Uninstall Zedaved Odarer?
answer ok
box warning Confirm delete C:\OS2\HELP\VORBEX.HLP
answer cancel
box warning Confirm delete of main program files in C:\VORBEX
answer cancel
box warning Confirm delete of nelka files in C:\VORBEX\NELKA
answer cancel
dismiss 1000 2
X
)"
unix_text "$LOG" > "$T/log"
check "log: start, the profile line, the end" [ "$(tail -n +2 "$T/log")" = $'Delete ini profile\nUninstall ended successfully' ]
check "help file kept" [ -n "$(find "$C/OS2/HELP" -iname vorbex.hlp)" ]
check "program kept" [ -n "$(find "$C/VORBEX" -maxdepth 1 -iname vorbex.exe)" ]
check "samples kept" [ -n "$(find "$C/VORBEX/NELKA" -maxdepth 1 -type f)" ]
check "profile removed all the same" [ "$(prf ipm)" = '<unset>' ]

# A named file that cannot be deleted stops the sequence: its box is
# captioned with its path; nothing after it runs and the profile stays. A
# file without write permission is read-only to the system, which refuses to
# delete it whoever runs the test (root included).
CASE="deletion of vorbex.exe fails"
installed_system
exe=$(find "$C/VORBEX" -maxdepth 1 -iname vorbex.exe)
chmod a-w "$exe"
run $'press 1005\nanswer ok\nanswer ok\nanswer ok\nanswer ok\n'
chmod u+w "$exe"
expect_lines '^(box |answer|text 1004|dismiss)' "$(cat <<'X'
text 1004 Ready
box warning Uninstall Zedaved Odarer?
answer ok
box warning Confirm delete C:\OS2\HELP\VORBEX.HLP
answer ok
text 1004 Deleting C:\OS2\HELP\VORBEX.HLP
box warning Confirm delete of main program files in C:\VORBEX
answer ok
text 1004 Delete main program files
text 1004 Deleting C:\VORBEX\vorbex.exe
box error C:\VORBEX\vorbex.exe
answer ok
dismiss 1000 2
X
)"
check "the box shows rc 5 (access denied)" grep -qE '^boxtext .* rc = 5$' "$T/transcript"
check "no del command ran" [ -n "$(find "$C/VORBEX" -maxdepth 1 -iname vorbex.inf)" ]
check "samples kept" [ -n "$(find "$C/VORBEX/NELKA" -maxdepth 1 -type f)" ]
check "profile kept" [ "$(prf ipm)" = 'C:\VORBEX' ]
unix_text "$LOG" > "$T/log"
check "log: start and the two Deleting texts, no end line" \
  [ "$(tail -n +2 "$T/log")" = 'Deleting C:\OS2\HELP\VORBEX.HLPDeleting C:\VORBEX\vorbex.exe' ]

# Started from the install directory, as a user who copied the installer
# there would: its own log and the running installer are open, so "del"
# cannot delete them; it says so through its return code (32), the box
# shows the command line, and the log keeps every uninstall line.
CASE="uninstall started from the install directory"
installed_system
cp "$INSTALLER" "$C/VORBEX/INSTALL.EXE"
printf '%s' $'press 1005\nanswer ok\nanswer ok\nanswer ok\nanswer ok\nanswer ok\n' > "$T/script"
(cd "$C/VORBEX" && PM_SCRIPT="$T/script" PM_TRANSCRIPT="$T/transcript" ./INSTALL.EXE \
   >"$T/stdout" 2>"$T/stderr") || true
check "the del box, captioned with its command line" has_line "$T/transcript" 'box error del C:\VORBEX\*.*'
check "the box shows rc 32" grep -qE '^boxtext .* rc = 32$' "$T/transcript"
check "the uninstall finished" has_line "$T/transcript" 'dismiss 1000 2'
unix_text "$C/VORBEX/install.log" > "$T/log"
check "the log survived with the uninstall's lines" [ "$(tail -n 1 "$T/log")" = 'Uninstall ended successfully' ]
check "the log starts with the uninstall" grep -qE "$UNINSTALL_START_RE" <(sed -n 1p "$T/log")
check "the running installer stays" cmp -s "$INSTALLER" "$C/VORBEX/INSTALL.EXE"
check "nothing else left in C:\\VORBEX" [ "$(find "$C/VORBEX" -maxdepth 1 -type f -printf '%f\n' | sort | tr '\n' ' ')" = 'INSTALL.EXE install.log ' ]

finish
