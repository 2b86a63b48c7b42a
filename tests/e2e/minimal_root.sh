#!/usr/bin/env bash
# The bound installer on a machine that has the C library and nothing else:
# a root folder holding only the loader, libc.so.6, the installer and its
# script, entered with chroot (with /proc, as every Linux has it). A
# headless install there finishes; the window back end, asked for, names
# the library that is missing; and with PM_UI unset the choice goes past
# the window to the next candidate. Needs root (chroot, a private mount of
# /proc); skipped otherwise.
#
# Then, given the plugin seam test and its shared object, runs that test in
# the same root (with libm added, which the test framework needs): the
# object works with the program's C++ runtime where none is installed.
#
# minimal_root.sh INSTALLER SCRIPT [SEAM_TEST SEAM_OBJECT]
set -euo pipefail
INSTALLER=${1:?installer path}
SCRIPT=${2:?install script}
SEAM_TEST=${3:-}
SEAM_OBJECT=${4:-}
WINDOW=${VORBEX_WINDOW:-1}  # 0: a program built without the window back end
SKIP=77

[ "$(id -u)" = 0 ] || { echo "skipped: chroot needs root"; exit $SKIP; }
command -v chroot >/dev/null && command -v unshare >/dev/null ||
  { echo "skipped: needs chroot and unshare"; exit $SKIP; }
needed=$(readelf -d "$INSTALLER" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
case $needed in
  *libasan*) echo "skipped: a sanitizer build needs its runtime libraries"; exit $SKIP ;;
esac

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL [minimal_root]: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }

# A container may forbid mounting even to root.
mkdir -p "$T/probe/proc"
if ! unshare --mount --fork sh -c 'mount -t proc proc "$0/proc"' "$T/probe" 2>/dev/null; then
  echo "skipped: this machine does not allow a private mount of /proc"
  exit $SKIP
fi

R=$T/root
mkdir -p "$R/proc" "$R/tmp" "$R/home" "$R/srv"
loader=$(readelf -l "$INSTALLER" | sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p')
libc=$(ldd "$INSTALLER" | awk '$1 == "libc.so.6" { print $3 }')
[ -n "$loader" ] && [ -n "$libc" ] || { echo "cannot find the loader and libc" >&2; exit 1; }
mkdir -p "$R$(dirname "$loader")" "$R$(dirname "$libc")"
cp -L "$loader" "$R$loader"
cp -L "$libc" "$R$libc"
cp "$INSTALLER" "$R/srv/vorbex-install"
cp "$SCRIPT" "$R/srv/install.script"
check "the root holds four files" [ "$(find "$R" -type f | wc -l)" = 4 ]

# inside ENV...: runs the installer in the root (working folder /) with
# these variables and no others; leaves $T/status and $T/stderr.
inside() { inside_run /srv/vorbex-install "$@"; }
inside_run() {  # PROGRAM ENV...
  local program=$1 rc=0
  shift
  env -i "$@" unshare --mount --fork sh -c \
    'mount -t proc proc "$0/proc" && exec chroot "$0" "$1"' "$R" "$program" \
    </dev/null >"$T/stdout" 2>"$T/stderr" || rc=$?
  echo "$rc" > "$T/status"
}

inside HOME=/home OS2_ROOT=/srv/os2 OS2_SLEEP_SCALE=0 PM_UI=headless \
  PM_SCRIPT=/srv/install.script PM_TRANSCRIPT=/srv/transcript
check "headless install: exit status 0 ($(cat "$T/stderr"))" [ "$(cat "$T/status")" = 0 ]
check "the transcript ends with exit 0" [ "$(tail -n 1 "$R/srv/transcript" 2>/dev/null)" = "exit 0" ]
check "the log says the install ended" grep -q "Installation ended successfully" "$R/install.log"
check "the program is installed" [ -n "$(find "$R/srv/os2/drive_c" -iname VORBEX.EXE -type f)" ]
check "the profile was written" [ -s "$R/srv/os2/profile.sqlite" ]

if [ "$WINDOW" = 1 ]; then
  inside HOME=/home OS2_ROOT=/srv/os2 PM_UI=fltk DISPLAY=:0
  check "PM_UI=fltk: exit status 1" [ "$(cat "$T/status")" = 1 ]
  check "PM_UI=fltk: names the missing library ($(head -n 1 "$T/stderr"))" \
    grep -qE 'the library lib[A-Za-z0-9]+\.so\.[0-9]+ is missing' "$T/stderr"

  inside HOME=/home OS2_ROOT=/srv/os2 DISPLAY=:0
  check "PM_UI unset: exit status 1" [ "$(cat "$T/status")" = 1 ]
  check "PM_UI unset: the window was tried" grep -q 'is missing' "$T/stderr"
  check "PM_UI unset: then the terminal" grep -q 'not both a terminal' "$T/stderr"
  check "PM_UI unset: says how to choose" grep -q 'PM_UI=headless' "$T/stderr"
fi
check "nothing written to /tmp" [ -z "$(ls -A "$R/tmp")" ]

if [ -n "$SEAM_TEST" ]; then
  libm=$(ldd "$SEAM_TEST" | awk '$1 == "libm.so.6" { print $3 }')
  [ -n "$libm" ] && cp -L "$libm" "$R$libm"
  mkdir -p "$R$(dirname "$SEAM_OBJECT")"
  cp "$SEAM_OBJECT" "$R$SEAM_OBJECT"
  cp "$SEAM_TEST" "$R/srv/seam-test"
  check "no C++ runtime in the root" [ -z "$(find "$R" -name 'libstdc++*' -o -name 'libgcc_s*')" ]
  inside_run /srv/seam-test HOME=/home
  check "the seam test passes in the root ($(tail -n 3 "$T/stdout" | tr '\n' ' '))" [ "$(cat "$T/status")" = 0 ]
  check "it ran its cases" grep -q 'PASSED.*4 tests' "$T/stdout"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
