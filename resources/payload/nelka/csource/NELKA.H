/* NELKA.H - declarations shared by the NELKA sources */

#ifndef NELKA_H
#define NELKA_H

/* Resource ids */
#define ID_NELKA        1

/* Menu items */
#define IDM_NOTE        100
#define IDM_ADD         101
#define IDM_EDIT        102
#define IDM_DELETE      103
#define IDM_EXIT        104
#define IDM_HELP        200
#define IDM_ABOUT       201

/* Strings */
#define IDS_TITLE       1
#define IDS_NOFILE      2
#define IDS_NOSAVE      3
#define IDS_CONFIRMDEL  4
#define IDS_FULL        5

/* The list box in the client window */
#define ID_NOTELIST     10

#define CCHSTRING       256

#ifndef RC_INVOKED

/* NELKA.C */
extern HAB  hab;
extern HWND hwndFrame;
extern HWND hwndClient;
VOID ShowMessage(HWND hwndOwner, ULONG idString, ULONG flStyle);

/* WINPROC.C */
MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

/* PROFILE.C */
BOOL RestoreWindowPos(HWND hwndFrame);
VOID SaveWindowPos(HWND hwndFrame);

/* DIALOGS.C */
BOOL EditNoteDialog(HWND hwndOwner, PSZ pszNote, ULONG cchNote, BOOL fNew);
VOID AboutDialog(HWND hwndOwner);

#endif /* RC_INVOKED */

#endif /* NELKA_H */
