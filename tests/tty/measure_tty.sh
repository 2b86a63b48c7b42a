#!/bin/bash
# Measures the installer in a terminal against a bare ncurses program that
# draws one box and waits for a key, and against a bare 1 ms sleep loop, in
# one run, the programs taking turns: the time from start to the first full
# screen, and the CPU time of 10 s of idling. Prints a Markdown table.
#   measure_tty.sh INSTALLER BARE_BOX SLEEP_LOOP TTY_PROBE [RUNS]
# (tests/tty/ builds the last three: build/bin/bare_box ...)
set -euo pipefail
INSTALLER=$(realpath "${1:?installer}")
BARE=$(realpath "${2:?bare_box}")
LOOP=$(realpath "${3:?sleep_loop}")
PROBE=$(realpath "${4:?tty_probe}")
RUNS=${5:-5}
IDLE=10
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/src"
export OS2_ROOT=$T/root HELP='C:\OS2\HELP' PM_UI=tty LANG=C.UTF-8
unset DISPLAY PM_SCRIPT PM_TRANSCRIPT
# The system root is made once, before the runs.
(cd "$T/src" && PM_UI=headless "$INSTALLER" >/dev/null 2>&1 || true)

run() {  # NAME END [ENV...] -- COMMAND: one line of figures, appended to $T/NAME
  local name=$1 end=$2; shift 2
  (cd "$T/src" && env "$@" "$PROBE" 80 24 "$IDLE" "$end" "${COMMAND[@]}") >> "$T/$name"
}

for r in $(seq "$RUNS"); do
  COMMAND=("$INSTALLER"); run installer esc
  COMMAND=("$INSTALLER"); run installer_scale0 esc OS2_SLEEP_SCALE=0
  COMMAND=("$BARE"); run bare key
  COMMAND=("$LOOP"); run loop term
done

source "$(dirname "$0")/../gui/figures.sh"
summary() {  # NAME LABEL
  awk -v name="$2" "$FIGURES_AWK"'
    END {
      u = 0; s = 0
      for (i = 1; i <= n; i++) { u += v["idle_user_ms", i] / (v["idle_s", i] * 10); s += v["idle_sys_ms", i] / (v["idle_s", i] * 10) }
      b = 0; for (i = 1; i <= n; i++) b += v["idle_bytes", i]
      printf "| %s | %.1f ms | %.2f %% | %.2f %% | %.2f %% | %d |\n", name, median("screen_ms"), (u + s) / n, u / n, s / n, b
    }' "$T/$1"
}

echo "| program | start to first full screen (median of $RUNS) | idle CPU over ${IDLE} s (mean) | user | system | bytes written while idle (all runs) |"
echo "|---|---|---|---|---|---|"
summary installer '`vorbex-install`, PM_UI=tty'
summary installer_scale0 '`vorbex-install`, PM_UI=tty, OS2_SLEEP_SCALE=0'
summary bare 'bare ncurses box, waiting for a key'
summary loop 'bare 1 ms sleep loop'
