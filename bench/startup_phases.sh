#!/bin/bash
# Where the start-up of a headless run goes: the installer and the trivial
# program, each started straight by bench/spawn_timer (no shell between, so
# the figures are smaller than bench/startup.sh's, which times through bash),
# whole and stopped where main would begin (bench/stop_at_main.c), in
# alternating rounds. Prints the timer's table, then the parts: what the
# shared C library costs a trivial program, what the installer's own loading
# and static constructors add, and what its main (with its exit) takes.
#   startup_phases.sh RUNS BUILD_DIR   (a build with -DVORBEX_BENCH=ON)
set -euo pipefail
RUNS=${1:?runs}
BUILD=$(cd "${2:?build directory}" && pwd)
for f in vorbex-install bin/trivial_static bin/trivial_dynamic bin/spawn_timer bin/stop_at_main.so; do
  [ -e "$BUILD/$f" ] || { echo "startup_phases.sh: $BUILD/$f is missing (build with -DVORBEX_BENCH=ON)" >&2; exit 1; }
done
T=$(mktemp -d "${TMPDIR:-/tmp}/vorbex-phases.XXXXXX")
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/src"
: > "$T/empty.script"
cd "$T/src"
unset DISPLAY
export OS2_ROOT=$T/root OS2_SLEEP_SCALE=0 HELP='C:\OS2\HELP' PM_UI=headless PM_SCRIPT=$T/empty.script

STOP=$BUILD/bin/stop_at_main.so
"$BUILD/bin/spawn_timer" "$RUNS" \
  "trivial, static" - "$BUILD/bin/trivial_static" \
  "trivial, shared C library" - "$BUILD/bin/trivial_dynamic" \
  "trivial, shared C library, stopped at main" "$STOP" "$BUILD/bin/trivial_dynamic" \
  "installer, stopped at main" "$STOP" "$BUILD/vorbex-install" \
  "installer, headless run" - "$BUILD/vorbex-install" | tee "$T/table"

# The parts, from the wall times; the preloaded library's own cost is what
# it adds to the trivial program.
awk -F'|' '/ ms /{ gsub(/ ms| /, "", $3); w[++n] = $3 }
  END {
    if (n != 5) exit 1
    preload = w[3] - w[2]; at_main = w[4] - preload
    printf "\n| part | wall |\n|---|---:|\n"
    printf "| the shared C library (trivial shared - trivial static) | %.3f ms |\n", w[2] - w[1]
    printf "| the installer'"'"'s own loading and constructors, beyond a trivial shared program | %.3f ms |\n", at_main - w[2]
    printf "| the installer'"'"'s main and exit | %.3f ms |\n", w[5] - at_main
    printf "| headless run / trivial static | %.2f |\n", w[5] / w[1]
  }' "$T/table"
