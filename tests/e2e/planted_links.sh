#!/usr/bin/env bash
# A symbolic link planted at the name of a file the installer makes for
# itself (the CONFIG.SYS working files, the pack files, the log), pointing at
# a file outside the emulated drives: the install replaces the link and
# finishes, and the outside file keeps its content and its mode. The folders
# on the way are real here; a linked folder is followed as a mounted one
# (the drives themselves are links).
source "$(dirname "$0")/lib.sh"
SCRIPT=$'select 1002 C:\\OS2\\HELP\npress 1\nanswer ok\nanswer ok\n'

# The host path of each name, under the boot drive (C) or D:\INSTALL (D).
NAMES=(
  C/VORBEX/inst001.tmp
  C/VORBEX/inst002.tmp
  C/VORBEX/execute.pk@
  C/VORBEX/doc.pk@
  C/VORBEX/NELKA/nelka1.pk@
  C/VORBEX/NELKA/csource/nelka2.pk@
  C/VORBEX/NELKA/dialogs/nelka3.pk@
  D/INSTALL/install.log
)

# state FILE: what is kept of a file (content and mode).
state() { printf '%s %s\n' "$(stat -c %a "$1")" "$(sha256sum < "$1")"; }

for name in "${NAMES[@]}"; do
  for mode in 644 444; do
    CASE="a link at $name to a file of mode $mode"
    new_system
    mkdir -p "$C/VORBEX/NELKA/csource" "$C/VORBEX/NELKA/dialogs"
    case $name in
      C/*) host=$C/${name#C/} ;;
      D/*) host=$T/d/${name#D/} ;;
    esac
    outside=$T/outside
    rm -f "$outside"
    printf 'outside the drives\r\n' > "$outside"
    chmod "$mode" "$outside"
    before=$(state "$outside")
    ln -s "$outside" "$host"

    run "$SCRIPT"
    check "the install finished" has_line "$T/transcript" 'dismiss 1000 1'
    check "no box" [ -z "$(lines_of '^box ')" ]
    check "the outside file is as it was" [ "$(state "$outside")" = "$before" ]
    check "the link is gone" [ ! -L "$host" ]
    check "the log is whole" grep -qx $'Installation ended successfully\r' "$T/d/INSTALL/install.log"
    check "CONFIG.SYS updated" grep -q 'SET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\VORBEX;' "$C/CONFIG.SYS"
    rm -f "$outside"
  done
done

# A link that leads nowhere is replaced too, and nothing is made where it led.
CASE="a dangling link at install.log"
new_system
ln -s "$T/nowhere/install.log" "$T/d/INSTALL/install.log"
run "$SCRIPT"
check "the install finished" has_line "$T/transcript" 'dismiss 1000 1'
check "the log is a file of its own" [ -f "$T/d/INSTALL/install.log" ] && [ ! -L "$T/d/INSTALL/install.log" ]
check "nothing where the link led" [ ! -e "$T/nowhere" ]

# A linked install directory is a mounted folder: followed, and the product
# lands in the folder it names.
CASE="a linked install directory"
new_system
mkdir -p "$T/elsewhere"
ln -s "$T/elsewhere" "$C/VORBEX"
run "$SCRIPT"
check "the install finished" has_line "$T/transcript" 'dismiss 1000 1'
check "the program is in the linked folder" [ -n "$(find "$T/elsewhere" -maxdepth 1 -iname vorbex.exe)" ]

finish
