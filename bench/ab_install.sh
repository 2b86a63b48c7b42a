#!/usr/bin/env bash
# Two builds of the installer against each other: the whole headless
# install (pauses 0) on a fresh system each time, alternating A and B, PAIRS
# times; prints each side's median and the median of the ratios B / A with
# their spread. For telling what one change saves.
#   bench/ab_install.sh INSTALLER_A INSTALLER_B [PAIRS]   (default 15)
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
A=$(realpath "${1:?installer A}")
B=$(realpath "${2:?installer B}")
pairs=${3:-15}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorbex-ab.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$here/install_system.sh" "$A"
# once INSTALLER: microseconds of one install on a fresh system
once() {
  fresh_system
  sync
  local t0 t1
  t0=$(date +%s%N)
  install_with "$1"
  t1=$(date +%s%N)
  [ -f sys/drive_c/VORBEX/VORBEX.EXE ] || { echo "ab_install.sh: $1 did not install" >&2; exit 1; }
  echo $(( (t1 - t0) / 1000 ))
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
once "$A" >/dev/null; once "$B" >/dev/null  # warm
as=() bs=() rs=()
for ((i = 0; i < pairs; i++)); do
  a=$(once "$A"); b=$(once "$B")
  as+=("$a"); bs+=("$b"); rs+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", b / a }')")
done
ma=$(printf '%s\n' "${as[@]}" | median); mb=$(printf '%s\n' "${bs[@]}" | median)
mr=$(printf '%s\n' "${rs[@]}" | median)
lo=$(printf '%s\n' "${rs[@]}" | sort -g | head -n 1); hi=$(printf '%s\n' "${rs[@]}" | sort -g | tail -n 1)
printf 'A %.2f ms, B %.2f ms (medians of %d alternating runs); B / A %.3f (%.3f-%.3f)\n' \
  "$(awk -v x="$ma" 'BEGIN{print x/1000}')" "$(awk -v x="$mb" 'BEGIN{print x/1000}')" "$pairs" "$mr" "$lo" "$hi"
