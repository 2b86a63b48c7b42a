#!/usr/bin/env bash
# The dialog start: the help list from HELP, the saved help directory
# preselected (with the same case only), Uninstall offered only when the
# installed program file is there, the title, the centred position, the
# source directory and the saved paths.
source "$(dirname "$0")/lib.sh"

# HELP value | the list lines expected, separated by "|"
long=$(printf 'C:\\%0300d' 0)
help_cases=(
  'C:\OS2\HELP;;D:\TOOLS\HELP;|list 1002 insert 0 C:\OS2\HELP|list 1002 insert 1 D:\TOOLS\HELP'
  'D:\TOOLS\HELP;C:\OS2\HELP|list 1002 insert 0 D:\TOOLS\HELP|list 1002 insert 0 C:\OS2\HELP'
  'C:\OS2\HELP|list 1002 insert 0 C:\OS2\HELP'
  ';|'
  '   |list 1002 insert 0    '
  "$long;C:\\OS2\\HELP|list 1002 insert 0 C:\\OS2\\HELP"
)
for entry in "${help_cases[@]}"; do
  help=${entry%%|*}
  CASE="HELP=${help:0:40}"
  new_system
  export HELP=$help
  run ''
  expect_lines '^list 1002 ' "$(printf '%s' "${entry#*|}" | tr '|' '\n')"
  check "Install disabled, nothing selected" has_line "$T/transcript" 'enable 1 0'
  check "no selection without a saved help directory" [ -z "$(lines_of '^list 1002 select')" ]
done

# HELP not set at all: CONFIG.SYS has no SET HELP line either.
CASE="HELP unset"
new_system
printf 'SET PATH=C:\\OS2\r\n' > "$C/CONFIG.SYS"
unset HELP
run $'select 1002 C:\\OS2\\HELP\npress 1\n'
expect_lines '^list 1002 ' ''
check "selecting in an empty list is ignored" has_line "$T/transcript" 'ignored nosuchitem select 1002 C:\OS2\HELP'
check "Install stays disabled" has_line "$T/transcript" 'ignored disabled press 1'
check "the run ends as Cancel" has_line "$T/transcript" 'dismiss 1000 2'

# Saved help directory | HELP | lines expected | lines not expected
CASE="preselection"
for entry in \
  'C:\OS2\HELP|D:\TOOLS\HELP;C:\OS2\HELP|list 1002 select 0|' \
  'D:\TOOLS\HELP|D:\TOOLS\HELP;C:\OS2\HELP|list 1002 select 1|' \
  'c:\os2\help|D:\TOOLS\HELP;C:\OS2\HELP||list 1002 select' \
  'C:\OS2\HEL|C:\OS2\HELP||list 1002 select'; do
  IFS='|' read -r saved help want notwant <<<"$entry"
  CASE="saved help $saved"
  new_system
  export HELP=$help
  "$PRF_TOOL" set 'Program Maintenance VORBEX' hpp "$saved"
  run ''
  if [ -n "$want" ]; then
    check "$want" has_line "$T/transcript" "$want"
    expect_lines '^(enable 1 |text 1004 )' $'enable 1 0\nenable 1 1\ntext 1004 Ready'
  else
    check "no selection" [ -z "$(lines_of "^$notwant")" ]
    expect_lines '^(enable 1 |text 1004 )' 'enable 1 0'
  fi
done

# What is at C:\VORBEX\VORBEX.EXE | Uninstall enabled (1) or not (0)
for entry in 'nothing|0' 'file VORBEX.EXE|1' 'file vorbex.exe|1' 'directory VORBEX.EXE|0'; do
  IFS='|' read -r what enabled <<<"$entry"
  CASE="Uninstall with $what"
  new_system
  mkdir -p "$C/VORBEX"
  case $what in
    file*) echo program > "$C/VORBEX/${what#file }" ;;
    directory*) mkdir "$C/VORBEX/${what#directory }" ;;
  esac
  run 'press 1005'
  if [ "$enabled" = 1 ]; then
    check "Uninstall enabled" not starts_with_line 'enable 1005 0'
    check "Uninstall can be pressed" has_line "$T/transcript" 'box warning Uninstall Zedaved Odarer?'
  else
    check "Uninstall disabled" starts_with_line 'enable 1005 0'
    check "Uninstall cannot be pressed" has_line "$T/transcript" 'ignored disabled press 1005'
  fi
done

# Saved install and sample directories are shown; Uninstall looks in the
# saved install directory.
CASE="saved paths"
new_system
mkdir -p "$T/d/APPS"
echo program > "$T/d/APPS/VORBEX.EXE"
"$PRF_TOOL" set 'Program Maintenance VORBEX' ipm 'D:\APPS'
"$PRF_TOOL" set 'Program Maintenance VORBEX' spp2 'D:\APPS\SAMPLE'
run ''
check "install dir shown" has_line "$T/transcript" 'text 300 D:\APPS'
check "sample dir shown" has_line "$T/transcript" 'text 302 D:\APPS\SAMPLE'
check "Uninstall enabled for D:\\APPS" not starts_with_line 'enable 1005 0'

# The start itself, whole: title, centring, rows, source directory.
CASE="start transcript"
new_system
run ''
expect_transcript "$HERE/expected/dialog_start.transcript"
check "exit status 0 after a close" [ "$(cat "$T/status")" = 0 ]
check "the log is created empty" test -f "$T/d/INSTALL/install.log" -a ! -s "$T/d/INSTALL/install.log"

# A close request that does not come from the buttons ends the run as Cancel.
for action in 'close' 'key esc'; do
  CASE="$action"
  new_system
  run "$action"
  expect_lines '^(user|dismiss|exit) ' "$(printf 'user %s\ndismiss 1000 2\nexit 0' "$action")"
  check "exit status 0" [ "$(cat "$T/status")" = 0 ]
done

# Screen | the move expected
for entry in '1024x768|move 1000 62 218' '1280x1024|move 1000 190 346' '800x300|move 1000 -50 -16'; do
  IFS='|' read -r screen want <<<"$entry"
  CASE="centred on $screen"
  new_system
  PM_SCREEN=$screen run ''
  expect_lines '^move ' "$want"
done

# Started from the root of D:: the source is "D:" and the log D:\install.log.
CASE="started from D:"
new_system
run '' "$T/d"
check "Copy From shows D:" has_line "$T/transcript" 'text 1003 D:'
check "the log is D:\\install.log" [ -f "$T/d/install.log" ]

finish
