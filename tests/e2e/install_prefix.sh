#!/usr/bin/env bash
# cmake --install puts the installer, pack, unpack and rc under a prefix,
# each with its manual page; the installed tools run, and an author's own
# payload bound with the installed rc is what rc --list shows.
#
# install_prefix.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
CMAKE=${1:?cmake}
BUILD=${2:?build folder}
SOURCE=${3:?source folder}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL [install_prefix]: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }

"$CMAKE" --install "$BUILD" --prefix "$T/usr" --strip >/dev/null
for p in vorbex-install pack unpack rc; do
  check "bin/$p installed" [ -x "$T/usr/bin/$p" ]
  check "man page of $p" [ -s "$T/usr/share/man/man1/$p.1" ]
  if command -v man >/dev/null; then
    check "man page of $p renders" sh -c "MANWIDTH=80 man -l '$T/usr/share/man/man1/$p.1' 2>/dev/null | grep -q NAME"
  fi
done

# An author's installer, as the README tells it: the installer's script
# copied, a pack of their own in place of the documentation pack (found
# beside the script first), bound to the installed installer with the
# installed rc; rebinding replaces every resource the file carried.
printf 'Read me first.\r\n' > "$T/README.DOC"
check "pack makes a pack" "$T/usr/bin/pack" --dir '\VORBEX' "$T/doc.pk@" "$T/README.DOC"
check "unpack lists it" sh -c "'$T/usr/bin/unpack' '$T/doc.pk@' /SHOW | grep -qi 'README.DOC'"
cp "$SOURCE/resources/install.rc" "$T/mine.rc"
check "rc binds the script" "$T/usr/bin/rc" -I "$SOURCE/resources" -I "$BUILD/resources/packs" \
  "$T/mine.rc" "$T/usr/bin/vorbex-install" "$T/mine-install"
size=$(stat -c %s "$T/doc.pk@")
check "rc --list shows the new pack with its size" \
  sh -c "'$T/usr/bin/rc' --list '$T/mine-install' | awk '\$1 == 123 && \$2 == 30 { print \$4 }' | grep -qx '$size'"
check "the dialog is still bound" sh -c "'$T/usr/bin/rc' --list '$T/mine-install' | awk '\$1 == 4 && \$2 == 1000' | grep -q ."

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
