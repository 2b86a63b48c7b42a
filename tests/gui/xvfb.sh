# Sourced. xvfb_scratch makes the scratch folder $T; when the script ends
# the Xvfb is stopped and $T removed.
xvfb_scratch() {
  T=$(mktemp -d)
  xvfb_pid=
  trap xvfb_cleanup EXIT
}
xvfb_cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$T"
}

# start_xvfb FIRST LAST starts an Xvfb (1024x768, no TCP) on the
# first free display number from FIRST to LAST, sets xvfb_pid and exports
# DISPLAY; uses the scratch folder $T. Returns 1 when none could start.
start_xvfb() {
  local n i
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$T/displayfd" 2>/dev/null &
    xvfb_pid=$!
    for i in $(seq 100); do [ -s "$T/displayfd" ] && break; sleep 0.05; done
    [ -s "$T/displayfd" ] && { export DISPLAY=":$n"; return 0; }
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  return 1
}
