#!/usr/bin/env bash
# The check boxes of a finished install: with documentation, samples and the
# desktop folder unchecked only the two program steps and CONFIG.SYS run;
# with "Update CONFIG.SYS" unchecked the edited copy is saved aside. Also: a
# file standing where the sample directory belongs, and a sample directory
# that ends in a backslash.
source "$(dirname "$0")/lib.sh"
LOG=$T/d/INSTALL/install.log

CASE="documentation, samples, desktop folder and CONFIG.SYS update unchecked"
new_system
cp "$C/CONFIG.SYS" "$T/config.before"
run $'select 1002 C:\\OS2\\HELP\ncheck 201 0\ncheck 202 0\ncheck 1007 0\ncheck 1006 0\npress 1\n'
expect_lines '^(box |text 1004 |sleep |dismiss )' "$(cat <<'X'
text 1004 Ready
text 1004 Create Paths
text 1004 Unpacking help file
text 1004 Unpacking executables
text 1004 Read CONFIG.SYS file
sleep 500
text 1004 Required configuration saved
sleep 500
text 1004 Closing.. bye-bye
sleep 500
dismiss 1000 1
X
)"
unix_text "$LOG" > "$T/log"
check "log after the start line" [ "$(tail -n +2 "$T/log")" = "$(cat <<'X'
Installpath=D:\INSTALL
Helppath=C:\OS2\HELP
Outputpath=C:\VORBEX
Help in EXEPACK-->>unpack Help in EXEPACK done
EXEPACK-->>unpack EXEPACK done
Calculated config backup path C:\CONFIG.001
Add - C:\VORBEX - to - set path= - in copied config.sys
Write C:\VORBEX\VORBEX.SYS
Profile Updated
Installation ended successfully
X
)" ]
check "the program is installed" [ -n "$(find "$C/VORBEX" -maxdepth 1 -iname vorbex.exe)" ]
check "no documentation" [ -z "$(find "$C/VORBEX" -iname 'USERGUIDE.DOC')" ]
check "no sample directory" [ ! -e "$C/VORBEX/NELKA" ]
check "no desktop folder" [ -z "$(ls -A "$C/DESKTOP")" ]
check "CONFIG.SYS untouched" cmp -s "$T/config.before" "$C/CONFIG.SYS"
check "no backup made" [ -z "$(find "$C" -maxdepth 1 -iname 'CONFIG.[0-9][0-9][0-9]')" ]
printf 'BUFFERS=90\r\nSET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\VORBEX;\r\nSET DPATH=C:\\OS2\r\nSET HELP=C:\\OS2\\HELP;\r\nLIBPATH=.;C:\\OS2\\DLL\r\n' > "$T/config.after"
aside=$(find "$C/VORBEX" -maxdepth 1 -iname VORBEX.SYS)
check "VORBEX.SYS holds the edited configuration" cmp -s "$T/config.after" "$aside"
check "no working file left" [ -z "$(find "$C/VORBEX" -maxdepth 1 -iname 'inst00?.tmp')" ]
check "the directories are saved" [ "$(prf ipm)" = 'C:\VORBEX' ]

# An ordinary file bearing the sample directory's name counts as present:
# no directory box, but the pack file cannot be made inside it.
CASE="a file where the sample directory belongs"
new_system
mkdir -p "$C/VORBEX" && echo 'not a directory' > "$C/VORBEX/NELKA"
run $'select 1002 C:\\OS2\\HELP\npress 1\nanswer ok\npress 2\n'
expect_lines '^(box |boxtext |enable 2 |dismiss )' "$(cat <<'X'
enable 2 0
box error @Create NELKAPACK
boxtext SYS0029: The system cannot write to the specified device. rc = 29
enable 2 1
dismiss 1000 2
X
)"
unix_text "$LOG" > "$T/log"
check "the log ends with the failed sample pack" \
  [ "$(tail -n 2 "$T/log")" = $'DOCUMENTPACK-->>unpack DOCUMENTPACK done\nNELKAPACK->Error - incorrect output count' ]
check "the file is left as it was" [ "$(cat "$C/VORBEX/NELKA")" = 'not a directory' ]
check "nothing saved in the profile" [ "$(prf ipm)" = '<unset>' ]

# The subdirectory suffixes are appended as they stand; the doubled
# backslash names the same directories.
CASE="a sample directory ending in a backslash"
new_system
run $'select 1002 C:\\OS2\\HELP\ntype 302 C:\\SAMPLES\\\npress 1\n'
check "finished" has_line "$T/transcript" 'dismiss 1000 1'
check "no box" [ -z "$(lines_of '^box ')" ]
for d in SAMPLES SAMPLES/csource SAMPLES/dialogs; do
  check "files in C:\\$d" [ -n "$(find "$C/$d" -maxdepth 1 -type f)" ]
done
check "the directory is saved as typed" [ "$(prf spp2)" = 'C:\SAMPLES\' ]

finish
