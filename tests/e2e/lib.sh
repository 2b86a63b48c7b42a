# Shared fixture for the end-to-end runs of the bound installer. Sourced by
# each case script with the installer's path and the profile tool's path as
# its arguments. Every case gets a fresh system root in a temporary folder,
# removed when the script ends.
set -euo pipefail

INSTALLER=${1:?installer path}
PRF_TOOL=${2:?profile tool path}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ -x "$INSTALLER" ] || { echo "no installer at $INSTALLER" >&2; exit 1; }

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0

# A fresh emulated system: the platform seeds it on first use; then the
# boot drive gets a known CONFIG.SYS, and drive D: links to $T/d.
new_system() {
  rm -rf "$T/root" "$T/d" "$T/seed"
  export OS2_ROOT=$T/root OS2_SLEEP_SCALE=0 PM_UI=headless
  unset OS2_BOOT_DRIVE PM_SCREEN DISPLAY PM_SCRIPT PM_TRANSCRIPT COMSPEC
  export HELP='C:\OS2\HELP;'
  mkdir -p "$T/seed" "$T/d/INSTALL"
  : > "$T/seed/empty.script"
  (cd "$T/seed" && PM_SCRIPT="$T/seed/empty.script" PM_TRANSCRIPT="$T/seed/transcript" \
     "$INSTALLER" >/dev/null 2>&1) || true
  [ -d "$OS2_ROOT/drive_c" ] || { echo "the seeding run made no drive_c" >&2; exit 1; }
  ln -sfn "$T/d" "$OS2_ROOT/drives/d:"
  C=$OS2_ROOT/drive_c
  mkdir -p "$C/OS2/HELP"
  printf 'BUFFERS=90\r\nSET PATH=C:\\OS2;C:\\OS2\\SYSTEM\r\nSET DPATH=C:\\OS2\r\nSET HELP=C:\\OS2\\HELP;\r\nLIBPATH=.;C:\\OS2\\DLL\r\n' > "$C/CONFIG.SYS"
  rm -f "$C"/CONFIG.[0-9][0-9][0-9]
}

# run SCRIPT-TEXT [DIR]: runs the installer in host folder DIR (default
# D:\INSTALL) with the script; leaves $T/transcript and $T/status.
run() {
  local dir=${2:-$T/d/INSTALL}
  printf '%s' "$1" > "$T/script"
  rm -f "$T/transcript"
  local rc=0
  (cd "$dir" && PM_SCRIPT="$T/script" PM_TRANSCRIPT="$T/transcript" "$INSTALLER" \
     >"$T/stdout" 2>"$T/stderr") || rc=$?
  echo "$rc" > "$T/status"
  [ -f "$T/transcript" ] || { echo "no transcript; stderr:" >&2; cat "$T/stderr" >&2; exit 1; }
}

fail() {
  echo "FAIL [$CASE]: $*" >&2
  failures=$((failures + 1))
}

not() { ! "$@"; }

check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  "$@" || fail "$what"
}

# The transcript with the read-me's text (its wording is the resources') put
# aside, to compare with an expected file.
normalised_transcript() {
  sed -E 's/^text 1001 .+$/text 1001 <read-me>/' "$T/transcript"
}

expect_transcript() {  # expect_transcript EXPECTED-FILE
  if ! diff -u "$1" <(normalised_transcript) >"$T/diff"; then
    fail "transcript differs from $(basename "$1"):"
    cat "$T/diff" >&2
  fi
}

# expect_shown_transcript EXPECTED-FILE: the transcript of a run in a
# window or a terminal is the headless one, but for the move lines, which
# depend on the screen.
expect_shown_transcript() {
  if ! diff -u <(grep -v '^move ' "$1") <(normalised_transcript | grep -v '^move ') >"$T/diff"; then
    fail "transcript differs from $(basename "$1") (move lines aside):"
    cat "$T/diff" >&2
  fi
}

has_line() {  # has_line FILE LINE: LINE is one whole line of FILE
  grep -qxF -- "$2" "$1"
}

# The dialog start's part of the transcript: up to "show 1000".
start_part() { sed '/^show 1000$/q' "$T/transcript"; }
starts_with_line() { start_part | grep -qxF -- "$1"; }

# The transcript lines that match a regular expression, in order.
lines_of() { grep -E -- "$1" "$T/transcript" || true; }

expect_lines() {  # expect_lines REGEX EXPECTED (newline-separated)
  local got
  got=$(lines_of "$1")
  if [ "$got" != "$2" ]; then
    fail "lines matching /$1/ differ"
    diff -u <(printf '%s\n' "$2") <(printf '%s\n' "$got") >&2 || true
  fi
}

# Every line of FILE ends in CR LF, the last one too.
crlf_only() {
  local f=$1
  [ -s "$f" ] || return 1
  [ "$(tail -c 2 "$f" | od -An -tx1 | tr -d ' \n')" = "0d0a" ] || return 1
  [ "$(LC_ALL=C grep -c $'\r$' "$f")" = "$(wc -l < "$f")" ]
}

# FILE's text with its CR LF line ends made LF.
unix_text() { tr -d '\r' < "$1"; }

prf() {  # prf KEY: the saved value, or <unset>
  "$PRF_TOOL" get 'Program Maintenance VORBEX' "$1"
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
