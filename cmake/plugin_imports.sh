#!/bin/sh
# Lists what the window back end's shared object takes from the program that
# loads it: its undefined symbols that the program's own libraries define
# (the window system, and in a build with the C++ runtime linked in, that
# runtime, so that the object and the program share one copy of it). The
# rest (X11, the C library) comes from the system. Writes a dynamic list,
# so that the program exports exactly these, and a linker response file
# that names them as undefined, so that the linker pulls each one in even
# where the program itself does not use it.
#
# plugin_imports.sh NM PLUGIN LIST RSP ARCHIVE...
set -eu
export LC_ALL=C  # sort and comm must agree on the order
nm=$1 plugin=$2 list=$3 rsp=$4
shift 4
tmp=$list.tmp
"$nm" -D --undefined-only "$plugin" | awk '{ print $NF }' | grep -v '@' | sort -u > "$tmp.wanted"
"$nm" -g --defined-only "$@" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u > "$tmp.have"
comm -12 "$tmp.wanted" "$tmp.have" > "$tmp.syms"
{
  echo '{'
  sed 's/.*/  "&";/' "$tmp.syms"
  echo '};'
} > "$tmp.list"
# An empty dynamic list is an error to the linker: with nothing to export
# (a sanitizer build, whose C++ runtime is shared) the response file is empty.
{
  sed 's/^/--undefined=/' "$tmp.syms"
  [ -s "$tmp.syms" ] && echo "--dynamic-list=$list"
} > "$tmp.rsp"
mv "$tmp.list" "$list"
mv "$tmp.rsp" "$rsp"
rm -f "$tmp.wanted" "$tmp.have" "$tmp.syms"
