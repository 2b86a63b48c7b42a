#!/usr/bin/env bash
# Directories with blanks and with characters a shell would act on: they
# install (and uninstall) as plain names, and nothing in them starts a
# program. A character the system refuses in names fails cleanly where the
# directory is made.
source "$(dirname "$0")/lib.sh"
LOG=$T/d/INSTALL/install.log

# No file named X or Y in the test's folder (the working directory of the
# runs), the host's root or the home directory.
no_strays() {
  [ -z "$(find "$T" \( -name X -o -name Y \))" ] && [ ! -e /X ] && [ ! -e /Y ] &&
    [ ! -e "$HOME/X" ] && [ ! -e "$HOME/Y" ]
}

# install_into DIR SAMPLE [EXTRA-LINES]: a whole install into DIR with the
# samples in SAMPLE.
install_into() {
  run $'select 1002 C:\\OS2\\HELP\ntype 300 '"$1"$'\ntype 302 '"$2"$'\n'"${3:-}"$'press 1\nanswer ok\n'
}

# Install dir | sample dir | its host folder below drive_c | extra script
# lines. A ";" in the install directory would split the desktop objects'
# setup strings (the directory goes into them as it stands), so that case
# leaves the desktop folder out; the next case shows that failure.
for entry in \
  'C:\My Programs\Vorbex|C:\My Programs\Vorbex\NELKA samples|My Programs/Vorbex|' \
  'C:\A&B;C%D$(touch X)`touch Y`|C:\A&B;C%D$(touch X)`touch Y`\N %s %n|A&B;C%D$(touch X)`touch Y`|check 1007 0'; do
  IFS='|' read -r dir sample host extra <<<"$entry"
  CASE="install into $dir"
  new_system
  mkdir -p "$C/My Programs"
  install_into "$dir" "$sample" "${extra:+$extra$'\n'}"
  check "finished" has_line "$T/transcript" 'dismiss 1000 1'
  check "no error box" [ -z "$(lines_of '^box ')" ]
  check "program in place" [ -n "$(find "$C/$host" -maxdepth 1 -iname vorbex.exe)" ]
  check "samples in place" [ -n "$(find "$C/$host" -mindepth 2 -ipath '*dialogs*' -type f)" ]
  check "Outputpath logged as it stands" grep -qxF "Outputpath=$dir"$'\r' "$LOG"
  check "SET PATH gained the directory" grep -qF "SET PATH=C:\\OS2;C:\\OS2\\SYSTEM;$dir;" "$C/CONFIG.SYS"
  check "profile holds the directory" [ "$(prf ipm)" = "$dir" ]
  check "profile holds the sample directory" [ "$(prf spp2)" = "$sample" ]

  run $'press 1005\nanswer ok\nanswer ok\nanswer ok\nanswer ok\n'
  check "uninstalled" has_line "$T/transcript" 'dismiss 1000 2'
  check "no error box in the uninstall" [ -z "$(lines_of '^box error')" ]
  check "no file left in the install tree" [ -z "$(find "$C/$host" -type f)" ]
  check "the Deleting text holds the path as it stands" grep -qF "Deleting $dir\\vorbex.exe" "$LOG"
  check "nothing was started: no file X or Y made" no_strays
done

# With the desktop folder, the ";" splits the first shadow's setup string:
# that object fails cleanly with its box, and only Cancel is left.
CASE="desktop objects under C:\A;B"
new_system
install_into 'C:\A;B' 'C:\A;B\NELKA'
expect_lines '^(box |enable 2 |dismiss )' $'enable 2 0\nbox error CALDOMIR.DOC\nenable 2 1\ndismiss 1000 2'
check "the product is in place" [ -n "$(find "$C/A;B" -maxdepth 1 -iname vorbex.exe)" ]
check "CONFIG.SYS untouched" [ -z "$(grep -F 'A;B' "$C/CONFIG.SYS")" ]

# A character that names may not hold: the install directory cannot be made.
CASE="install into C:\\A|B"
new_system
install_into 'C:\A|B' 'C:\A|B\NELKA'
check "box captioned with the directory" has_line "$T/transcript" 'box error C:\A|B'
check "the box shows rc 123 (invalid name)" grep -qE '^boxtext .* rc = 123$' "$T/transcript"
check "nothing made" [ -z "$(find "$C" -maxdepth 1 -name 'A*')" ]

# A help directory with a format directive is logged as it stands.
CASE="help directory with %s"
new_system
mkdir -p "$C/OS2/HE%sLP"
export HELP='C:\OS2\HE%sLP'
run $'select 1002 C:\\OS2\\HE%sLP\npress 1\n'
check "finished" has_line "$T/transcript" 'dismiss 1000 1'
check "Helppath logged as it stands" grep -qxF $'Helppath=C:\\OS2\\HE%sLP\r' "$LOG"
check "help file in it" [ -n "$(find "$C/OS2/HE%sLP" -iname vorbex.hlp)" ]

finish
