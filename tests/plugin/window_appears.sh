#!/usr/bin/env bash
# The bound installer, started with PM_UI unset on a machine with a display
# (a fresh Xvfb), shows its dialog, and the window comes from the back end
# carried inside the file: the process maps the memory file it was opened
# from. The window is then closed as a window manager does, and the program
# ends with status 0.
# With "fallback", memory files are refused (strace makes memfd_create fail)
# and TMPDIR is a folder anyone may write to, without the sticky bit: the
# object is written into a private folder (0700) of its own, never straight
# into TMPDIR, and nothing is left there afterwards.
#   window_appears.sh INSTALLER X11_PROBE [fallback]
set -euo pipefail
INSTALLER=$(realpath "${1:?installer}")
PROBE=$(realpath "${2:?x11_probe}")
MODE=${3:-memfd}
source "$(dirname "$0")/../gui/xvfb.sh"
# fontconfig's font patterns live until the process ends (see the GUI tests).
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/../gui/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
xvfb_scratch
xvfb_start || { echo "no Xvfb could start" >&2; exit 1; }
failures=0
fail() { echo "FAIL [window_appears]: $*" >&2; failures=$((failures + 1)); }

export OS2_ROOT=$T/root OS2_SLEEP_SCALE=0 HELP='C:\OS2\HELP'
unset PM_UI PM_SCRIPT PM_TRANSCRIPT
mkdir -p "$T/src"
if [ "$MODE" = fallback ]; then
  shared=$T/shared
  mkdir -p "$shared" && chmod 0777 "$shared"
  cat > "$T/run.sh" <<'RUN'
# Starts the installer with memory files refused, tracing what it makes.
# LeakSanitizer cannot run under ptrace: a sanitizer build leaves it out.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 TMPDIR=$3 strace -f -qq -o "$2.strace" -e trace=memfd_create,mkdir,openat,unlink,rmdir \
  -e inject=memfd_create:error=ENOSYS "$1" 2>"$2.stderr"
RUN
  out=$(cd "$T/src" && "$PROBE" measure 1 "Vorbex Install" bash "$T/run.sh" "$INSTALLER" "$T/mark" "$shared")
  echo "$out"
  echo "$out" | grep -qE 'mapped_ms=[0-9]' || fail "the dialog was not mapped ($(cat "$T/mark.stderr" 2>/dev/null))"
  echo "$out" | grep -q 'exit=0' || fail "closing the window did not end the program with 0"
  trace=$T/mark.strace
  grep -qE "mkdir\(\"$shared/vorbex-fltk-[^/\"]+\", 0700\) = 0" "$trace" ||
    fail "no private folder was made in TMPDIR: $(grep -F "$shared" "$trace" | head -3)"
  grep -qE "openat\(AT_FDCWD, \"$shared/vorbex-fltk-[^/\"]+/[^/\"]+\", [^)]*O_CREAT\|O_EXCL" "$trace" ||
    fail "the object was not made afresh inside the private folder"
  if grep -E "openat\(AT_FDCWD, \"$shared/[^/\"]+\", [^)]*O_CREAT" "$trace"; then
    fail "a file was made straight in the shared TMPDIR"
  fi
  [ -z "$(ls -A "$shared")" ] || fail "left in TMPDIR: $(ls -A "$shared")"
  [ "$failures" -eq 0 ] || exit 1
  echo "all checks passed"
  exit 0
fi
cat > "$T/run.sh" <<'RUN'
# Starts the installer and notes whether it has mapped the back end's memory file.
"$1" 2>"$2.stderr" &
pid=$!
for i in $(seq 400); do
  if grep -q 'memfd:vorbex-fltk' "/proc/$pid/maps" 2>/dev/null; then echo mapped > "$2"; break; fi
  sleep 0.025
done
wait "$pid"
RUN
out=$(cd "$T/src" && "$PROBE" measure 1 "Vorbex Install" bash "$T/run.sh" "$INSTALLER" "$T/mark")
echo "$out"
echo "$out" | grep -qE 'mapped_ms=[0-9]' || fail "the dialog was not mapped ($(cat "$T/mark.stderr" 2>/dev/null))"
echo "$out" | grep -q 'exit=0' || fail "closing the window did not end the program with 0"
[ "$(cat "$T/mark" 2>/dev/null)" = mapped ] || fail "the window back end was not opened from the file's memory copy"
[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
