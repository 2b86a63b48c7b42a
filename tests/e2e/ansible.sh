#!/usr/bin/env bash
# The Ansible example (examples/ansible) against this machine over the
# local connection, as two hosts with a scratch system each:
#  - the first run installs on both and reports them changed;
#  - a second run changes nothing (the profile names the install directory
#    and VORBEX.EXE is there);
#  - with VORBEX.EXE removed from one system, only that one is installed
#    again, and only the install task reports a change;
#  - a host whose install directory is on a drive that does not exist is
#    reported failed, with the transcript's error box in the output.
#   ansible.sh INSTALLER EXAMPLE_DIR
set -euo pipefail
INSTALLER=$(realpath "${1:?installer}")
EXAMPLE=$(realpath "${2:?examples/ansible}")
command -v ansible-playbook >/dev/null || { echo "skipped: ansible-playbook is missing (scripts/install-deps --tests)"; exit 77; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL [ansible]: $*" >&2; failures=$((failures + 1)); }

# Ansible's own files stay in the scratch folder too.
export HOME=$T/home ANSIBLE_LOCAL_TEMP=$T/ansible-local ANSIBLE_REMOTE_TMP=$T/ansible-remote
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_PYTHON_INTERPRETER=auto_silent
mkdir -p "$HOME"
unset OS2_ROOT PM_UI PM_SCRIPT PM_TRANSCRIPT PM_EXIT DISPLAY
cat > "$T/hosts.ini" <<INV
[vorbex]
sys1 ansible_connection=local vorbex_os2_root=$T/sys1 vorbex_work_dir=$T/work1
sys2 ansible_connection=local vorbex_os2_root=$T/sys2 vorbex_work_dir=$T/work2
INV

# play [ARGS...]: runs the playbook; leaves its output in $T/out and its
# status in $T/status.
play() {
  local status=0
  ansible-playbook -i "$T/hosts.ini" "$EXAMPLE/site.yml" -e "vorbex_installer=$INSTALLER" "$@" \
    > "$T/out" 2>&1 || status=$?
  echo "$status" > "$T/status"
}
# recap HOST FIELD: a number from the play's recap line of HOST.
recap() { sed -n "s/^$1 *:.* $2=\\([0-9]*\\).*/\\1/p" "$T/out"; }
installed() { [ -f "$T/$1/drive_c/VORBEX/VORBEX.EXE" ]; }

play
[ "$(cat "$T/status")" = 0 ] || fail "the first run failed: $(tail -20 "$T/out")"
for h in sys1 sys2; do
  [ "$(recap $h failed)" = 0 ] || fail "$h failed in the first run"
  [ "$(recap $h changed)" -gt 0 ] || fail "$h was not reported changed by the first run"
done
installed sys1 || fail "nothing installed in the first system"
installed sys2 || fail "nothing installed in the second system"
grep -q '^changed: \[sys1\]' "$T/out" || fail "no changed task in the first run"

play
[ "$(cat "$T/status")" = 0 ] || fail "the second run failed: $(tail -20 "$T/out")"
for h in sys1 sys2; do
  [ "$(recap $h changed)" = 0 ] || fail "the second run reported $h changed: $(grep -B2 "^changed: \[$h\]" "$T/out")"
done

rm "$T/sys2/drive_c/VORBEX/VORBEX.EXE"
play
[ "$(cat "$T/status")" = 0 ] || fail "the third run failed: $(tail -20 "$T/out")"
[ "$(recap sys1 changed)" = 0 ] || fail "the third run reported the untouched system changed"
[ "$(recap sys2 changed)" = 1 ] || fail "the third run did not reinstall the system that lost VORBEX.EXE (changed=$(recap sys2 changed))"
installed sys2 || fail "VORBEX.EXE was not put back"

play --limit sys1 -e 'vorbex_install_dir=Q:\VORBEX' -e 'vorbex_sample_dir=Q:\VORBEX\NELKA'
[ "$(cat "$T/status")" != 0 ] || fail "a failed install gave a successful play"
[ "$(recap sys1 failed)" = 1 ] || fail "a failed install was not reported failed"
grep -q 'box error' "$T/out" || fail "the failure does not show the transcript's error box: $(tail -20 "$T/out")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
