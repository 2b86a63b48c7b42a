#!/usr/bin/env bash
# A run that cannot start as asked: a variable of the system or the window
# system that cannot be used, or a system root that cannot be had. Each
# stops the program before anything else with one line on standard error
# that names the variable or path and what is wrong, status 1 whether
# PM_EXIT=outcome is set or not, and no dialog (no transcript is written).
# When a variable is at fault, the system root is not touched either.
source "$(dirname "$0")/lib.sh"
SCRIPT=$'select 1002 C:\\OS2\\HELP\npress 1\n'
printf '%s' "$SCRIPT" > "$T/install.script"
mkdir -p "$T/dir"
: > "$T/file"

# attempt ENV...: the installer with these variables set (over a headless
# run with the install script and a transcript), from $T; leaves $T/status
# and $T/stderr.
attempt() {
  local rc=0
  rm -f "$T/transcript"
  (cd "$T" && env PM_UI=headless PM_SCRIPT="$T/install.script" PM_TRANSCRIPT="$T/transcript" \
     OS2_SLEEP_SCALE=0 "$@" "$INSTALLER" >"$T/stdout" 2>"$T/stderr" </dev/null) || rc=$?
  echo "$rc" > "$T/status"
}

# expect_refusal WHAT REGEX: status 1, one line on standard error that
# matches, nothing on standard output, no transcript.
expect_refusal() {
  check "status 1 (got $(cat "$T/status"))" [ "$(cat "$T/status")" = 1 ]
  check "one line on stderr: $(head -c 300 "$T/stderr")" [ "$(wc -l < "$T/stderr")" = 1 ]
  check "the line says /$1/" grep -qE -- "$1" "$T/stderr"
  check "nothing on stdout" [ ! -s "$T/stdout" ]
  check "no dialog" [ ! -e "$T/transcript" ]
}

# Variables: ASSIGNMENT|the line on standard error (an extended regex).
while IFS='|' read -r assignment says; do
  for exit_rule in outcome ''; do
    CASE="$assignment, PM_EXIT=$exit_rule"
    rm -rf "$T/root"
    attempt OS2_ROOT="$T/root" PM_EXIT="$exit_rule" "$assignment"
    expect_refusal "^vorbex: ${says}$"
    check "the system root is not made" [ ! -e "$T/root" ]
  done
done <<ROWS
OS2_SLEEP_SCALE=abc|OS2_SLEEP_SCALE=abc is not a number of 0 or more .*
OS2_SLEEP_SCALE=-1|OS2_SLEEP_SCALE=-1 is not a number of 0 or more .*
OS2_SLEEP_SCALE=1x|OS2_SLEEP_SCALE=1x is not a number of 0 or more .*
OS2_BOOT_DRIVE=1|OS2_BOOT_DRIVE=1 is not a drive letter .*
OS2_BOOT_DRIVE=cc|OS2_BOOT_DRIVE=cc is not a drive letter .*
OS2_BOOT_DRIVE=C:\\|OS2_BOOT_DRIVE=C:\\\\ is not a drive letter .*
OS2_CODEPAGE=852|OS2_CODEPAGE=852 is not a code page of the system \(850 or 437\)
OS2_CODEPAGE=0437|OS2_CODEPAGE=0437 is not a code page of the system \(850 or 437\)
OS2_ROOT=$T/file|OS2_ROOT=$T/file is not a directory
PM_EXIT=always|PM_EXIT=always is not known; PM_EXIT=outcome makes the exit status .*
PM_UI=curses|PM_UI=curses is not a back end: choose PM_UI=headless .*PM_UI=tty .*
PM_SCREEN=10|PM_SCREEN=10 is not a screen size WIDTHxHEIGHT .*
PM_SCREEN=0x768|PM_SCREEN=0x768 is not a screen size WIDTHxHEIGHT .*
PM_SCRIPT=$T/dir|PM_SCRIPT=$T/dir is not a file
PM_SCRIPT=$T/missing|PM_SCRIPT=$T/missing cannot be read: .*
PM_TRANSCRIPT=$T/dir|PM_TRANSCRIPT=$T/dir is a directory
PM_TRANSCRIPT=$T/missing/t|PM_TRANSCRIPT=$T/missing/t is in a folder that does not exist
ROWS

# The variables that the headless back end alone reads are not looked at
# for another one.
CASE="PM_SCREEN with the terminal back end"
rm -rf "$T/root"
attempt OS2_ROOT="$T/root" PM_UI=tty PM_SCREEN=10
check "no word about PM_SCREEN=10" not grep -q PM_SCREEN=10 "$T/stderr"

# Good values start a run that installs.
CASE="good values"
rm -rf "$T/root"
attempt OS2_ROOT="$T/root" PM_EXIT=outcome OS2_BOOT_DRIVE=c: OS2_SLEEP_SCALE=0.0 OS2_CODEPAGE=437 PM_SCREEN=800x600
check "finished (status $(cat "$T/status"))" [ "$(cat "$T/status")" = 0 ]
check "the install finished" has_line "$T/transcript" 'dismiss 1000 1'

# The system root: one that is a file, and one that cannot be made because
# the folder it would go in may not be written (an ordinary user's view;
# root is let through everywhere, so a root run checks as uid 65534).
as_user() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}
CASE="a root that cannot be made"
mkdir -p "$T/locked"
chmod 755 "$T" "$T/locked" "$T/dir"
[ "$(id -u)" = 0 ] || chmod 555 "$T/locked"
# The installer is one file: a copy in $T is one the ordinary user can
# start wherever the build tree is (a private folder, for one).
cp "$INSTALLER" "$T/installer"
chmod 755 "$T/installer"
rc=0
(cd "$T/dir" && as_user env -u XDG_DATA_HOME -u OS2_ROOT HOME="$T/locked" PM_UI=headless PM_EXIT=outcome \
   "$T/installer" >"$T/stdout" 2>"$T/stderr" </dev/null) || rc=$?
check "status 1 (got $rc)" [ "$rc" = 1 ]
check "one line on stderr" [ "$(wc -l < "$T/stderr")" = 1 ]
check "the line names the root and why" \
  grep -qxF "vorbex: the system root $T/locked/.local/share/os2 (OS2_ROOT unset) cannot be made: $T/locked is not writable" "$T/stderr"
check "nothing made" [ -z "$(ls -A "$T/locked")" ]

CASE="a root whose drives folder is a file"
rm -rf "$T/root"
mkdir -p "$T/root"
: > "$T/root/drives"
attempt OS2_ROOT="$T/root"
expect_refusal "^vorbex: the system root $T/root \(OS2_ROOT\) cannot be prepared: SYS[0-9]{4}: .*$"

finish
