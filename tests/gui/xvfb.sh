# Sourced. xvfb_scratch makes the scratch folder $T; when the script ends
# the Xvfb is stopped and $T removed.
# HOME is a folder in $T too: a bare FLTK program (the figures' yardstick)
# writes its settings to $HOME/.fltk/fltk.org/fltk.prefs, and a test keeps
# out of the user's home.
xvfb_scratch() {
  T=$(mktemp -d)
  export HOME=$T/home
  mkdir -p "$HOME"
  xvfb_pid=
  trap xvfb_cleanup EXIT
}
xvfb_cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$T"
}

# xvfb_start [WxH [XVFB_ARG...]] starts an Xvfb (1024x768 unless told, no
# TCP) on a display it picks itself, sets xvfb_pid and exports DISPLAY; uses
# the scratch folder $T. Returns 1 when it could not start.
xvfb_start() {
  local size=${1:-1024x768} i n
  shift || true
  rm -f "$T/displayfd"
  Xvfb -screen 0 "${size}x24" -nolisten tcp "$@" -displayfd 3 \
    3>"$T/displayfd" 2>"$T/xvfb.log" &
  xvfb_pid=$!
  for i in $(seq 100); do
    if [ -s "$T/displayfd" ]; then
      read -r n < "$T/displayfd"
      export DISPLAY=":$n"
      return 0
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  return 1
}

stop_xvfb() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}
