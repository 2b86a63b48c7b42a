#!/usr/bin/env bash
# The packs of the build store no time later than the build's
# SOURCE_DATE_EPOCH (stamps in UTC, so /SHOW's "YYYY-MM-DD HH:MM:SS"
# compares as text with the epoch written the same way).
#   build_stamps.sh UNPACK PACK_DIR EPOCH
set -euo pipefail
unpack=$1 packs=$2 epoch=$3
latest=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
shopt -s nullglob
found=0
for pack in "$packs"/*.pk@; do
  found=1
  while IFS= read -r line; do
    stamp=$(awk '{ print $2 " " $3 }' <<<"$line")
    if [[ "$stamp" > "$latest" ]]; then
      echo "FAIL: $pack: $line is later than SOURCE_DATE_EPOCH ($latest UTC)"
      exit 1
    fi
  done < <("$unpack" "$pack" /SHOW)
done
[[ $found == 1 ]] || { echo "FAIL: no pack in $packs"; exit 1; }
echo "every stamp at or before $latest UTC"
