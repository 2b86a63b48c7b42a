#!/usr/bin/env bash
# Failed installs and the button states they leave: the install directory
# cannot be made; a pack step fails, then a help list selection brings
# Install back and a second attempt appends its block to the same log; the
# sample directory cannot be made; a sample directory too long for its
# subdirectories; the uninstall question declined.
source "$(dirname "$0")/lib.sh"
LOG=$T/d/INSTALL/install.log
START_RE='^Install start on [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$'

CASE="install directory cannot be made"
new_system
run $'select 1002 C:\\OS2\\HELP\ntype 300 C:\\NOPE\\VORBEX\npress 1\nanswer ok\npress 1\npress 2\n'
expect_lines '^(enable|box |answer|text 1004|ignored|dismiss)' "$(cat <<'X'
enable 1 0
enable 1005 0
enable 200 0
enable 301 0
enable 203 0
enable 303 0
enable 1 1
text 1004 Ready
enable 2 0
enable 1 0
text 1004 Create Paths
box error C:\NOPE\VORBEX
answer ok
ignored disabled press 1
ignored disabled press 2
dismiss 1000 2
X
)"
check "the box shows rc 3 (path not found)" grep -qE '^boxtext .* rc = 3$' "$T/transcript"
unix_text "$LOG" > "$T/log"
check "log: start, Installpath, Helppath; no Outputpath" \
  [ "$(tail -n +2 "$T/log")" = $'Installpath=D:\\INSTALL\nHelppath=C:\\OS2\\HELP' ]
check "log line 1 is a start line" grep -qE "$START_RE" <(head -n 1 "$T/log")
check "nothing saved in the profile" [ "$(prf ipm)" = '<unset>' ]

CASE="pack step fails, then a second attempt"
new_system
printf 'an older backup\r\n' > "$C/CONFIG.001"
export HELP='C:\OS2\HELP;C:\MISSING\HELP'
run $'select 1002 C:\\MISSING\\HELP\npress 1\nanswer ok\npress 1\npress 1005\nselect 1002 C:\\OS2\\HELP\npress 1\n'
expect_lines '^(enable [12] |enable 1005 |box |answer|text 1004|ignored|user|dismiss)' "$(cat <<'X'
enable 1 0
enable 1005 0
user select 1002 C:\MISSING\HELP
enable 1 1
text 1004 Ready
user press 1
enable 2 0
enable 1 0
text 1004 Create Paths
text 1004 Unpacking help file
box error @unpack Help in EXEPACK
user answer ok
answer ok
enable 2 1
ignored disabled press 1
ignored disabled press 1005
user select 1002 C:\OS2\HELP
enable 1 1
text 1004 Ready
user press 1
enable 2 0
enable 1 0
text 1004 Create Paths
text 1004 Unpacking help file
text 1004 Unpacking executables
text 1004 Unpacking Documentation
text 1004 Unpacking NELKA main files
text 1004 Unpacking NELKA csource files
text 1004 Unpacking NELKA dialog files
text 1004 Creating Folder object
text 1004 Creating Program object
text 1004 Creating Information object
text 1004 Creating Brentiva object
text 1004 Creating CALDOMIR.DOC object
text 1004 Creating TORMILEX.DOC object
text 1004 Read CONFIG.SYS file
text 1004 Update CONFIG.SYS done
text 1004 Closing.. bye-bye
dismiss 1000 1
X
)"
unix_text "$LOG" > "$T/log"
check "the log holds two blocks: 5 lines, then 22" [ "$(wc -l < "$T/log")" = 27 ]
check "block 1 starts with a start line" grep -qE "$START_RE" <(sed -n 1p "$T/log")
check "block 2 starts with a start line" grep -qE "$START_RE" <(sed -n 6p "$T/log")
check "block 1: the failed help step" [ "$(sed -n 2,4p "$T/log")" = $'Installpath=D:\\INSTALL\nHelppath=C:\\MISSING\\HELP\nOutputpath=C:\\VORBEX' ]
check "block 1 ends with UNPACK's error" grep -qE '^Help in EXEPACK-->>Error - rc = [1-9][0-9]*$' <(sed -n 5p "$T/log")
check "block 2 is a whole install" diff -u "$HERE/expected/full_install.log" <(sed -n '7,$p' "$T/log")
check "saved help directory is the second choice" [ "$(prf hpp)" = 'C:\OS2\HELP' ]

CASE="sample directory cannot be made, then Cancel"
new_system
run $'select 1002 C:\\OS2\\HELP\ntype 302 C:\\NOPE\\NELKA\npress 1\nanswer ok\npress 2\n'
check "box captioned with the sample directory" has_line "$T/transcript" 'box error C:\NOPE\NELKA'
check "the box shows rc 3" grep -qE '^boxtext .* rc = 3$' "$T/transcript"
check "Cancel enabled again" has_line "$T/transcript" 'enable 2 1'
check "Cancel ends the run" has_line "$T/transcript" 'dismiss 1000 2'
unix_text "$LOG" > "$T/log"
check "log ends after the documentation" [ "$(tail -n 1 "$T/log")" = 'DOCUMENTPACK-->>unpack DOCUMENTPACK done' ]
check "the product is in place" [ -n "$(find "$C/VORBEX" -maxdepth 1 -iname vorbex.exe)" ]
check "no NELKA file" [ -z "$(find "$C" -ipath '*nelka*')" ]
check "nothing saved in the profile" [ "$(prf ipm)" = '<unset>' ]

# The paths formed under the sample directory must fit 259 characters: a
# sample directory of 252 characters is refused before anything is made
# (limits.sh has the lengths around the limit); with the sample project
# unchecked the length does not matter.
long252='C:\'$(printf 'N%.0s' $(seq 249))
CASE="sample directory of 252 characters"
new_system
run $'select 1002 C:\\OS2\\HELP\ntype 302 '"$long252"$'\npress 1\nanswer ok\npress 2\n'
check "refused in a box captioned with it" has_line "$T/transcript" "box error $long252"
check "nothing made" [ ! -e "$C/VORBEX" ]
check "Cancel enabled again" has_line "$T/transcript" 'enable 2 1'
check "the refusal is logged" grep -qF "Error - NELKA path $long252 is too long" "$LOG"

CASE="long sample directory, sample project unchecked"
new_system
run $'select 1002 C:\\OS2\\HELP\ntype 302 '"$long252"$'\ncheck 202 0\npress 1\n'
check "no box" [ -z "$(lines_of '^box ')" ]
check "finished" has_line "$T/transcript" 'dismiss 1000 1'

CASE="uninstall question declined"
new_system
mkdir -p "$C/VORBEX" && echo program > "$C/VORBEX/VORBEX.EXE"
export HELP='C:\OS2\HELP;D:\TOOLS\HELP'
run $'press 1005\nanswer cancel\npress 1005\npress 2\nselect 1002 C:\\OS2\\HELP\npress 1005\n'
expect_lines '^(enable [12] |enable 1005 |box |answer|text 1004|ignored|user|dismiss)' "$(cat <<'X'
enable 1 0
user press 1005
enable 2 0
enable 1005 0
box warning Uninstall Zedaved Odarer?
user answer cancel
answer cancel
ignored disabled press 1005
ignored disabled press 2
user select 1002 C:\OS2\HELP
enable 1 1
text 1004 Ready
ignored disabled press 1005
user close
dismiss 1000 2
X
)"
check "the question is Are You Sure ?" has_line "$T/transcript" 'boxtext Are You Sure ?'
check "nothing logged" test -f "$LOG" -a ! -s "$LOG"
check "nothing deleted" [ -f "$C/VORBEX/VORBEX.EXE" ]

finish
