#!/usr/bin/env bash
# The author's kit as cmake --install --strip leaves it: share/vorbex/,
# copied into a folder of its own with no source tree near, makes with
# `rc install.rc vorbex-install-unbound OUT` an installer that rc accepts
# and that installs headless. The installed vorbex-install is stripped and
# still carries its resources; the documentation is under share/doc/vorbex.
#   author_kit.sh CMAKE BUILD_DIR
set -euo pipefail
CMAKE=${1:?cmake}
BUILD=$(realpath "${2:?build folder}")
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL [author_kit]: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }

"$CMAKE" --install "$BUILD" --prefix "$T/usr" --strip >/dev/null
P=$T/usr
rcbin=$(find "$P/bin" -name '*rc' -type f | head -1)
[ -x "$rcbin" ] || { echo "no rc installed in $P/bin" >&2; exit 1; }

# --strip strips the installer too, which keeps its resources.
if readelf -S "$P/bin/vorbex-install" | grep -q '\.symtab'; then
  fail "cmake --install --strip left a symbol table in vorbex-install"
fi
check "the stripped installer keeps its resources" sh -c "\"$rcbin\" --list \"$P/bin/vorbex-install\" >/dev/null"

# Every file the kit's script names is in the kit.
K=$P/share/vorbex
for f in install.rc dialog_ids.h vorbex.ico readme.txt vorbex-install-unbound \
         execute.pk@ doc.pk@ nelka1.pk@ nelka2.pk@ nelka3.pk@; do
  check "the kit holds $f" [ -s "$K/$f" ]
done
check "the kit's unbound installer runs" [ -x "$K/vorbex-install-unbound" ]
for d in README.md UNATTENDED.md AUTHORING.md examples/install.script examples/uninstall.script \
         examples/ansible/site.yml; do
  check "share/doc/vorbex holds $d" [ -s "$P/share/doc/vorbex/$d" ]
done

# The kit copied away from the prefix and the source tree, bound there.
mkdir -p "$T/author"
cp -r "$K" "$T/author/kit"
(cd "$T/author/kit" && "$rcbin" install.rc vorbex-install-unbound my-install) ||
  fail "rc did not bind the kit in a copy of its folder"
I=$T/author/kit/my-install
check "the bound installer lists its resources" sh -c "\"$rcbin\" --list \"$I\" >/dev/null"
check "rc --check accepts the kit's installer" sh -c "\"$rcbin\" --check \"$I\" >/dev/null"
mkdir -p "$T/run"
printf 'select 1002 C:\\OS2\\HELP\npress 1\nanswer ok\nanswer ok\nanswer ok\n' > "$T/run/install.script"
status=0
(cd "$T/run" && OS2_ROOT=$T/root PM_UI=headless PM_EXIT=outcome OS2_SLEEP_SCALE=0 HELP='C:\OS2\HELP' \
   PM_SCRIPT=$T/run/install.script PM_TRANSCRIPT=$T/run/transcript "$I" >/dev/null 2>&1) || status=$?
check "the kit's installer installs (status $status)" [ "$status" = 0 ]
check "a finished install" grep -qx 'dismiss 1000 1' "$T/run/transcript"
for f in VORBEX.EXE vorbex.inf BRENTIVA.EXE README.DOC NELKA/NELKA.MAK; do
  check "installed $f" [ -f "$T/root/drive_c/VORBEX/$f" ]
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
