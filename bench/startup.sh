#!/bin/bash
# Start-up of programs in one run, alternating: the wall time of a headless
# run (the installer loads its dialog, the empty script closes it at once,
# the program ends), and on one fresh Xvfb the time from start to the window
# being mapped (x11_probe). Medians of RUNS alternating runs, after one warm
# run each that is not counted. Prints a Markdown table with the stripped
# size of each file.
#   startup.sh RUNS X11_PROBE TRIVIAL BARE_WINDOW NAME=INSTALLER...
# TRIVIAL is a program that only exits (timed as a headless run); BARE_WINDOW
# an empty FLTK window (timed as a window). With TTY_PROBE and BARE_BOX set
# (tests/tty builds both), also the time to the first full screen on an
# 80x24 pseudo-terminal, against a bare ncurses box; a program without the
# terminal back end gets no figure there.
set -euo pipefail
RUNS=${1:?runs}
PROBE=$(realpath "${2:?x11_probe}")
TRIVIAL=$(realpath "${3:?trivial program}")
BARE=$(realpath "${4:?bare window}")
shift 4
TTY_PROBE=${TTY_PROBE:+$(realpath "$TTY_PROBE")}
BARE_BOX=${BARE_BOX:+$(realpath "$BARE_BOX")}
names=() files=()
for arg in "$@"; do names+=("${arg%%=*}"); files+=("$(realpath "${arg#*=}")"); done

source "$(dirname "$0")/../tests/gui/xvfb.sh"
xvfb_scratch
xvfb_start || { echo "no Xvfb could start" >&2; exit 1; }
DISPLAY_FOR_WINDOW=$DISPLAY
unset DISPLAY

export OS2_ROOT=$T/root OS2_SLEEP_SCALE=0 HELP='C:\OS2\HELP'
mkdir -p "$T/src"
cd "$T/src"
: > "$T/empty.script"

headless_ms() {  # FILE: one headless run, milliseconds
  local start end
  start=$EPOCHREALTIME
  PM_UI=headless PM_SCRIPT="$T/empty.script" "$1" >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", (e - s) * 1000 }'
}
window_ms() {  # TITLE FILE: start to mapped, milliseconds
  DISPLAY=$DISPLAY_FOR_WINDOW PM_UI=fltk "$PROBE" measure 0 "$1" "$2" |
    sed -n 's/.*mapped_ms=\([0-9.]*\).*/\1/p'
}
tty_ms() {  # END FILE: start to the first full screen, milliseconds; nothing on failure
  PM_UI=tty LANG=C.UTF-8 "$TTY_PROBE" 80 24 0 "$1" "$2" 2>/dev/null |
    sed -n 's/.*screen_ms=\([0-9.]*\).* exit=0$/\1/p'
}
median() {
  sort -n | awk 'NF { a[++n] = $1 } END { if (n) printf "%s ms", n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }'
}
stripped() { strip -o "$T/s" "$1" 2>/dev/null && stat -c %s "$T/s"; }

# Warm runs (page cache, font caches).
headless_ms "$TRIVIAL" >/dev/null
window_ms "Bare FLTK Window" "$BARE" >/dev/null
for f in "${files[@]}"; do headless_ms "$f" >/dev/null; window_ms "Vorbex Install" "$f" >/dev/null; done

touch "$T/t.box"
for r in $(seq "$RUNS"); do
  headless_ms "$TRIVIAL" >> "$T/h.trivial"
  window_ms "Bare FLTK Window" "$BARE" >> "$T/w.bare"
  [ -n "$TTY_PROBE" ] && [ -n "$BARE_BOX" ] && tty_ms key "$BARE_BOX" >> "$T/t.box"
  for i in "${!files[@]}"; do
    headless_ms "${files[$i]}" >> "$T/h.$i"
    window_ms "Vorbex Install" "${files[$i]}" >> "$T/w.$i"
    touch "$T/t.$i"
    [ -n "$TTY_PROBE" ] && tty_ms esc "${files[$i]}" >> "$T/t.$i"
  done
done

echo "| program | stripped bytes | headless run | first full terminal screen | start to window mapped |"
echo "|---|---:|---:|---:|---:|"
echo "| trivial program | $(stripped "$TRIVIAL") | $(median < "$T/h.trivial") | | |"
echo "| bare FLTK window | $(stripped "$BARE") | | | $(median < "$T/w.bare") |"
[ -n "$BARE_BOX" ] && echo "| bare ncurses box | $(stripped "$BARE_BOX") | | $(median < "$T/t.box") | |"
for i in "${!files[@]}"; do
  echo "| ${names[$i]} | $(stripped "${files[$i]}") | $(median < "$T/h.$i") | $(median < "$T/t.$i") | $(median < "$T/w.$i") |"
done
echo "(medians of $RUNS runs)"
