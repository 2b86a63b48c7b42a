#!/usr/bin/env bash
# The examples of the unattended-install guide, taken out of the document and
# run as written, in order, in one shell, as a reader would paste them: the
# first run, the drive D: example with its script, the success check and the
# fleet loop; then the commands in the comments of the example scripts. The
# document's placeholders are the only thing replaced: /path/to/build/ and
# /path/to/examples/ by this build and this tree, and /srv/ by a folder of
# the test. HOME is a fresh folder with OS2_ROOT unset (the document's own
# default), and ssh and scp are stand-ins that reach "hosts" that are
# folders: build1 installs, build2 cannot be copied to, and build3 has no
# help directory the script can select.
source "$(dirname "$0")/lib.sh"
DOC=$HERE/../../docs/UNATTENDED.md
SRC=$(cd "$HERE/../.." && pwd)

# block N KIND: the Nth fenced block of the document whose opening fence is
# ```KIND (KIND empty for a bare fence), placeholders replaced.
block() {
  awk -v want="$1" -v kind="$2" '
    /^```/ && !inside { inside = 1; n += ($0 == "```" kind); take = ($0 == "```" kind && n == want); next }
    /^```$/ && inside { inside = 0; take = 0; next }
    take { print }' "$DOC" |
  sed -e "s|/path/to/build/vorbex-install|$INSTALLER|g" -e "s|/path/to/examples/|$SRC/examples/|g" \
      -e "s|/srv/|$T/srv/|g"
}
block_count() { grep -c "^\`\`\`$1\$" "$DOC"; }

# The stand-ins for ssh and scp: "host:" is the folder $T/hosts/host, the
# home folder there, and a command runs in it with that HOME.
mkdir -p "$T/bin" "$T/hosts/build1" "$T/hosts/build3" "$T/home" "$T/tree/build" "$T/tmp"
cat > "$T/bin/scp" <<'X'
#!/usr/bin/env bash
dest=${@: -1}; host=${dest%%:*}
[ -d "$HOSTS/$host" ] || { echo "ssh: Could not resolve hostname $host" >&2; exit 1; }
cp -L "${@:1:$#-1}" "$HOSTS/$host/${dest#*:}"
X
cat > "$T/bin/ssh" <<'X'
#!/usr/bin/env bash
host=$1; shift
[ -d "$HOSTS/$host" ] || { echo "ssh: Could not resolve hostname $host" >&2; exit 255; }
help='C:\OS2\HELP;'
[ "$host" = build3 ] && help='C:\ELSEWHERE;'
cd "$HOSTS/$host" && HOME=$HOSTS/$host HELP=$help bash -c "$*"
X
chmod +x "$T/bin/scp" "$T/bin/ssh"
ln -s "$INSTALLER" "$T/tree/vorbex-install"
ln -s "$INSTALLER" "$T/tree/build/vorbex-install"
ln -s "$SRC/examples" "$T/tree/examples"

# The reader's shell: the document's blocks one after the other, each one's
# status recorded; the fleet loop is run in the folder that holds the
# installer and examples/, as the document says.
unset OS2_ROOT XDG_DATA_HOME OS2_BOOT_DRIVE OS2_SLEEP_SCALE PM_UI PM_SCRIPT PM_TRANSCRIPT PM_SCREEN PM_EXIT
export HELP='C:\OS2\HELP;'
export HOME=$T/home HOSTS=$T/hosts PATH=$T/bin:$PATH TMPDIR=$T/tmp
count=$(block_count sh)
{
  for n in $(seq "$count"); do
    block "$n" sh > "$T/block$n.sh"
    grep -q '^for host in' "$T/block$n.sh" && printf 'cd %q\n' "$T/tree"
    printf 'source %q > %q 2>&1; echo $? > %q\n' "$T/block$n.sh" "$T/out$n" "$T/status$n"
  done
} > "$T/reader.sh"
(cd "$T" && bash "$T/reader.sh")

# The first block: a complete install in a folder of its own.
CASE="the first run"
grep -q 'vorbex-install' "$T/block1.sh" || fail "block 1 is not the first run"
run_dir=$(find "$T/tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
check "status 0" [ "$(cat "$T/status1")" = 0 ]
check "its transcript" has_line "$run_dir/transcript.txt" 'dismiss 1000 1'
check "its log in its folder" [ -f "$run_dir/install.log" ]
check "the system root at its default" [ -d "$HOME/.local/share/os2/drive_c/VORBEX" ]

# The bare blocks are scripts: the first is examples/install.script's
# actions, the second the drive D: install, run with PM_EXIT=outcome.
CASE="the install script excerpt"
check "it is examples/install.script" \
  [ "$(block 1 '')" = "$(grep -v '^#' "$SRC/examples/install.script")" ]

CASE="drive D:"
check "the link block ran (status $(cat "$T/status2"): $(cat "$T/out2"))" [ "$(cat "$T/status2")" = 0 ]
check "D: is the folder" [ "$(readlink "$HOME/.local/share/os2/drives/d:")" = "$T/srv/d" ]
block 2 '' > "$T/d.script"
mkdir -p "$T/drun"
rc=0
(cd "$T/drun" && PM_UI=headless PM_EXIT=outcome PM_SCRIPT="$T/d.script" PM_TRANSCRIPT="$T/drun/transcript" \
   OS2_SLEEP_SCALE=0 "$INSTALLER" >/dev/null 2>&1) || rc=$?
check "the D: install finished (status $rc)" [ "$rc" = 0 ]
check "the program in /srv/d/TOOLS/VORBEX" [ -n "$(find "$T/srv/d/TOOLS/VORBEX" -maxdepth 1 -iname vorbex.exe)" ]
check "the sample in /srv/d/TOOLS/VORBEX/NELKA" [ -d "$T/srv/d/TOOLS/VORBEX/NELKA" ]

CASE="the success check"
check "it holds for the first run" [ "$(cat "$T/status3")" = 0 ]

CASE="the fleet loop"
check "it ran to its end" [ "$(cat "$T/status4")" = 0 ]
expected=$'build1: installed\nssh: Could not resolve hostname build2\nbuild2: could not copy the installer\nvorbex: the script could not be followed; the first line not carried out: nosuchitem select 1002 C:\\OS2\\HELP\nbuild3: the script could not be followed (see the transcript\'s ignored lines)'
[ "$(cat "$T/out4")" = "$expected" ] ||
  { fail "its output differs"; diff -u <(printf '%s\n' "$expected") "$T/out4" >&2 || true; }
check "build1 installed in its home" [ -d "$T/hosts/build1/.local/share/os2/drive_c/VORBEX" ]
check "build1's transcript and log in its home" \
  test -f "$T/hosts/build1/vorbex-transcript.txt" -a -f "$T/hosts/build1/install.log"
check "build3 was told why" grep -q 'nosuchitem select 1002 C:\\OS2\\HELP' "$T/hosts/build3/vorbex-transcript.txt"

# The commands in the example scripts' comments, from the source tree as they
# say: each ends as its script says (PM_EXIT=outcome: 0 is a finished
# install or uninstall), and no log is left in the tree.
for name in install uninstall; do
  CASE="the comment of examples/$name.script"
  sed -n 's/^#   //p' "$SRC/examples/$name.script" > "$T/comment.sh"
  rc=0
  (cd "$T/tree" && PM_EXIT=outcome OS2_SLEEP_SCALE=0 bash "$T/comment.sh" >/dev/null 2>&1) || rc=$?
  check "it finished (status $rc)" [ "$rc" = 0 ]
  check "no log in the tree" [ -z "$(find -L "$T/tree" -maxdepth 1 -name install.log)" ]
done

finish
