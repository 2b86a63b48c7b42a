#!/bin/bash
# Measures the installer's window against a bare FLTK window, in one run on
# one fresh Xvfb: the time from start to the window being mapped, and the CPU
# time of 10 s of idling in the 1 ms polling loop. Prints a Markdown table.
#   measure_window.sh INSTALLER BARE_WINDOW X11_PROBE [RUNS]
set -euo pipefail

INSTALLER=${1:?installer path}
BARE=${2:?bare_window path}
PROBE=${3:?x11_probe path}
RUNS=${4:-5}
IDLE=10
INSTALLER=$(realpath "$INSTALLER") BARE=$(realpath "$BARE") PROBE=$(realpath "$PROBE")

source "$(dirname "$0")/xvfb.sh"
xvfb_scratch

start_xvfb 90 140 || { echo "no Xvfb could start" >&2; exit 1; }

export OS2_ROOT=$T/root PM_UI=fltk HELP='C:\OS2\HELP'
unset OS2_SLEEP_SCALE
mkdir -p "$T/src"

# One line per run: mapped_ms=... idle_cpu_ms=... idle_s=... exit=...
measure() {  # TITLE COMMAND...
  local title=$1; shift
  local r
  for r in $(seq "$RUNS"); do
    (cd "$T/src" && "$PROBE" measure "$IDLE" "$title" "$@")
  done
}

summary() {  # NAME < lines: median mapped ms, median idle CPU %
  awk -v name="$1" '
    { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1], NR] = kv[2] } n = NR }
    function median(key,   a, i, j, t) {
      for (i = 1; i <= n; i++) a[i] = v[key, i] + 0
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
      cpu = 0; for (i = 1; i <= n; i++) cpu += v["idle_cpu_ms", i] / (v["idle_s", i] * 10)
      printf "| %s | %.1f ms | %.2f %% |\n", name, median("mapped_ms"), cpu / n
    }'
}

# The first start warms the font caches; it is not counted.
(cd "$T/src" && "$PROBE" measure 1 "Vorbex Install" "$INSTALLER" >/dev/null)
installer_lines=$(measure "Vorbex Install" "$INSTALLER")
bare_lines=$(measure "Bare FLTK Window" "$BARE")

echo "| program | start to window mapped (median of $RUNS) | idle CPU over ${IDLE} s (mean) |"
echo "|---|---|---|"
echo "$installer_lines" | summary "vorbex-install"
echo "$bare_lines" | summary "bare FLTK window"
echo
echo "raw:"
echo "$installer_lines" | sed 's/^/  vorbex-install   /'
echo "$bare_lines" | sed 's/^/  bare FLTK window /'
