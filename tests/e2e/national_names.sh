#!/usr/bin/env bash
# National characters, as an OS/2 system in code page 850 has them: the
# script and the transcript are UTF-8, the host's names too; the install
# directory C:\prüfung is the folder PRÜFUNG that is already there (ü and Ü
# are one letter to the system), and CONFIG.SYS, the log and the profile
# hold the code page's byte for ü, 0x81.
source "$(dirname "$0")/lib.sh"
LOG=$T/d/INSTALL/install.log
export LC_ALL=C  # the checks compare bytes

CASE="install into C:\\prüfung with PRÜFUNG there"
new_system
mkdir -p "$C/PRÜFUNG"
printf 'mine\r\n' > "$C/PRÜFUNG/Notiz.txt"
run $'select 1002 C:\\OS2\\HELP\ntype 300 C:\\prüfung\ntype 302 C:\\prüfung\\NELKA\npress 1\nanswer ok\n'
check "finished" has_line "$T/transcript" 'dismiss 1000 1'
check "no error box" [ -z "$(lines_of '^box ')" ]
check "the transcript shows the typed text in UTF-8" has_line "$T/transcript" 'text 300 C:\prüfung'
check "no second folder beside PRÜFUNG" [ "$(cd "$C" && ls -d [Pp][Rr]*)" = "PRÜFUNG" ]
check "program in PRÜFUNG" [ -n "$(find "$C/PRÜFUNG" -maxdepth 1 -iname vorbex.exe)" ]
check "samples under PRÜFUNG" [ -n "$(find "$C/PRÜFUNG" -mindepth 2 -ipath '*dialogs*' -type f)" ]
check "the file that was there stays" [ "$(cat "$C/PRÜFUNG/Notiz.txt")" = $'mine\r' ]
check "every host name made is UTF-8" [ -z "$(find "$C" -print0 | xargs -0 -n1 basename |
                                              iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 || echo bad)" ]
check "CONFIG.SYS holds 0x81 for ü" grep -qF $'SET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\pr\x81fung;' "$C/CONFIG.SYS"
check "CONFIG.SYS holds no UTF-8 ü" not grep -qF 'ü' "$C/CONFIG.SYS"
check "the log holds 0x81 for ü" grep -qxF $'Outputpath=C:\\pr\x81fung\r' "$LOG"
check "the profile holds 0x81 for ü" [ "$(prf ipm)" = $'C:\\pr\x81fung' ]

run $'press 1005\nanswer ok\nanswer ok\nanswer ok\nanswer ok\n'
check "uninstalled" has_line "$T/transcript" 'dismiss 1000 2'
check "no error box in the uninstall" [ -z "$(lines_of '^box error')" ]
check "no file left in PRÜFUNG" [ -z "$(find "$C/PRÜFUNG" -type f)" ]
check "the log's Deleting texts hold 0x81 for ü" grep -qF $'Deleting C:\\pr\x81fung\\vorbex.exe' "$LOG"

# A directory the code page cannot write is not typed at all: the field
# keeps what it had, and the script says why.
CASE="a typed character 850 lacks"
new_system
run $'type 300 C:\\Ωmega\npress 2\n'
check "the line is ignored for its character" has_line "$T/transcript" 'ignored codepage type 300 C:\Ωmega'
check "nothing made" [ -z "$(find "$C" -maxdepth 1 -iname '*mega')" ]

# Code page 437: ü is 0x81 there too, Ø is not in it; ¢ is 0x9B, where 850
# has ø.
CASE="code page 437"
new_system
export OS2_CODEPAGE=437
run $'select 1002 C:\\OS2\\HELP\ntype 300 C:\\Ørsted\ntype 300 C:\\¢ent\ntype 302 C:\\¢ent\\NELKA\npress 1\nanswer ok\n'
check "Ø is ignored for its character" has_line "$T/transcript" 'ignored codepage type 300 C:\Ørsted'
check "finished" has_line "$T/transcript" 'dismiss 1000 1'
check "the folder has its UTF-8 name" [ -n "$(find "$C/¢ent" -maxdepth 1 -iname vorbex.exe)" ]
check "CONFIG.SYS holds 437's 0x9B for ¢" grep -qF $'C:\\\x9bent;' "$C/CONFIG.SYS"
unset OS2_CODEPAGE

finish
