#!/usr/bin/env bash
# Two installers started together on one system, many times over: one
# holds the system for its whole command while the other waits, so in every
# interleaving the backup holds the original CONFIG.SYS, the install
# directory is on SET PATH once, and every "Update CONFIG.SYS done" is true.
source "$(dirname "$0")/lib.sh"
PAIRS=${PAIRS:-20}
SCRIPT=$'select 1002 C:\\OS2\\HELP\npress 1\nanswer ok\nanswer ok\nanswer ok\n'

# start N: the installer in D:\RUNn, in the background.
start() {
  mkdir -p "$T/d/RUN$1"
  printf '%s' "$SCRIPT" > "$T/script$1"
  (cd "$T/d/RUN$1" && PM_SCRIPT="$T/script$1" PM_TRANSCRIPT="$T/transcript$1" "$INSTALLER" \
     >/dev/null 2>"$T/stderr$1") &
}

for pair in $(seq "$PAIRS"); do
  CASE="pair $pair"
  new_system
  cp "$C/CONFIG.SYS" "$T/config.original"
  start 1
  start 2
  wait
  check "the backup holds the original" cmp -s "$T/config.original" "$C/CONFIG.001"
  check "no second backup" [ ! -e "$C/CONFIG.002" ]
  check "C:\\VORBEX on SET PATH once" \
    [ "$(grep -c 'SET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\VORBEX;' "$C/CONFIG.SYS")" = 1 ]
  check "CONFIG.SYS otherwise as it was" \
    [ "$(sed 's/;C:\\VORBEX;//' "$C/CONFIG.SYS")" = "$(cat "$T/config.original")" ]
  finished=0
  for n in 1 2; do
    t=$T/transcript$n
    if grep -qxF 'dismiss 1000 1' "$t"; then
      finished=$((finished + 1))
      check "run $n: finished without a box" [ -z "$(grep '^box ' "$t")" ]
    else
      check "run $n: refused in the wait box" grep -qxF 'box error @Wait for the system' "$t"
    fi
  done
  check "at least one run finished" [ "$finished" -ge 1 ]
  check "exactly one run updated CONFIG.SYS" \
    [ "$(cat "$T"/transcript1 "$T"/transcript2 | grep -cxF 'text 1004 Update CONFIG.SYS done')" = 1 ]
  check "no temporary file left" [ -z "$(find "$C" -name '.~*' -o -name '.unpack-*' -o -name 'inst00?.tmp')" ]
done

# A second one that finds the system held past its wait says so in a box
# and changes nothing; the dialog stays usable (Cancel).
CASE="the system held past the wait"
new_system
cp "$C/CONFIG.SYS" "$T/config.original"
coproc HOLDER { exec "$PRF_TOOL" hold '\SEM32\VORBEX\INSTALL'; }
read -r held <&"${HOLDER[0]}"
check "the holder holds it" [ "$held" = held ]
run $'select 1002 C:\\OS2\\HELP\npress 1\nanswer ok\npress 2\n'
kill "$HOLDER_PID"; wait "$HOLDER_PID" 2>/dev/null || true
check "the wait box" has_line "$T/transcript" 'box error @Wait for the system'
check "the box says why" grep -qE '^boxtext Another install or uninstall is changing this system.* rc = 640$' "$T/transcript"
check "nothing unpacked" [ -z "$(lines_of '^text 1004 Unpacking')" ]
check "nothing made" [ ! -e "$C/VORBEX" ]
check "CONFIG.SYS untouched" cmp -s "$T/config.original" "$C/CONFIG.SYS"
check "no backup" [ ! -e "$C/CONFIG.001" ]
check "nothing saved" [ "$(prf ipm)" = '<unset>' ]
check "Cancel ends the run" has_line "$T/transcript" 'dismiss 1000 2'

# A lock that cannot be made at all (its folder is a file) is no wait that
# ran out: the box gives the system's text for the code, and nothing changes.
CASE="the system lock cannot be made"
new_system
rm -rf "$OS2_ROOT/sem32"
: > "$OS2_ROOT/sem32"
cp "$C/CONFIG.SYS" "$T/config.original"
run $'select 1002 C:\\OS2\\HELP\npress 1\nanswer ok\npress 2\n'
check "the lock box" has_line "$T/transcript" 'box error @Wait for the system'
check "the box gives the code's own text" grep -qE '^boxtext SYS[0-9]{4}: .* rc = [0-9]+$' "$T/transcript"
check "no claim of a wait" bash -c "! grep -q 'did not end within' '$T/transcript'"
check "nothing unpacked" [ ! -e "$C/VORBEX" ]
check "CONFIG.SYS untouched" cmp -s "$T/config.original" "$C/CONFIG.SYS"

finish
