#!/bin/bash
# Measures the installer's window against a bare FLTK window, in one run on
# one fresh Xvfb: the time from start to the window being mapped, and the CPU
# time of 10 s of idling in the 1 ms polling loop, also with every pause
# scaled to nothing (OS2_SLEEP_SCALE=0), against the floor of a loop that
# only sleeps 1 ms. Runs alternate between the programs. Prints a Markdown
# table.
#   measure_window.sh INSTALLER BARE_WINDOW X11_PROBE SLEEP_LOOP [RUNS]
set -euo pipefail

INSTALLER=${1:?installer path}
BARE=${2:?bare_window path}
PROBE=${3:?x11_probe path}
SLEEP_LOOP=${4:?sleep_loop path}
RUNS=${5:-5}
IDLE=10
INSTALLER=$(realpath "$INSTALLER") BARE=$(realpath "$BARE") PROBE=$(realpath "$PROBE")
SLEEP_LOOP=$(realpath "$SLEEP_LOOP")

source "$(dirname "$0")/xvfb.sh"
xvfb_scratch

xvfb_start || { echo "no Xvfb could start" >&2; exit 1; }

export OS2_ROOT=$T/root PM_UI=fltk HELP='C:\OS2\HELP'
unset OS2_SLEEP_SCALE
mkdir -p "$T/src"

# One line per run and program, the programs taking turns:
# mapped_ms=... idle_cpu_ms=... idle_s=... exit=...
measure_all() {
  local r
  for r in $(seq "$RUNS"); do
    (cd "$T/src" && "$PROBE" measure "$IDLE" "Vorbex Install" "$INSTALLER") >> "$T/installer"
    (cd "$T/src" && OS2_SLEEP_SCALE=0 "$PROBE" measure "$IDLE" "Vorbex Install" "$INSTALLER") \
      >> "$T/installer0"
    (cd "$T/src" && "$PROBE" measure "$IDLE" "Bare FLTK Window" "$BARE") >> "$T/bare"
    # No window: mapped in no time.
    (cd "$T/src" && "$PROBE" idle "$IDLE" "$SLEEP_LOOP" | sed 's/^/mapped_ms=0 /') >> "$T/sleep"
  done
}

source "$(dirname "$0")/figures.sh"
summary() {  # NAME < lines: median mapped ms, median idle CPU %
  awk -v name="$1" "$FIGURES_AWK"'
    END {
      cpu = 0; for (i = 1; i <= n; i++) cpu += v["idle_cpu_ms", i] / (v["idle_s", i] * 10)
      printf "| %s | %.1f ms | %.2f %% |\n", name, median("mapped_ms"), cpu / n
    }'
}

# The first start warms the font caches; it is not counted.
(cd "$T/src" && "$PROBE" measure 1 "Vorbex Install" "$INSTALLER" >/dev/null)
measure_all

echo "| program | start to window mapped (median of $RUNS) | idle CPU over ${IDLE} s (mean) |"
echo "|---|---|---|"
summary "vorbex-install" < "$T/installer"
summary "vorbex-install, OS2_SLEEP_SCALE=0" < "$T/installer0"
summary "bare FLTK window" < "$T/bare"
summary "bare 1 ms sleep loop (no window)" < "$T/sleep"
echo
echo "raw:"
for f in installer installer0 bare sleep; do sed "s/^/  $f /" "$T/$f"; done
