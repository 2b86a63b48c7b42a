#!/usr/bin/env bash
# How the bound installer picks its back end, on this machine (X libraries
# installed): the file needs nothing but the C library to start, the window
# back end is really in it (a display that cannot be opened is reported as
# such), and without a usable back end the message says how to choose.
source "$(dirname "$0")/lib.sh"
CASE=backend_choice

# The dynamic section names the C library and its loader and nothing else.
needed=$(readelf -d "$INSTALLER" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
case $needed in
  *libasan*) echo "a sanitizer build: its runtime is a library of its own; not checked" ;;
  *) check "needs only libc and the loader (needs: $needed)" \
       [ "$needed" = "ld-linux-x86-64.so.2 libc.so.6 " ] ;;
esac

# A display number with no server behind it.
free_display() {
  local n=4242
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo ":$n"
}
NO_DISPLAY=$(free_display)

# start ENV...: runs the installer with only these back-end variables set,
# standard input not a terminal; leaves $T/status and $T/stderr.
start() {
  local rc=0
  (cd "$T" && env -u PM_UI -u DISPLAY -u PM_SCRIPT -u PM_TRANSCRIPT "$@" "$INSTALLER" \
     </dev/null >"$T/stdout" 2>"$T/stderr") || rc=$?
  echo "$rc" > "$T/status"
}

new_system
# Each row: the variables, then what the message must say (a regular
# expression), then what it must not say ('-' for nothing).
while IFS='|' read -r vars says never; do
  [ -z "$vars" ] && continue
  # shellcheck disable=SC2086
  start $vars
  check "[$vars] exit status 1" [ "$(cat "$T/status")" = 1 ]
  check "[$vars] says /$says/" grep -qE -- "$says" "$T/stderr"
  check "[$vars] names every choice" grep -q 'PM_UI=headless.*' "$T/stderr"
  check "[$vars] names the terminal choice" grep -q 'PM_UI=tty' "$T/stderr"
  if [ "$never" != - ]; then
    check "[$vars] does not say /$never/" not grep -qE -- "$never" "$T/stderr"
  fi
done <<ROWS
PM_UI=fltk DISPLAY=$NO_DISPLAY|FLTK back end did not start: cannot open the X display "$NO_DISPLAY"|built without
DISPLAY=$NO_DISPLAY|cannot open the X display "$NO_DISPLAY".*; standard input and output are not both a terminal|built without
DISPLAY=|PM_UI is not set and there is no display|FLTK back end did not start
PM_UI=curses|PM_UI=curses is not a back end|-
ROWS

# The window back end leaves no file behind when it is loaded.
check "no temporary copy of the back end left" [ -z "$(find "$T" /tmp -maxdepth 1 -name 'vorbex-fltk-*' 2>/dev/null)" ]

finish
