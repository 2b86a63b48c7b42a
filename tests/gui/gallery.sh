#!/bin/bash
# The README's gallery: a screenshot of each state of the installer's
# window, taken under Xvfb by driving it as a person would, so that the
# pictures always show the program as it is.
#   gallery.sh INSTALLER X11_PROBE RC OUTDIR
# Writes OUTDIR/start.png, selection.png, installing.png, error.png and
# uninstall.png.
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
