#!/bin/bash
# The README's gallery: a screenshot of each state of the installer's
# window, taken under Xvfb by driving it as a person would, so that the
# pictures always show the program as it is.
#   gallery.sh INSTALLER X11_PROBE RC OUTDIR
# Writes OUTDIR/start.png, selection.png, installing.png, error.png,
# uninstall.png, and whole screens: hidpi.png (192 dpi on 1280 x 800),
# small.png (800 x 600), nowm.png (a question box without a window
# manager).
set -euo pipefail

CASE=gallery
INSTALLER=$(realpath "${1:?installer path}")
PROBE=$(realpath "${2:?x11_probe path}")
RC=$(realpath "${3:?rc path}")
OUT=${4:?output folder}
mkdir -p "$OUT"
OUT=$(realpath "$OUT")

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fail() {
  echo "gallery: $*" >&2
  if [ -f "$T/app.err" ]; then cat "$T/app.err" >&2; fi
  exit 1
}
# shellcheck source=gui_lib.sh
. "$HERE/gui_lib.sh"
load_layout

# The screen round the dialog with its title bar: what a person sees,
# boxes included.
shoot() {
  import -window root "$T/root.png"
  convert "$T/root.png" -crop "$((DW + 24))x$((DH + 48))+$((DX - 12))+$((DY - 36))" -strip +repage \
    "$OUT/$1.png"
  echo "wrote $OUT/$1.png"
}
# The whole screen.
shoot_screen() {
  import -window root "$T/root.png"
  convert "$T/root.png" -strip "$OUT/$1.png"
  echo "wrote $OUT/$1.png"
}

# screen WxH DPI [wm]: a new X server of that size and Xft.dpi, with a
# window manager when asked.
screen() {
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=
  fi
  stop_xvfb
  start_xvfb "$1"
  "$PROBE" resources "$(printf 'Xft.dpi:\t%s' "$2")"
  [ -z "${3:-}" ] || start_wm
}

start_xvfb 1024x768
start_wm
# Real pauses, so that a status text stands long enough to be seen.
OS2_SLEEP_SCALE=1 HELP='C:\OS2;C:\OS2\HELP' new_system
start_installer
shoot start
keys Tab Down Down
shoot selection
click_control 1                    # Install
sleep 1.2
shoot installing
wait_exit

# An error: the install directory on a drive that is not there.
OS2_SLEEP_SCALE=0.1 new_system
start_installer
click_control 300
xdotool key --delay 20 End shift+Home BackSpace
xdotool type --delay 20 'Q:\NOWHERE'
click_help_row 1
click_control 1
wait_box 'NOWHERE'
sleep 0.3
shoot error
keys Return
xdotool key Escape
wait_exit

# The uninstall's first question, after an install.
headless_install
start_installer
click_control 1005
wait_box '^Uninstall'
sleep 0.3
shoot uninstall
keys Tab Return
xdotool key Escape
wait_exit

# 192 dpi on 1280 x 800: the largest font at which the dialog and its
# frame fit; a help path chosen, the focus on it.
screen 1280x800 192 wm
OS2_SLEEP_SCALE=0.1 HELP='C:\OS2;C:\OS2\HELP' new_system
start_installer
keys Tab Down
shoot_screen hidpi
xdotool key Escape
wait_exit

# 800 x 600 at 96 dpi, the uninstall's question over the dialog.
screen 800x600 96 wm
new_system
headless_install
start_installer
click_control 1005
wait_box '^Uninstall'
sleep 0.3
shoot_screen small
keys Tab Return
xdotool key Escape
wait_exit

# No window manager: the box draws its caption itself.
screen 1024x768 96
start_installer
click_control 1005
wait_box '^Uninstall'
sleep 0.3
shoot_screen nowm
keys Tab Return
xdotool key Escape
wait_exit
