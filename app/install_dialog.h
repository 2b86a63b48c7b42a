// The install dialog (resource DLG_INSTALL): its window procedure, and the
// steps of its start that tests call on their own. The start (WM_INITDLG)
// centres the dialog, fills the help list, takes the source directory,
// loads the saved directories into the path rows, preselects the saved help
// directory, shows the read-me and, last, opens the log.
#pragma once
#include "platform/os2.h"

// Hands the commands and the help list's LN_SELECT to app/commands.h;
// everything else goes to WinDefDlgProc.
MRESULT InstallDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// The list filled from the HELP variable's ";"-separated directories,
// sorted; a piece longer than 259 characters is left out.
void FillHelpPathList(HWND list);
// installer.sourceDir from the current drive and directory ("X:" at a
// drive's root); a failed query is reported and gives the drive alone.
void QuerySourceDirectory();
// The saved directories loaded, the Uninstall button enabled only when the
// installed program is there, the title, the path rows and check boxes set.
void InitPathFields(HWND dialog);
