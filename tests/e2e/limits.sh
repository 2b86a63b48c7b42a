#!/usr/bin/env bash
# The directory limits as a table of lengths: each install either finishes
# whole or is refused before anything is written, with a box that names the
# longest length the directory may have. The limit of a directory is the
# longest path the install forms in it: \USERGUIDE.DOC in the install
# directory (\BRENTIVA.EXE without the documentation), \VORBEX.HLP in the
# help directory, the pack file \csource\nelka2.pk@ under the sample
# directory.
source "$(dirname "$0")/lib.sh"
LOG=$T/d/INSTALL/install.log

# dir LENGTH LETTER: C:\ followed by LENGTH - 3 letters.
dir() { printf 'C:\\%s' "$(printf "$2%.0s" $(seq $(($1 - 3))))"; }

# field | length | extra script lines | expected: "installs" or the limit named
for entry in \
  '300|245||installs' \
  '300|246||245' \
  '300|246|check 201 0|installs' \
  '300|247|check 201 0|246' \
  '300|259||245' \
  '302|240||installs' \
  '302|241||240' \
  '302|251||240' \
  '302|259|check 202 0|installs'; do
  IFS='|' read -r field length extra expected <<<"$entry"
  letter=N
  if [ "$field" = 300 ]; then
    # The default sample directory lies in C:\VORBEX, which these do not make.
    letter=V extra=${extra:+$extra$'\n'}'check 202 0'
  fi
  target=$(dir "$length" "$letter")
  CASE="field $field, $length characters${extra:+, $extra}"
  new_system
  run $'select 1002 C:\\OS2\\HELP\ntype '"$field $target"$'\n'"${extra:+$extra$'\n'}"$'press 1\nanswer ok\npress 2\n'
  host=$C/$(printf '%s' "${target#C:\\}")
  if [ "$expected" = installs ]; then
    check "finished" has_line "$T/transcript" 'dismiss 1000 1'
    check "no box" [ -z "$(lines_of '^box ')" ]
    check "ended successfully" grep -qxF $'Installation ended successfully\r' "$LOG"
    if [ "$field" = 302 ] && [ -z "$extra" ]; then
      check "every sample file in place" [ "$(find "$host" -type f | wc -l)" = 13 ]
    elif [ "$field" = 300 ]; then
      check "the program in place" [ -n "$(find "$host" -maxdepth 1 -iname vorbex.exe)" ]
      [[ "$extra" = *'check 201 0'* ]] || check "the documentation in place" [ -f "$host/USERGUIDE.DOC" ]
    fi
  else
    check "refused in a box captioned with it" has_line "$T/transcript" "box error $target"
    check "the box names $expected" grep -qE "^boxtext .*at most $expected characters\.$" "$T/transcript"
    check "refused before any step" [ -z "$(lines_of '^text 1004 Unpacking')" ]
    check "nothing made" [ ! -e "$host" ]
    check "nothing made in C:\\VORBEX" [ ! -e "$C/VORBEX" ]
    check "CONFIG.SYS untouched" [ ! -e "$C/CONFIG.001" ]
    check "nothing saved" [ "$(prf ipm)" = '<unset>' ]
    check "Cancel enabled again" has_line "$T/transcript" 'enable 2 1'
  fi
done

# The help directory, chosen in the list, gets the help file: \VORBEX.HLP.
# (258 is the longest a single host folder name allows.)
for entry in '248|installs' '249|248' '258|248'; do
  IFS='|' read -r length expected <<<"$entry"
  target=$(dir "$length" H)
  CASE="help directory, $length characters"
  new_system
  host=$C/$(printf '%s' "${target#C:\\}")
  mkdir -p "$host"
  export HELP="$target;"
  run $'select 1002 '"$target"$'\npress 1\nanswer ok\npress 2\n'
  if [ "$expected" = installs ]; then
    check "finished" has_line "$T/transcript" 'dismiss 1000 1'
    check "no box" [ -z "$(lines_of '^box ')" ]
    check "the help file in place" [ -n "$(find "$host" -maxdepth 1 -iname vorbex.hlp)" ]
  else
    check "refused in a box captioned with it" has_line "$T/transcript" "box error $target"
    check "the box names $expected" grep -qE "^boxtext The help path .*at most $expected characters\.$" "$T/transcript"
    check "refused before any step" [ -z "$(lines_of '^text 1004 Unpacking')" ]
    check "nothing made" [ ! -e "$C/VORBEX" ]
    check "nothing made in the help directory" [ -z "$(ls -A "$host")" ]
    check "nothing saved" [ "$(prf ipm)" = '<unset>' ]
    check "Cancel enabled again" has_line "$T/transcript" 'enable 2 1'
  fi
done

finish
