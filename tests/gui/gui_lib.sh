# Shared by the GUI tests and the gallery: an Xvfb of their own, an emulated
# system, the installer's window found by its title, controls found where
# the bound dialog template puts them. Sourced; expects INSTALLER, PROBE,
# RC (the resource compiler, for rc --controls) and CASE to be set, and a
# fail function.

T=$(mktemp -d)
xvfb_pid=
wm_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$T"
}
trap cleanup EXIT

# ---- the X server ------------------------------------------------------------
# shellcheck source=xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
# start_xvfb [WxH [XVFB_ARG...]], failing the case when none starts;
# -noreset keeps the screen's resources (Xft.dpi) when the last client goes.
start_xvfb() {
  local size=${1:-1024x768}
  shift || true
  xvfb_start "$size" -noreset "$@" || fail "no Xvfb could start: $(cat "$T/xvfb.log")"
}

# A window manager with title bars (JWM, as plain as it comes), for what
# only shows or happens with one: captions, the frame's place.
start_wm() {
  command -v jwm >/dev/null || fail "no window manager: jwm is not installed"
  cat > "$T/jwmrc" <<'JWM'
<?xml version="1.0"?>
<JWM>
  <WindowStyle>
    <Font>Sans-10:bold</Font>
    <Width>4</Width>
    <Height>24</Height>
    <Active><Foreground>white</Foreground><Background>#2050a0</Background></Active>
    <Foreground>black</Foreground><Background>#c0c0c0</Background>
  </WindowStyle>
  <Desktops width="1" height="1"/>
  <FocusModel>click</FocusModel>
</JWM>
JWM
  jwm -f "$T/jwmrc" >"$T/wm.log" 2>&1 &
  wm_pid=$!
  sleep 0.5
  kill -0 "$wm_pid" 2>/dev/null || fail "the window manager did not start: $(cat "$T/wm.log")"
}

# ---- the dialog template ---------------------------------------------------
# RX RY RW RH: each control's rectangle in dialog units by id, RCLASS its
# class; ORDER: the ids in template (Tab) order; FRAME_CX FRAME_CY: the
# frame's size. From the template bound to the installer (rc --controls).
declare -A RX RY RW RH RCLASS
ORDER=()
load_layout() {
  local kind id cls x y cx cy
  "$RC" --controls "$INSTALLER" 1000 > "$T/layout" || fail "the bound template cannot be read"
  while read -r kind id cls x y cx cy; do
    case $kind in
      dialog) FRAME_CX=$cx FRAME_CY=$cy ;;
      control)
        [ "$id" = 65535 ] && continue
        RX[$id]=$x RY[$id]=$y RW[$id]=$cx RH[$id]=$cy RCLASS[$id]=$cls
        ORDER+=("$id")
        ;;
    esac
  done < "$T/layout"
  [ -n "${FRAME_CX:-}" ] && [ -n "${RX[1002]:-}" ] || fail "the template has no dialog 1000 with list 1002"
}

# ---- the emulated system ---------------------------------------------------
# Seeded by a headless run with nothing to do; drive D: links to $T/d and the
# installer is started from $SRC (D:\INSTALL unless given), so its log is
# $SRC/install.log.
new_system() {
  local src=${1:-INSTALL}
  rm -rf "$T/root" "$T/d" "$T/seed"
  export OS2_ROOT=$T/root OS2_SLEEP_SCALE=${OS2_SLEEP_SCALE-0.1}
  unset OS2_BOOT_DRIVE PM_SCREEN PM_SCRIPT PM_TRANSCRIPT COMSPEC
  export HELP=${HELP-'C:\OS2;C:\OS2\HELP'}
  SRC=$T/d/$src
  mkdir -p "$T/seed" "$SRC"
  : > "$T/seed/empty.script"
  (cd "$T/seed" && PM_UI=headless PM_SCRIPT="$T/seed/empty.script" \
     PM_TRANSCRIPT="$T/seed/transcript" "$INSTALLER" >/dev/null 2>&1) || true
  [ -d "$OS2_ROOT/drive_c" ] || fail "the seeding run made no drive_c"
  ln -sfn "$T/d" "$OS2_ROOT/drives/d:"
  C=$OS2_ROOT/drive_c
  mkdir -p "$C/OS2/HELP" "$C/OS2/SYSTEM"
  printf 'SET PATH=C:\\OS2;C:\\OS2\\SYSTEM\r\nSET HELP=C:\\OS2\\HELP;\r\n' > "$C/CONFIG.SYS"
  LOG=$SRC/install.log
}

# A complete install without a window, for the cases that need one done.
headless_install() {
  printf 'select 1002 C:\\OS2\\HELP\npress 1\n' > "$T/install.script"
  (cd "$SRC" && PM_UI=headless PM_SCRIPT="$T/install.script" \
     PM_TRANSCRIPT="$T/install.transcript" "$INSTALLER" >/dev/null 2>&1) ||
    fail "the headless install failed"
  grep -q "Installation ended successfully" "$LOG" || fail "the headless install did not finish"
}

installed_exe() { find "$C" -iname VORBEX.EXE | head -1; }

# ---- the installer's window ------------------------------------------------
# start_installer [VAR=VALUE...]: sets WID, DX DY DW DH and CW CH, the
# pixels of 4 horizontal and 8 vertical dialog units.
start_installer() {
  (cd "$SRC" && exec env PM_UI=fltk "$@" "$INSTALLER" >"$T/app.out" 2>"$T/app.err") &
  app_pid=$!
  WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorbex Install$' 2>/dev/null |
        head -1) || true
  [ -n "$WID" ] || fail "no window titled \"Vorbex Install\" appeared"
  geometry "$WID"
  DX=$GX DY=$GY DW=$GW DH=$GH
  # The pixel size of a dialog unit, from the dialog's size as the window
  # system computed it: du * width / 4, du * height / 8.
  CW= CH=
  local c
  for c in $(seq 4 80); do
    [ $((FRAME_CX * c / 4)) -eq "$DW" ] && CW=$c
    [ $((FRAME_CY * c / 8)) -eq "$DH" ] && CH=$c
  done
  [ -n "$CW" ] && [ -n "$CH" ] ||
    fail "the window's size ${DW}x$DH is not $FRAME_CX x $FRAME_CY dialog units"
  # Let the first frame settle before keys arrive.
  sleep 0.3
}

# geometry WINDOW: sets GX GY GW GH, the window's inside on the screen.
# (From xwininfo: xdotool counts a window manager's frame twice.)
geometry() {
  local info
  info=$(xwininfo -id "$1") || fail "no window $1"
  GX=$(awk '/Absolute upper-left X:/ { print $NF }' <<<"$info")
  GY=$(awk '/Absolute upper-left Y:/ { print $NF }' <<<"$info")
  GW=$(awk '/Width:/ { print $NF }' <<<"$info")
  GH=$(awk '/Height:/ { print $NF }' <<<"$info")
}

# control_box ID: sets BX BY BW BH, the control's rectangle in window pixels
# (from the window's upper left corner).
control_box() {
  local id=$1
  [ -n "${RX[$id]:-}" ] || fail "no control $id in the template"
  BX=$((RX[$id] * CW / 4)) BW=$((RW[$id] * CW / 4))
  BH=$((RH[$id] * CH / 8)) BY=$((DH - RY[$id] * CH / 8 - RH[$id] * CH / 8))
}
control_point() {  # sets PX PY: the screen point at the centre of control ID
  control_box "$1"
  PX=$((DX + BX + BW / 2)) PY=$((DY + BY + BH / 2))
}
# The server takes the move before the click; --sync would wait forever
# when the pointer is already there.
click_at() { xdotool mousemove "$1" "$2" sleep 0.05 click 1; }
# As a person clicks: the button held down for a moment.
click_slowly_at() { xdotool mousemove "$1" "$2" sleep 0.05 mousedown 1 sleep 0.12 mouseup 1; }
click_control() { control_point "$1"; click_at "$PX" "$PY"; }

# Row ROW of the help list: rows are a line of the dialog font high.
click_help_row() {
  control_box 1002
  click_at $((DX + BX + 40)) $((DY + BY + 3 + $1 * CH + CH / 2))
}

keys() { xdotool key --delay 60 "$@"; sleep 0.2; }

# A screenshot of window $1 into $2, taken once the window shows more than a
# blank surface (it may still be drawing its first frame).
screenshot() {
  local i sd
  for i in $(seq 50); do
    import -window "$1" "$2" 2>/dev/null || true
    if [ -s "$2" ]; then
      sd=$(convert "$2" -format '%[fx:standard_deviation]' info:)
      awk -v s="$sd" 'BEGIN { exit !(s > 0.05) }' && return 0
    fi
    sleep 0.1
  done
  fail "the screenshot of window $1 stays blank"
}

# crop FILE ID OUT: control ID's rectangle (grown by 3 pixels for frames
# drawn round it) cut out of a screenshot of the dialog.
crop() {
  control_box "$2"
  convert "$1" -crop "$((BW + 6))x$((BH + 6))+$((BX - 3))+$((BY - 3))" +repage "$3"
}

# differ A B: how many pixels of two pictures of one size differ.
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true; }

# pixels_of FILE HEX: how many pixels have exactly this colour.
pixels_of() { convert "$1" -depth 8 txt:- | grep -ci "#$2" || true; }

wait_exit() {  # waits for the installer to end; sets STATUS
  local i
  for i in $(seq 600); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the installer did not end"
  STATUS=0
  wait "$app_pid" || STATUS=$?
  app_pid=
}

# The id of the box window whose title matches $1, once it is up.
wait_box() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1) || true
  [ -n "$id" ] || fail "no box titled like \"$1\" appeared"
  BOX=$id
}

wait_box_gone() {
  local i
  for i in $(seq 100); do
    xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$BOX" || return 0
    sleep 0.05
  done
  fail "the box did not close"
}

# Clicks button INDEX (0 first) of COUNT in box $BOX, then waits until it is
# gone (click_box_button_slowly: as a person clicks). The button row of the boxes at 96 dpi: 90 x 28 pixels, 10 apart,
# centred, 12 above the lower edge; SCALE (default 1) for other DPIs.
click_box_button() {
  box_button_point "$@"
  click_at "$PX" "$PY"
  wait_box_gone
}
click_box_button_slowly() {
  box_button_point "$@"
  click_slowly_at "$PX" "$PY"
  wait_box_gone
}
box_button_point() {  # sets PX PY: the centre of button INDEX of COUNT in $BOX
  local index=$1 count=$2 s=${SCALE:-1}
  geometry "$BOX"
  local bw bh gap bottom
  bw=$(awk -v s="$s" 'BEGIN { printf "%d", 90 * s + 0.5 }')
  bh=$(awk -v s="$s" 'BEGIN { printf "%d", 28 * s + 0.5 }')
  gap=$(awk -v s="$s" 'BEGIN { printf "%d", 10 * s + 0.5 }')
  bottom=$(awk -v s="$s" 'BEGIN { printf "%d", 12 * s + 0.5 }')
  local row=$((count * (bw + gap) - gap))
  PX=$((GX + (GW - row) / 2 + index * (bw + gap) + bw / 2)) PY=$((GY + GH - bottom - bh / 2))
}

# Within 2 pixels, the box's centre is the dialog's.
check_centred_over_dialog() {
  geometry "$BOX"
  local dx=$(((GX + GW / 2) - (DX + DW / 2))) dy=$(((GY + GH / 2) - (DY + DH / 2)))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] ||
    fail "the box at $GX,$GY ${GW}x$GH is not centred over the dialog at $DX,$DY ${DW}x$DH"
}

# The box is wholly on the screen and wide enough for CAPTION in its title
# bar: every character at least the dialog font's average width, and room
# for three title-bar buttons a line high.
check_box_fits() {
  local caption=$1 SW SH
  read -r SW SH < <(xdotool getdisplaygeometry)
  geometry "$BOX"
  [ "$GX" -ge 0 ] && [ "$GY" -ge 0 ] && [ $((GX + GW)) -le "$SW" ] && [ $((GY + GH)) -le "$SH" ] ||
    fail "the box at $GX,$GY ${GW}x$GH leaves the ${SW}x$SH screen"
  local need=$((${#caption} * CW + 3 * CH))
  [ "$GW" -ge "$need" ] || fail "the box is $GW pixels wide, too narrow for \"$caption\" ($need)"
}

# cpu_ms PID: the CPU time the process has used, in milliseconds.
cpu_ms() {
  awk -v tck="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); print int(($12 + $13) * 1000 / tck) }' \
    "/proc/$1/stat"
}
