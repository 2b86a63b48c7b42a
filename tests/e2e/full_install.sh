#!/usr/bin/env bash
# A finished install started from D:\INSTALL with every check box set, boot
# drive C: holding CONFIG.001 but no CONFIG.002, C:\VORBEX not yet on the
# SET PATH line: the log's 22 lines, the files, CONFIG.SYS and its backup,
# the profile, and the whole transcript.
source "$(dirname "$0")/lib.sh"
CASE=full_install

new_system
printf 'an older backup\r\n' > "$C/CONFIG.001"
cp "$C/CONFIG.SYS" "$T/config.before"
run $'select 1002 C:\\OS2\\HELP\npress 1\n'

check "exit status 0" [ "$(cat "$T/status")" = 0 ]
expect_transcript "$HERE/expected/full_install.transcript"

LOG=$T/d/INSTALL/install.log
check "install.log in D:\\INSTALL" [ -f "$LOG" ]
check "the log's lines end in CR LF" crlf_only "$LOG"
unix_text "$LOG" > "$T/log"
check "line 1 is the start line with an asctime stamp" \
  grep -qE '^Install start on (Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}$' \
  <(head -n 1 "$T/log")
if ! diff -u "$HERE/expected/full_install.log" <(tail -n +2 "$T/log") >&2; then
  fail "log lines 2 to 22 differ"
fi
check "the log holds exactly 22 lines" [ "$(wc -l < "$T/log")" = 22 ]

for f in VORBEX.EXE VORBEX.INF BRENTIVA.EXE CALDOMIR.DOC TORMILEX.DOC; do
  check "C:\\VORBEX\\$f installed" [ -n "$(find "$C/VORBEX" -maxdepth 1 -iname "$f" -type f)" ]
done
check "vorbex.hlp in C:\\OS2\\HELP" [ -n "$(find "$C/OS2/HELP" -maxdepth 1 -iname vorbex.hlp -type f -size +0)" ]
for d in NELKA NELKA/csource NELKA/dialogs; do
  check "files in C:\\VORBEX\\$d" [ -n "$(find "$C/VORBEX/$d" -maxdepth 1 -type f)" ]
done
check "no pack file left behind" [ -z "$(find "$C" -iname '*.pk@')" ]
check "no working copy left behind" [ -z "$(find "$C/VORBEX" -maxdepth 1 -iname 'inst00?.tmp')" ]

check "CONFIG.002 holds the old CONFIG.SYS byte for byte" cmp -s "$T/config.before" "$C/CONFIG.002"
check "CONFIG.001 untouched" [ "$(cat "$C/CONFIG.001")" = $'an older backup\r' ]
printf 'BUFFERS=90\r\nSET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\VORBEX;\r\nSET DPATH=C:\\OS2\r\nSET HELP=C:\\OS2\\HELP;\r\nLIBPATH=.;C:\\OS2\\DLL\r\n' > "$T/config.after"
check "CONFIG.SYS has C:\\VORBEX appended to SET PATH" cmp -s "$T/config.after" "$C/CONFIG.SYS"

check "profile ipm" [ "$(prf ipm)" = 'C:\VORBEX' ]
check "profile hpp" [ "$(prf hpp)" = 'C:\OS2\HELP' ]
check "profile spp2" [ "$(prf spp2)" = 'C:\VORBEX\NELKA' ]

# The next run starts from what was saved: the help directory preselected,
# Uninstall offered because VORBEX.EXE is there now.
run ''
check "second run: saved help directory preselected" has_line "$T/transcript" 'list 1002 select 0'
check "second run: status Ready" has_line "$T/transcript" 'text 1004 Ready'
check "second run: Uninstall stays enabled" not starts_with_line 'enable 1005 0'
check "second run: install dir shown" has_line "$T/transcript" 'text 300 C:\VORBEX'

finish
