#!/usr/bin/env bash
# Whole-process comparison of the PACK programs with gzip and compress on the
# benchmark's 16 MiB of mixed data: encode and decode throughput (MB/s of
# original data, best of N runs, output written to a file each time) and the
# packed size. Usage: bench/compare.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
for tool in gzip compress uncompress; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is not installed" >&2; exit 1; }
done
for prog in "$build/pack" "$build/unpack" "$build/bin/pack_bench"; do
  [ -x "$prog" ] || { echo "compare.sh: $prog is missing; build the pack-tool, unpack-tool and pack_bench targets" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/MIXED.DAT
"$build/bin/pack_bench" --write-data "$data"
size=$(stat -c %s "$data")
mkdir "$work/out"

# best_ms CMD...: the shortest wall time of $runs runs, in milliseconds.
best_ms() {
  local best=
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@"
    t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  [ "$best" -gt 0 ] || best=1
  echo "$best"
}
rate() { awk -v b="$size" -v ms="$1" 'BEGIN { printf "%.0f", b / 1e6 / (ms / 1000) }'; }

pack_enc() { "$build/pack" "$work/mixed.pk@" "$data"; }
pack_dec() { "$build/unpack" --quiet "$work/mixed.pk@" "$work/out"; }
gzip_enc() { gzip -6 -c "$data" > "$work/mixed.gz"; }
gzip_dec() { gzip -dc "$work/mixed.gz" > "$work/out/gzip.out"; }
z_enc() { compress -c "$data" > "$work/mixed.Z"; }
z_dec() { uncompress -c "$work/mixed.Z" > "$work/out/z.out"; }

printf '%s bytes of mixed data, best of %s runs\n' "$size" "$runs"
printf '%-22s %12s %12s %12s %8s\n' "program" "encode MB/s" "decode MB/s" "packed" "ratio"
row() {
  local name=$1 enc=$2 dec=$3 file=$4
  local e d packed
  e=$(best_ms "$enc")
  d=$(best_ms "$dec")
  packed=$(stat -c %s "$file")
  printf '%-22s %12s %12s %12s %7.1f%%\n' "$name" "$(rate "$e")" "$(rate "$d")" "$packed" \
    "$(awk -v p="$packed" -v s="$size" 'BEGIN { print 100 * p / s }')"
}
row "pack / unpack" pack_enc pack_dec "$work/mixed.pk@"
cmp -s "$data" "$work/out/MIXED.DAT" || { echo "compare.sh: unpack gave different data" >&2; exit 1; }
row "gzip -6 / gzip -dc" gzip_enc gzip_dec "$work/mixed.gz"
row "compress / uncompress" z_enc z_dec "$work/mixed.Z"
