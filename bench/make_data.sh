#!/usr/bin/env bash
# Deterministic benchmark data made from files that every Debian system with
# a C compiler has. The same machine gives the same bytes every time (files
# are taken in byte order of their paths, whole, round robin between the
# kinds); other machines give data of the same make-up.
#
#   bench/make_data.sh mix BYTES OUT     binaries, text, locale data, gzip'd pages
#   bench/make_data.sh tree COUNT DIR    the first COUNT files of /usr/include
#   bench/make_data.sh flat COUNT DIR    COUNT files of 2500 bytes in one
#                                        folder (F0.DAT ...), cut from a mix
set -euo pipefail
export LC_ALL=C

# Regular files under the given folders, in byte order, one a line.
files() { find "$@" -type f -size +0 2>/dev/null | sort; }

kind_lists() {
  local work=$1
  files /usr/bin /usr/sbin /usr/lib/x86_64-linux-gnu/*.so* > "$work/binaries"
  files /usr/share/common-licenses /usr/include /usr/share/perl* > "$work/text"
  files /usr/lib/locale /usr/share/i18n /usr/share/zoneinfo > "$work/locale"
  find /usr/share/doc /usr/share/man -type f -name '*.gz' 2>/dev/null | sort > "$work/gzipped"
}

mix() {
  local bytes=$1 out=$2 work
  work=$(mktemp -d)
  kind_lists "$work"
  : > "$out"
  local i=0 kinds=(binaries text locale gzipped) have=0
  declare -A at=()
  while [ "$have" -lt "$bytes" ]; do
    local k=${kinds[$((i % 4))]}
    i=$((i + 1))
    local n=${at[$k]:-1}
    local f
    f=$(sed -n "${n}p" "$work/$k")
    at[$k]=$((n + 1))
    [ -n "$f" ] || continue
    [ -r "$f" ] || continue
    # At most 256 KiB of one file, so that no single file rules the mix.
    head -c 262144 "$f" >> "$out"
    have=$(stat -c %s "$out")
  done
  truncate -s "$bytes" "$out"
  rm -rf "$work"
}

tree() {
  local count=$1 dir=$2
  mkdir -p "$dir"
  local list
  list=$(mktemp)
  files /usr/include > "$list"
  head -n "$count" "$list" | while IFS= read -r f; do
    local rel=${f#/usr/include/}
    mkdir -p "$dir/$(dirname "$rel")"
    cp -p "$f" "$dir/$rel"
  done
  rm -f "$list"
  local got
  got=$(find "$dir" -type f | wc -l)
  [ "$got" -eq "$count" ] || { echo "make_data.sh: /usr/include has only $got files" >&2; exit 1; }
}

flat() {
  local count=$1 dir=$2
  mkdir -p "$dir"
  local source
  source=$(mktemp)
  mix $((count * 2500)) "$source"
  # Pieces of 2500 bytes, cut one after another from the mix.
  (cd "$dir" && split -b 2500 -a 6 -d "$source" P && for f in P*; do mv "$f" "F$((10#${f#P})).DAT"; done)
  rm -f "$source"
}

case ${1:-} in
  mix) mix "$2" "$3" ;;
  tree) tree "$2" "$3" ;;
  flat) flat "$2" "$3" ;;
  *) sed -n '2,12p' "$0" >&2; exit 2 ;;
esac
