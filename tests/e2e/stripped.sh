#!/usr/bin/env bash
# The bound installer after a packager's strip step: strip, objcopy
# --strip-debug and strip --strip-unneeded each rewrite a copy of it, and
# every copy still carries its dialog, read-me and packs: the same complete
# install as full_install, byte for byte in its transcript.
source "$(dirname "$0")/lib.sh"
CASE=stripped

BOUND=$INSTALLER
for strip in "strip" "objcopy --strip-debug" "strip --strip-unneeded"; do
  CASE="stripped ($strip)"
  INSTALLER=$T/vorbex-install.stripped
  cp "$BOUND" "$INSTALLER"
  $strip "$INSTALLER" || { fail "$strip failed"; continue; }
  if [ "${strip%% *}" = strip ]; then
    check "$strip made the file smaller" [ "$(stat -c %s "$INSTALLER")" -lt "$(stat -c %s "$BOUND")" ]
  fi
  check "$strip rewrote the file" not cmp -s "$BOUND" "$INSTALLER"

  new_system
  printf 'an older backup\r\n' > "$C/CONFIG.001"
  run $'select 1002 C:\\OS2\\HELP\npress 1\n'
  check "exit status 0" [ "$(cat "$T/status")" = 0 ]
  expect_transcript "$HERE/expected/full_install.transcript"
  check "the read-me is shown" grep -q '^text 1001 .' "$T/transcript"
  check "the install finished" grep -q 'Installation ended successfully' "$T/d/INSTALL/install.log"
  check "C:\\VORBEX\\VORBEX.EXE installed" [ -n "$(find "$C/VORBEX" -maxdepth 1 -iname VORBEX.EXE -type f)" ]
  check "the NELKA sources installed" [ -n "$(find "$C/VORBEX/NELKA/csource" -maxdepth 1 -type f)" ]
done

finish
