# Sourced by bench/ratios.sh and bench/ab_install.sh in their work folder
# ($work): a seeded system template for the whole headless install with the
# pauses at 0, made with the installer $1.
#   fresh_system: a copy of the template as sys/, the install folder empty
#   install_with INSTALLER: one install on sys/
export OS2_SLEEP_SCALE=0 PM_UI=headless
unset DISPLAY PM_SCREEN OS2_BOOT_DRIVE COMSPEC 2>/dev/null || true
mkdir -p seed instdir
: > empty.script
(cd seed && OS2_ROOT=$work/template PM_SCRIPT=$work/empty.script PM_TRANSCRIPT=$work/seed/t "$1" >/dev/null 2>&1) || true
mkdir -p template/drive_c/OS2/HELP
printf 'select 1002 C:\\OS2\\HELP\npress 1\n' > install.script
fresh_system() { rm -rf sys instdir/*; cp -a template sys; ln -sfn "$work/sys/drive_c" sys/drives/c:; }
install_with() { (cd instdir && OS2_ROOT=$work/sys PM_SCRIPT=$work/install.script PM_TRANSCRIPT=$work/instdir/t "$1" >/dev/null 2>&1); }
