#!/usr/bin/env bash
# An installer whose dialog cannot be loaded (here: the program without its
# bound resources) ends at once with a message and the status 1, instead of
# polling forever for a dialog that is not there; it touches nothing.
source "$(dirname "$0")/lib.sh"
CASE=no_dialog

new_system
run 'press 1'
check "exit status 1" [ "$(cat "$T/status")" = 1 ]
check "a message on standard error" grep -q 'install dialog (resource 1000) cannot be loaded' "$T/stderr"
check "the transcript holds only the exit" [ "$(cat "$T/transcript")" = 'exit 1' ]
check "no log" [ ! -e "$T/d/INSTALL/install.log" ]

finish
