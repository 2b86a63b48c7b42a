#!/usr/bin/env bash
# Power cuts during an install, a reinstall and an uninstall. The system
# lives on an ext4 image mounted with a commit interval of ten minutes, so
# that only what the installer flushes reaches the image. Each run is cut
# once: strace kills it at the Nth flush, rename or write, or it runs to its
# end, and the image file is copied there, as a disk would be found after
# the power went. The copy is then mounted (which replays the journal) and
# checked: CONFIG.SYS is the old one or the new one, each backup holds the
# old one, every other file under its final name is absent or whole, the
# profile reads and holds either run's values, whatever the run reported
# done (its transcript is kept off the image) is there, and the same run
# started again on the copy finishes.
#
# Needs root and loop devices; elsewhere it is skipped (status 77).
#
# The images are mounted in a mount namespace of this run's own: a namespace
# that another program makes meanwhile (a test that runs the installer in a
# chroot) would otherwise copy the mount and keep the image mounted, its
# journal not written (commit=600), after this run unmounts it, so that a
# copy of the image would miss what the run wrote.
if [ -z "${POWER_LOSS_OWN_MOUNTS:-}" ] && [ "$(id -u)" -eq 0 ] &&
   unshare --mount --propagation private true 2>/dev/null; then
  POWER_LOSS_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "mounting an ext4 image needs root"
for tool in strace mkfs.ext4 losetup mount umount; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/install-deps)" >&2; exit 1; }
done

M=$T/mnt
mkdir -p "$M"
mounted=0 cuts=0 device=
# The images live in memory where it can be had: each flush inside an image
# is a flush of its file, which on a disk would cost a real write each.
I=$T
if [ -d /dev/shm ] && [ -w /dev/shm ]; then I=$(mktemp -d /dev/shm/power_loss.XXXXXX); fi
trap 'if [ "$mounted" = 1 ]; then umount "$M" 2>/dev/null || umount -l "$M"; fi
      [ -n "$device" ] && losetup -d "$device" 2>/dev/null; rm -rf "$T" "$I"' EXIT

# attach IMAGE: mounts it on $M (a cut image's journal is replayed here).
# The loop device is set up and checked apart from the mount, and the image
# must carry this run's mark (once it has one): other runs of this test on
# the same machine take loop devices at the same moments.
attach() {
  local try
  for ((try = 0; try < 5; try++)); do
    device=$(losetup --find --show "$1" 2>"$T/mount.err") || { device=; sleep 0.1; continue; }
    if [ "$(losetup -n -O BACK-FILE "$device" 2>/dev/null)" != "$(realpath "$1")" ] ||
       ! mount -o commit=600 "$device" "$M" 2>>"$T/mount.err"; then
      losetup -d "$device" 2>/dev/null; device=; sleep 0.1; continue
    fi
    mounted=1
    if [ ! -e "$M/.power_loss_mark" ] || [ "$(cat "$M/.power_loss_mark")" = "$I" ]; then return 0; fi
    echo "$device held another run's image" >> "$T/mount.err"
    detach
  done
  return 1
}
detach() {
  umount "$M"
  mounted=0
  losetup -d "$device" 2>/dev/null || true
  device=
}
# Waits until the mounted image's device has had no request for 20 ms, so
# that a copy of its file is one state of the disk, not a mix of two.
quiesce() {
  local dev=/sys/block/${device##*/} now last="" i
  for ((i = 0; i < 200; i++)); do
    now="$(cat "$dev/stat" "$dev/inflight" 2>/dev/null)"
    [ "$now" = "$last" ] && return
    last=$now
    sleep 0.02
  done
}

truncate -s 32M "$I/base.img"
mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$I/base.img" >/dev/null 2>&1 ||
  { echo "mkfs.ext4 failed" >&2; exit 1; }
attach "$I/base.img" || skip "cannot mount a loop device here: $(head -n 1 "$T/mount.err")"

export OS2_ROOT=$M/root OS2_SLEEP_SCALE=0 PM_UI=headless HELP='C:\OS2\HELP;'
unset OS2_BOOT_DRIVE PM_SCREEN DISPLAY PM_SCRIPT PM_TRANSCRIPT COMSPEC
C=$M/root/drive_c
INSTALL_DIR=$M/d/INSTALL
KEYS="ipm hpp spp2"
INSTALL_SCRIPT=$'select 1002 C:\\OS2\\HELP\npress 1\nanswer ok\nanswer ok\n'
UNINSTALL_SCRIPT=$'press 1005\nanswer ok\nanswer ok\nanswer ok\nanswer ok\n'

# The system on the image: seeded by a first run, then a known CONFIG.SYS;
# drive D: is a folder of the image too.
mkdir -p "$INSTALL_DIR" "$T/seed"
: > "$T/seed/empty.script"
(cd "$T/seed" && PM_SCRIPT="$T/seed/empty.script" PM_TRANSCRIPT="$T/seed/transcript" \
   "$INSTALLER" >/dev/null 2>&1) || true
[ -d "$C" ] || { echo "the seeding run made no drive_c" >&2; exit 1; }
echo "$I" > "$M/.power_loss_mark"
ln -sfn ../../d "$OS2_ROOT/drives/d:"
mkdir -p "$C/OS2/HELP"
printf 'BUFFERS=90\r\nSET PATH=C:\\OS2;C:\\OS2\\SYSTEM\r\nSET DPATH=C:\\OS2\r\nSET HELP=C:\\OS2\\HELP;\r\nLIBPATH=.;C:\\OS2\\DLL\r\n' > "$C/CONFIG.SYS"
detach

# go SCRIPT TRANSCRIPT [STRACE-ARGS...]: one run in D:\INSTALL on the mounted image.
go() {
  local script=$1 transcript=$2; shift 2
  printf '%s' "$script" > "$T/script"
  rm -f "$transcript"
  (cd "$INSTALL_DIR" && PM_SCRIPT="$T/script" PM_TRANSCRIPT="$transcript" "$@" "$INSTALLER" \
     >"$T/stdout" 2>"$T/stderr") 2>/dev/null || true
}

# snapshot NAME: what the mounted system holds, to compare cut copies with:
# its files (the profile's values kept apart) and the profile's values.
snapshot() {
  rm -rf "$T/state/$1"
  mkdir -p "$T/state/$1"
  cp -a "$M/root/drive_c" "$M/d" "$T/state/$1/"
  profile_values > "$T/state/$1.prf"
}
profile_values() {
  local key
  for key in $KEYS; do
    printf '%s=%s\n' "$key" "$(prf "$key" 2>>"$T/prf.err")"
  done
}

# Files under their final names: the scratch and hidden names, the log and
# the backups are checked on their own.
final_files() {  # final_files TREE: paths relative to TREE, one a line
  (cd "$1" && find . -type f ! -name '.*' ! -iname '*.tmp' ! -iname '*.pk@' ! -iname 'install.log' \
     ! -iname 'CONFIG.[0-9][0-9][0-9]' -printf '%P\n' | LC_ALL=C sort)
}

# either FILE OLD NEW: FILE is byte for byte one of the two.
either() { cmp -s "$1" "$2" || cmp -s "$1" "$3"; }
each_line_in_either() {  # each_line_in_either FILE OLD NEW
  local line
  while IFS= read -r line; do
    grep -qxF -- "$line" "$2" || grep -qxF -- "$line" "$3" || return 1
  done < "$1"
}

# The mounted copy against the states before (B) and after (A) the cut run.
check_cut() {  # check_cut B A TRANSCRIPT
  local b=$T/state/$1 a=$T/state/$2 transcript=$3 f tree
  check "CONFIG.SYS is the old or the new one" \
    either "$C/CONFIG.SYS" "$b/drive_c/CONFIG.SYS" "$a/drive_c/CONFIG.SYS"
  if grep -qxF 'text 1004 Update CONFIG.SYS done' "$transcript" 2>/dev/null; then
    check "CONFIG.SYS reported updated is the new one" cmp -s "$C/CONFIG.SYS" "$a/drive_c/CONFIG.SYS"
  fi
  for f in "$C"/CONFIG.[0-9][0-9][0-9]; do
    [ -e "$f" ] || continue
    if [ -e "$b/drive_c/${f##*/}" ]; then
      check "${f##*/} is as it was" cmp -s "$f" "$b/drive_c/${f##*/}"
    else
      check "${f##*/} holds the old CONFIG.SYS" cmp -s "$f" "$b/drive_c/CONFIG.SYS"
    fi
  done
  for tree in drive_c:"$C" d:"$M/d"; do
    while IFS= read -r f; do
      [ "$f" = CONFIG.SYS ] && continue
      local here=${tree#*:}/$f
      either "$here" "$b/${tree%%:*}/$f" "$a/${tree%%:*}/$f" ||
        fail "$f is torn: $(stat -c '%s bytes' "$here"), $(cmp "$here" "$a/${tree%%:*}/$f" 2>&1 | head -n 1)"
    done < <(final_files "${tree#*:}")
  done
  : > "$T/prf.err"
  profile_values > "$T/cut.prf"
  check "the profile reads: $(head -c 200 "$T/prf.err")" [ ! -s "$T/prf.err" ]
  check "each profile value is the old or the new one" each_line_in_either "$T/cut.prf" "$b.prf" "$a.prf"
  if grep -qx 'exit 0' "$transcript" 2>/dev/null; then
    expect_state "$2" "finished run"
  fi
}

# The mounted system is state NAME: CONFIG.SYS, the files under their
# final names and the profile's values.
expect_state() {  # expect_state NAME WHAT
  local s=$T/state/$1 what=$2
  check "$what: CONFIG.SYS" cmp -s "$C/CONFIG.SYS" "$s/drive_c/CONFIG.SYS"
  check "$what: the files" diff <(final_files "$C") <(final_files "$s/drive_c")
  check "$what: the install folder" diff <(final_files "$M/d") <(final_files "$s/d")
  local f
  while IFS= read -r f; do
    check "$what: $f" cmp -s "$C/$f" "$s/drive_c/$f"
  done < <(final_files "$s/drive_c")
  profile_values > "$T/now.prf"
  # An uninstall cut after its deletions and before the profile's keeps the
  # profile's entries: with the program gone, Uninstall is not offered again.
  [ "$1" = uninstalled ] && [ "$what" = "after the rerun" ] && return
  check "$what: the profile: $(diff "$s.prf" "$T/now.prf" | grep '^[<>]' | tr '\n' ' ')" \
    cmp -s "$T/now.prf" "$s.prf"
}

# The three runs, uncut, give the states to compare with and the images
# the next run starts from.
reference() {  # reference RUN SCRIPT FROM-IMAGE LAST-LINE STATE [SAVE-IMAGE]
  cp --sparse=always "$I/$3.img" "$I/work.img"
  mounted_or_stop "$I/work.img"
  go "$2" "$T/ref.transcript" strace -f -o "$T/$1.calls" -e trace=all
  has_line "$T/ref.transcript" "$4" || { echo "the $1 did not finish" >&2; exit 1; }
  snapshot "$5"
  detach
  [ -z "${6:-}" ] || cp --sparse=always "$I/work.img" "$I/$6.img"
}
mounted_or_stop() {  # mounted_or_stop IMAGE
  attach "$1" || { echo "$1 does not mount: $(cat "$T/mount.err")" >&2; exit 1; }
}
cp --sparse=always "$I/base.img" "$I/work.img"
mounted_or_stop "$I/work.img"
snapshot fresh
detach
reference install "$INSTALL_SCRIPT" base 'dismiss 1000 1' installed installed
reference reinstall "$INSTALL_SCRIPT" installed 'dismiss 1000 1' reinstalled
reference uninstall "$UNINSTALL_SCRIPT" installed 'dismiss 1000 2' uninstalled

# How often a run makes each call: strace counts per process, and the cut
# points are the main process's.
calls_of() {  # calls_of RUN CALL
  local pid
  pid=$(awk 'NR == 1 { print $1 }' "$T/$1.calls")
  awk -v pid="$pid" -v call="$2" '$1 == pid && index($2, call "(") == 1' "$T/$1.calls" | wc -l
}

# cut_at RUN SCRIPT START BEFORE AFTER [CALL N]: one run of SCRIPT on a copy
# of image START, killed at the Nth CALL (or at its end), then checked.
cut_at() {
  local run=$1 script=$2 start=$3 before=$4 after=$5 call=${6:-} n=${7:-}
  cuts=$((cuts + 1))
  CASE="$run cut at ${call:-its end}${n:+ number $n}"
  cp --sparse=always "$I/$start.img" "$I/work.img"
  attach "$I/work.img" || { fail "the image does not mount: $(cat "$T/mount.err")"; return; }
  if [ -n "$call" ]; then
    go "$script" "$T/cut.transcript" strace -f -o /dev/null -e trace="$call" \
      -e inject="$call":signal=KILL:when="$n"
  else
    go "$script" "$T/cut.transcript"
  fi
  # The power goes: the image is what the flushes put there, once the
  # writes the kernel had already started have ended.
  quiesce
  cp --sparse=always "$I/work.img" "$I/cut.img"
  detach
  attach "$I/cut.img" || { fail "the cut image does not mount: $(cat "$T/mount.err")"; return; }
  check_cut "$before" "$after" "$T/cut.transcript"
  go "$script" "$T/rerun.transcript"
  check "the rerun ends" has_line "$T/rerun.transcript" 'exit 0'
  check "no box in the rerun" not grep -q '^box error' "$T/rerun.transcript"
  expect_state "$after" "after the rerun"
  detach
}

# Each run's flushes and renames (each cut there leaves what the calls
# before it made durable; every one of the install's, every other one of
# the reinstall's, which does the same again), a spread of its writes and
# its end.
cuts_of() {  # cuts_of RUN SCRIPT START BEFORE AFTER FLUSH-STEP WRITE-STEP
  local run=$1 call n total step
  for call in fsync fdatasync rename renameat2 write; do
    total=$(calls_of "$run" "$call")
    step=$6
    [ "$call" = write ] && step=$7
    for ((n = 1; n <= total; n += step)); do
      cut_at "${@:1:5}" "$call" "$n"
    done
  done
  cut_at "${@:1:5}"
}

cuts_of install "$INSTALL_SCRIPT" base fresh installed 1 8
cuts_of reinstall "$INSTALL_SCRIPT" installed installed reinstalled 2 16
cuts_of uninstall "$UNINSTALL_SCRIPT" installed installed uninstalled 1 4

echo "$cuts cuts checked"
finish
