#!/bin/sh
# The window back end's shared object takes the C++ runtime from the
# program: operator new, the exception machinery and the personality
# routine are undefined in it, it defines none of them, and it needs neither
# libstdc++ nor libgcc_s. (A sanitizer build uses the shared runtime on both
# sides; there only the definitions are checked.)
#   one_runtime.sh NM PLUGIN SANITIZE
set -eu
nm=$1 plugin=$2 sanitize=$3
failures=0
fail() { echo "FAIL [one_runtime]: $*" >&2; failures=$((failures + 1)); }
undefined=$("$nm" -D --undefined-only "$plugin" | awk '{ print $NF }' | sed 's/@.*//')
for sym in _Znwm _ZdlPvm __gxx_personality_v0; do
  echo "$undefined" | grep -qx "$sym" || fail "$sym is not taken from the program"
done
# Exported definitions, and local ones where the symbol table is still there
# (a stripped object has only the first); the object exports at least its
# entry point, so an empty list means nm read nothing.
defined=$({ "$nm" -D --defined-only "$plugin"; "$nm" --defined-only "$plugin" 2>/dev/null || true; } |
  awk '{ print $NF }' | sed 's/@.*//')
[ -n "$defined" ] || fail "nm found no definitions in $plugin"
for sym in _Znwm __cxa_throw __cxa_begin_catch __gxx_personality_v0 _ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE9_M_createERmm; do
  echo "$defined" | grep -qx "$sym" && fail "the object has its own $sym"
done
if [ "$sanitize" = 0 ]; then
  needed=$(readelf -d "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  echo "$needed" | grep -qE '^lib(stdc\+\+|gcc_s)\.so' && fail "needs $(echo "$needed" | grep -E 'stdc|gcc_s')"
fi
[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
