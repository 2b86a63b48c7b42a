#!/usr/bin/env bash
# An install killed (SIGKILL) at a spread of state-changing calls, then run
# again to its end: the rerun finishes, the only copy of the original
# CONFIG.SYS is never lost, SET PATH gains the directory once, and no
# hidden or temporary file of the killed run is left in the folders the
# install writes. strace counts each call and sends the signal at the Nth.
source "$(dirname "$0")/lib.sh"
command -v strace >/dev/null || { echo "strace is needed (scripts/install-deps)" >&2; exit 1; }
SCRIPT=$'select 1002 C:\\OS2\\HELP\npress 1\nanswer ok\nanswer ok\n'

# call:N ... (a full install makes about 130 openat, 100 write, 80
# pwrite64 (the profile), 30 fsync, 27 rename, 12 unlink, 7 mkdir and 3
# ftruncate calls; the profile's second ftruncate is in its checkpoint at
# the end).
for point in openat:20 openat:50 openat:80 openat:100 openat:120 \
             write:10 write:40 write:60 write:80 \
             rename:3 rename:10 rename:16 rename:22 renameat2:1 \
             unlink:2 unlink:6 unlink:10 fsync:5 fsync:15 fsync:26 \
             pwrite64:30 pwrite64:70 mkdir:3 mkdir:6 ftruncate:1 ftruncate:2; do
  call=${point%:*} n=${point#*:}
  CASE="killed at $call number $n"
  new_system
  cp "$C/CONFIG.SYS" "$T/config.original"
  printf '%s' "$SCRIPT" > "$T/script"
  (cd "$T/d/INSTALL" && PM_SCRIPT="$T/script" PM_TRANSCRIPT="$T/transcript.killed" \
     strace -f -o /dev/null -e trace="$call" -e inject="$call":signal=KILL:when="$n" \
     "$INSTALLER" >/dev/null 2>&1) 2>/dev/null || true
  if grep -qx 'exit 0' "$T/transcript.killed" 2>/dev/null; then
    fail "the install ran to its end: the point is past its last $call"
    continue
  fi
  # Whatever the killed run got to, the original is in CONFIG.SYS or a backup.
  check "the original is kept" bash -c 'for f in "$1"/CONFIG.SYS "$1"/CONFIG.0[0-9][0-9]; do
    [ -f "$f" ] && [ "$(sed "s/;C:\\\\VORBEX;//" "$f")" = "$(cat "$2")" ] && exit 0; done; exit 1' _ "$C" "$T/config.original"

  run "$SCRIPT"
  check "the rerun finished" has_line "$T/transcript" 'dismiss 1000 1'
  check "no box in the rerun" [ -z "$(lines_of '^box ')" ]
  check "C:\\VORBEX on SET PATH once" \
    [ "$(grep -c 'SET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\VORBEX;' "$C/CONFIG.SYS")" = 1 ]
  check "a backup holds the original" bash -c 'for f in "$1"/CONFIG.0[0-9][0-9]; do
    cmp -s "$f" "$2" && exit 0; done; exit 1' _ "$C" "$T/config.original"
  left=$(find "$C" \( -name '.*' -o -name '*.tmp' -o -name '*.pk@' \) -printf '%P\n')
  check "no hidden or temporary file left: $left" [ -z "$left" ]
done

finish
