#!/usr/bin/env bash
# The example scripts of the unattended-install guide do what it says: a
# complete install, then a complete uninstall.
source "$(dirname "$0")/lib.sh"
EXAMPLES=$HERE/../../examples

CASE="examples/install.script"
new_system
run "$(cat "$EXAMPLES/install.script")"
check "the install finished" has_line "$T/transcript" 'dismiss 1000 1'
check "no error" [ -z "$(lines_of '^(error|box error) ')" ]
check "the program is installed" [ -n "$(find "$C/VORBEX" -maxdepth 1 -iname vorbex.exe)" ]

CASE="examples/uninstall.script"
run "$(cat "$EXAMPLES/uninstall.script")"
check "the uninstall finished" grep -q 'Uninstall ended successfully' "$T/d/INSTALL/install.log"
check "no error" [ -z "$(lines_of '^(error|box error) ')" ]
check "no file left in C:\\VORBEX" [ -z "$(find "$C/VORBEX" -type f)" ]

finish
