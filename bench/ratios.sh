#!/usr/bin/env bash
# Every ratio of the PACK programs and the installer against their peers, in
# one run: each pair of commands alternates (ours, then the peer, then ours
# ...), each timed from start to exit with its output in a fresh place; the
# figure is the median of the pairs' ratios with their spread (lowest and
# highest), beside each side's median in milliseconds. Then the growth
# tables (time per file at 1000 ... 16000 files) and the peak memory.
#
#   bench/ratios.sh [BUILD_DIR] [PAIRS] [--ratios-only | --install-only | --encode-only]
#   (default build, 7 pairs; --install-only: the install's rows alone;
#   --encode-only: pack against compress on the real data, and their memory)
#
# The data are flushed to disk once made, and each run's preparation ends
# with a sync, so that no command is timed while the page cache still
# writes back what an earlier one left (the peers flush nothing; their
# output would otherwise be written during the next run, ours).
#
# BUILD_DIR holds pack, unpack, vorbex-install and bin/run_command (a build
# with -DVORBEX_BENCH=ON); with bin/skip_flushes.so there too, the install is
# also timed with every flush skipped, as a diagnosis of what they cost.
# The data come from bench/make_data.sh. Results go to standard output; the
# data and outputs to a temporary folder under TMPDIR (on the file system
# that is measured), removed at the end.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=$(cd "${1:-$top/build}" && pwd)
pairs=${2:-7}
ratios_only=${3:-}
for prog in pack unpack vorbex-install bin/run_command; do
  [ -x "$build/$prog" ] || { echo "ratios.sh: $build/$prog is missing (build with -DVORBEX_BENCH=ON)" >&2; exit 1; }
done
for tool in gzip tar /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "ratios.sh: $tool is not installed" >&2; exit 1; }
done
PACK=$build/pack UNPACK=$build/unpack INSTALLER=$build/vorbex-install RUN=$build/bin/run_command

work=$(mktemp -d "${TMPDIR:-/tmp}/vorbex-ratios.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

now() { date +%s%N; }

# median of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# pair NAME GOAL PREP_OURS OURS PREP_PEER PEER: times both, alternating,
# $pairs times; PREP_* run untimed before each run.
pair() {
  local name=$1 goal=$2 prepA=$3 cmdA=$4 prepB=$5 cmdB=$6
  as=() bs=()
  local i t0 t1
  for ((i = 0; i < pairs; i++)); do
    eval "$prepA"; sync; t0=$(now); eval "$cmdA"; t1=$(now); as+=("$(( (t1 - t0) / 1000 ))")
    eval "$prepB"; sync; t0=$(now); eval "$cmdB"; t1=$(now); bs+=("$(( (t1 - t0) / 1000 ))")
  done
  summary "$name" "$goal"
}

# value_pair NAME GOAL CMD_A CMD_B: as pair, for commands that print their
# own figure in milliseconds (a probe's time to a first frame).
value_pair() {
  local name=$1 goal=$2 i a b
  as=() bs=()
  for ((i = 0; i < pairs; i++)); do
    a=$(eval "$3"); b=$(eval "$4")
    if [ -z "$a" ] || [ -z "$b" ]; then echo "ratios.sh: no figure for $name" >&2; return 0; fi
    as+=("$(awk -v x="$a" 'BEGIN { printf "%d", x * 1000 }')"); bs+=("$(awk -v x="$b" 'BEGIN { printf "%d", x * 1000 }')")
  done
  summary "$name" "$goal"
}

# summary NAME GOAL: the row for the microseconds in as (ours) and bs (the peer).
summary() {
  local ratios=() i ma mb mr lo hi
  for i in "${!as[@]}"; do ratios+=("$(awk -v a="${as[$i]}" -v b="${bs[$i]}" 'BEGIN { printf "%.3f", a / b }')"); done
  ma=$(printf '%s\n' "${as[@]}" | median); mb=$(printf '%s\n' "${bs[@]}" | median)
  mr=$(printf '%s\n' "${ratios[@]}" | median)
  lo=$(printf '%s\n' "${ratios[@]}" | sort -g | head -n 1); hi=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n 1)
  printf '| %s | %.1f | %.1f | %.2f (%.2f-%.2f) | %s |\n' "$1" "$(awk -v x="$ma" 'BEGIN{print x/1000}')" \
    "$(awk -v x="$mb" 'BEGIN{print x/1000}')" "$mr" "$lo" "$hi" "$2"
}

# stored_args LIST DIR: pack's arguments for the files of LIST (paths
# relative to DIR), each stored under its own folder.
stored_args() {
  awk '{ d = $0; sub(/\/[^\/]*$/, "", d); if (d == $0) d = ""; gsub(/\//, "\\", d); printf "--dir\n\\%s\n%s\n", d, $0 }' "$1"
}

# keep_unique LIST: the files whose stored names (case folded) come first,
# so that a host tree with names differing only in case packs as OS/2 sees it.
keep_unique() { awk '{ k = toupper($0); if (!(k in seen)) { seen[k] = 1; print } }' "$1"; }

# Encoding the real data: pack (which flushes its output) against
# compress -c (which does not), when compress is installed; and the peak
# memory of both.
encode_rows() {
  command -v compress >/dev/null || { echo "ratios.sh: compress is not installed, no encode rows" >&2; return 0; }
  for n in 16 64; do
    pair "encode $n MiB of real data: pack vs compress -c" "<= 1.0" \
      'rm -f out/*' "(cd mix$n && \"\$PACK\" ../out/p.pk@ MIX$n.DAT)" \
      'rm -f out/*' "compress -c mix$n/MIX$n.DAT > out/MIX$n.Z"
  done
}
encode_memory() {
  command -v compress >/dev/null || return 0
  local n p z
  for n in 16 64; do
    rm -f out/*; p=$( { cd "mix$n" && /usr/bin/time -f %M "$PACK" ../out/p.pk@ "MIX$n.DAT"; } 2>&1 | tail -n 1)
    rm -f out/*; z=$( { /usr/bin/time -f %M compress -c "mix$n/MIX$n.DAT" > out/z; } 2>&1 | tail -n 1)
    printf -- '- encoding %s MiB: pack %.1f MiB, compress -c %.1f MiB\n' "$n" \
      "$(awk -v k="$p" 'BEGIN{print k/1024}')" "$(awk -v k="$z" 'BEGIN{print k/1024}')"
  done
}
make_mix() {
  echo "Data (bench/make_data.sh): making them ..." >&2
  mkdir -p mix16 mix64 out
  "$here/make_data.sh" mix 16777216 mix16/MIX16.DAT
  "$here/make_data.sh" mix 67108864 mix64/MIX64.DAT
  sync
}
if [ "$ratios_only" = --encode-only ]; then
  make_mix
  echo "## Encoding, median of $pairs alternating pairs (spread: lowest-highest)"
  echo
  echo "| work | ours ms | peer ms | ours / peer | goal |"
  echo "|---|---:|---:|---:|---|"
  encode_rows
  echo
  echo "## Peak memory (maximum resident set, /usr/bin/time)"
  echo
  encode_memory
  exit 0
fi

echo "## Ratios, median of $pairs alternating pairs (spread: lowest-highest)"
echo
echo "| work | ours ms | peer ms | ours / peer | goal |"
echo "|---|---:|---:|---:|---|"
if [ "$ratios_only" != --install-only ]; then
make_mix
for n in 16 64; do
  (cd "mix$n" && "$PACK" "../mix$n.pk@" "MIX$n.DAT") && gzip -6 -c "mix$n/MIX$n.DAT" > "mix$n.gz"
done
"$here/make_data.sh" tree 8000 include8000
(cd include8000 && find . -type f | sed 's|^\./||' | sort) > all8000.list
keep_unique all8000.list > list8000
head -n 2000 list8000 > list2000
pack_list() { (cd "$1" && mapfile -t args < <(stored_args "$2") && "$PACK" "$3" "${args[@]}"); }
pack_list include8000 ../list2000 ../tree2000.pk@
tar -czf tree2000.tgz -C include8000 -T list2000
mkdir -p out root
sync

for n in 16 64; do
  pair "decode $n MiB of real data: unpack vs gzip -dc" "<= 1.0" \
    'rm -f out/*' "\"\$UNPACK\" --quiet mix$n.pk@ out" \
    'rm -f out/*' "gzip -dc mix$n.gz > out/MIX$n.DAT"
  cmp -s "mix$n/MIX$n.DAT" "out/MIX$n.DAT" || { echo "ratios.sh: decoded data differ" >&2; exit 1; }
done
encode_rows
pair "unpack the 2000-file tree vs tar -xzf" "<= 2.0" \
  'rm -rf root; mkdir root' '"$UNPACK" --quiet --root root tree2000.pk@ C:' \
  'rm -rf root; mkdir root' 'tar -xzf tree2000.tgz -C root'
pair "pack 8000 small files vs tar -czf" "<= 2.0" \
  'rm -f out/*' 'pack_list include8000 ../list8000 ../out/p.pk@' \
  'rm -f out/*' 'tar -czf out/t.tgz -C include8000 -T list8000'
fi

# The whole install, headless, the pauses scaled to 0, on a fresh system
# each time, against tar -xzf of the files it installs.
source "$here/install_system.sh" "$INSTALLER"
install_once() { install_with "$INSTALLER"; }
fresh_system; install_once
[ -f sys/drive_c/VORBEX/VORBEX.EXE ] || { echo "ratios.sh: the install did not install" >&2; exit 1; }
(cd sys/drive_c && find VORBEX OS2/HELP -type f | sort > "$work/installed.list" && tar -czf "$work/installed.tgz" -T "$work/installed.list")
installed_bytes=$(du -sb sys/drive_c/VORBEX | cut -f1)
pair "the whole install (headless, pauses 0) vs tar -xzf of its files" "<= 2.5" \
  'fresh_system' 'install_once' \
  'rm -rf untar; mkdir untar' 'tar -xzf installed.tgz -C untar'
# The durable peers, which flush what they write as the install does: a
# batch extractor of the same .tgz (bench/batch_extract.c: write all,
# start write-back for each, flush all, rename all, flush each folder once)
# and dpkg installing a package of the same files into a root of its own.
if [ -x "$build/bin/batch_extract" ]; then
  pair "the whole install vs the batch durable extractor of its files" "<= 2.5" \
    'fresh_system' 'install_once' \
    'rm -rf untar; mkdir untar' '"$build/bin/batch_extract" installed.tgz untar'
fi
if command -v dpkg-deb >/dev/null && command -v dpkg >/dev/null; then
  rm -rf debsrc; mkdir -p debsrc/DEBIAN debsrc/opt/vorbex
  tar -xzf installed.tgz -C debsrc/opt/vorbex
  printf 'Package: vorbex-bench\nVersion: 1.0\nArchitecture: all\nMaintainer: bench <bench@localhost>\nDescription: the installed files, for timing\n' \
    > debsrc/DEBIAN/control
  dpkg-deb -Zgzip --build debsrc installed.deb >/dev/null
  fresh_dpkg_root() { rm -rf droot; mkdir -p droot/var/lib/dpkg/updates droot/var/lib/dpkg/info; : > droot/var/lib/dpkg/status; }
  pair "the whole install vs dpkg -i of a package of its files" "<= 0.5" \
    'fresh_system' 'install_once' \
    'fresh_dpkg_root' 'dpkg --root="$work/droot" --force-not-root --force-script-chrootless -i installed.deb >/dev/null 2>&1'
  [ -f droot/opt/vorbex/VORBEX/VORBEX.EXE ] || { echo "ratios.sh: dpkg did not install" >&2; exit 1; }
fi
# The same with every flush skipped: not a way to run, a diagnosis of what
# the flushes cost on this disk (tar flushes nothing).
if [ -e "$build/bin/skip_flushes.so" ]; then
  install_unflushed() { (cd instdir && LD_PRELOAD=$build/bin/skip_flushes.so OS2_ROOT=$work/sys PM_SCRIPT=$work/install.script PM_TRANSCRIPT=$work/instdir/t "$INSTALLER" >/dev/null 2>&1); }
  pair "(diagnosis) the whole install with every flush skipped, vs tar -xzf" "-" \
    'fresh_system' 'install_unflushed' \
    'rm -rf untar; mkdir untar' 'tar -xzf installed.tgz -C untar'
fi
# First frames (not with --install-only): the terminal's first full screen
# on an 80x24 pseudo-terminal (tests/tty/tty_probe: the last byte written
# before 300 ms of quiet) against a bare ncurses box, and the window mapped
# on one Xvfb (tests/gui/x11_probe) against a bare FLTK window.
if [ "$ratios_only" != --install-only ]; then
  if [ -x "$build/bin/tty_probe" ] && [ -x "$build/bin/bare_box" ]; then
    first_screen() { (cd instdir && OS2_ROOT=$work/sys PM_UI=tty LANG=C.UTF-8 "$build/bin/tty_probe" 80 24 0 "$1" "$2" 2>/dev/null |
      sed -n 's/.*screen_ms=\([0-9.]*\).* exit=0$/\1/p'); }
    fresh_system
    value_pair "first full terminal screen vs a bare ncurses box" "<= 1.2" \
      'first_screen esc "$INSTALLER"' 'first_screen key "$build/bin/bare_box"'
  fi
  if [ -x "$build/bin/x11_probe" ] && [ -x "$build/bin/bare_window" ] && command -v Xvfb >/dev/null; then
    Xvfb -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$work/displayfd" 2>/dev/null &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
    for ((i = 0; i < 100; i++)); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
    display=:$(cat "$work/displayfd")
    mapped() { (cd instdir && OS2_ROOT=$work/sys HOME=$work DISPLAY=$display PM_UI=fltk "$build/bin/x11_probe" measure 0 "$1" "$2" |
      sed -n 's/.*mapped_ms=\([0-9.]*\).*/\1/p'); }
    fresh_system
    value_pair "window mapped vs a bare FLTK window" "<= 1.1" \
      'mapped "Vorbex Install" "$INSTALLER"' 'mapped "Bare FLTK Window" "$build/bin/bare_window"'
  fi
fi
echo
echo "The install writes $(wc -l < installed.list) files, $installed_bytes bytes under C:\\VORBEX."
[ -n "$ratios_only" ] && exit 0

echo
echo "## Growth: milliseconds, and microseconds a file (median of 3 runs)"
echo
echo "| files | layout | pack | µs/file | unpack | µs/file | built-in unpack | µs/file | tar -xzf | µs/file |"
echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
"$here/make_data.sh" flat 16000 flat16000
export OS2_ROOT=$work/os2
"$RUN" 'unpack' >/dev/null 2>&1 || true  # makes the system
C=$OS2_ROOT/drive_c
mkdir -p "$C/PACKS"
med3() { local t=() i t0 t1; for i in 1 2 3; do eval "$1"; t0=$(now); eval "$2"; t1=$(now); t+=($(( (t1 - t0) / 1000 ))); done; printf '%s\n' "${t[@]}" | median; }
row() {
  local n=$1 layout=$2 tp tu tb tt
  tp=$(med3 'rm -f g.pk@' 'pack_list grow ../grow.list ../g.pk@')
  cp g.pk@ "$C/PACKS/G.PK@"
  tar -czf g.tgz -C grow -T grow.list
  tu=$(med3 'rm -rf root; mkdir root' '"$UNPACK" --quiet --root root g.pk@ C:')
  tb=$(med3 'rm -rf "$C/G"' '"$RUN" "unpack C:\\PACKS\\G.PK@ C:"')
  [ -n "$(ls "$C/G")" ] || { echo "ratios.sh: the built-in unpack wrote nothing" >&2; exit 1; }
  tt=$(med3 'rm -rf root; mkdir root' 'tar -xzf g.tgz -C root')
  awk -v n="$n" -v l="$layout" -v p="$tp" -v u="$tu" -v b="$tb" -v t="$tt" 'BEGIN {
    printf "| %d | %s | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f |\n", n, l, p/1000, p/n, u/1000, u/n, b/1000, b/n, t/1000, t/n }'
}
for n in 1000 2000 4000 8000 16000; do
  for layout in "one folder" "folders of 100"; do
    rm -rf grow; mkdir -p grow
    for ((i = 0; i < n; i++)); do
      if [ "$layout" = "one folder" ]; then d=G; else d=G/D$((i / 100)); fi
      echo "$d/F$i.DAT"
    done > grow.list
    awk -F/ '{ d = $0; sub(/\/[^\/]*$/, "", d); print d }' grow.list | sort -u | (cd grow && xargs mkdir -p)
    # hard links to the flat files: the same bytes, no copying
    awk -v w="$work" '{ f = $0; sub(/.*\//, "", f); print w "/flat16000/" f "\n" w "/grow/" $0 }' grow.list | tr '\n' '\0' | xargs -0 -n 2 ln
    row "$n" "$layout"
  done
done

echo
echo "## Peak memory (maximum resident set, /usr/bin/time)"
echo
for n in 16 64; do
  rm -f out/*; u=$(/usr/bin/time -f %M "$UNPACK" --quiet "mix$n.pk@" out 2>&1 >/dev/null | tail -n 1)
  rm -f out/*; g=$( { /usr/bin/time -f %M gzip -dc "mix$n.gz" > out/g; } 2>&1 | tail -n 1)
  rm -f out/*; p=$( { cd "mix$n" && /usr/bin/time -f %M "$PACK" ../out/p.pk@ "MIX$n.DAT"; } 2>&1 | tail -n 1)
  printf -- '- %s MiB member: unpack %.1f MiB, gzip -dc %.1f MiB; pack %.1f MiB (packed %s bytes)\n' "$n" \
    "$(awk -v k="$u" 'BEGIN{print k/1024}')" "$(awk -v k="$g" 'BEGIN{print k/1024}')" "$(awk -v k="$p" 'BEGIN{print k/1024}')" \
    "$(stat -c %s "mix$n.pk@")"
done
encode_memory
# Members that each fit one decode window, too few for the worker threads:
# what they hold until written is bounded too.
mkdir -p few15
for i in $(seq 1 15); do
  dd if=mix64/MIX64.DAT of="few15/P$i" bs=512K skip=$((i * 7)) count=7 status=none
done
(cd few15 && "$PACK" ../few15.pk@ P*) >/dev/null
rm -f out/*; u=$(/usr/bin/time -f %M "$UNPACK" --quiet few15.pk@ out 2>&1 >/dev/null | tail -n 1)
printf -- '- 15 members of 3.5 MiB: unpack %.1f MiB\n' "$(awk -v k="$u" 'BEGIN{print k/1024}')"
printf -- '- packed sizes: 16 MiB of real data: PACK %s, gzip -6 %s bytes; 64 MiB: PACK %s, gzip -6 %s\n' \
  "$(stat -c %s mix16.pk@)" "$(stat -c %s mix16.gz)" "$(stat -c %s mix64.pk@)" "$(stat -c %s mix64.gz)"
