/* WINPROC.C - the client window of NELKA: a list box that fills it */

#define INCL_WIN
#include <os2.h>
#include <string.h>

#include "nelka.h"
#include "notes.h"

static HWND hwndList;

/* The index of the selected note, or LIT_NONE. */
static LONG SelectedNote(VOID)
{
   return (LONG)WinSendMsg(hwndList, LM_QUERYSELECTION,
                           MPFROMSHORT(LIT_FIRST), 0);
}

static VOID AddCommand(HWND hwnd)
{
   CHAR szNote[CCHNOTE] = "";

   if (notes.cNotes >= MAXNOTES) {
      ShowMessage(hwnd, IDS_FULL, MB_OK | MB_WARNING);
      return;
   }
   if (EditNoteDialog(hwnd, szNote, sizeof(szNote), TRUE) && szNote[0]) {
      AddNote(szNote);
      FillNoteList(hwndList);
      WinSendMsg(hwndList, LM_SELECTITEM,
                 MPFROMSHORT(notes.cNotes - 1), MPFROMSHORT(TRUE));
   }
}

static VOID EditCommand(HWND hwnd)
{
   LONG iNote = SelectedNote();
   CHAR szNote[CCHNOTE];

   if (iNote == LIT_NONE)
      return;
   strcpy(szNote, notes.achNote[iNote]);
   if (EditNoteDialog(hwnd, szNote, sizeof(szNote), FALSE)) {
      ChangeNote((ULONG)iNote, szNote);
      FillNoteList(hwndList);
      WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(iNote),
                 MPFROMSHORT(TRUE));
   }
}

static VOID DeleteCommand(HWND hwnd)
{
   LONG  iNote = SelectedNote();
   CHAR  szText[CCHSTRING];
   CHAR  szTitle[CCHSTRING];

   if (iNote == LIT_NONE)
      return;
   WinLoadString(hab, NULLHANDLE, IDS_CONFIRMDEL, sizeof(szText), szText);
   WinLoadString(hab, NULLHANDLE, IDS_TITLE, sizeof(szTitle), szTitle);
   if (WinMessageBox(HWND_DESKTOP, hwnd, szText, szTitle, 0,
                     MB_OKCANCEL | MB_QUERY | MB_MOVEABLE) == MBID_OK) {
      DeleteNote((ULONG)iNote);
      FillNoteList(hwndList);
   }
}

MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
   switch (msg) {
   case WM_CREATE:
      hwndList = WinCreateWindow(hwnd, WC_LISTBOX, "",
                                 WS_VISIBLE | LS_NOADJUSTPOS | LS_HORZSCROLL,
                                 0, 0, 0, 0, hwnd, HWND_TOP, ID_NOTELIST,
                                 NULL, NULL);
      FillNoteList(hwndList);
      return 0;

   case WM_SIZE:
      WinSetWindowPos(hwndList, HWND_TOP, 0, 0,
                      SHORT1FROMMP(mp2), SHORT2FROMMP(mp2),
                      SWP_MOVE | SWP_SIZE);
      return 0;

   case WM_SETFOCUS:
      if (SHORT1FROMMP(mp2))
         WinSetFocus(HWND_DESKTOP, hwndList);
      return 0;

   case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == ID_NOTELIST && SHORT2FROMMP(mp1) == LN_ENTER)
         EditCommand(hwnd);
      return 0;

   case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
      case IDM_ADD:    AddCommand(hwnd);    return 0;
      case IDM_EDIT:   EditCommand(hwnd);   return 0;
      case IDM_DELETE: DeleteCommand(hwnd); return 0;
      case IDM_ABOUT:  AboutDialog(hwnd);   return 0;
      case IDM_EXIT:
         WinPostMsg(hwnd, WM_CLOSE, 0, 0);
         return 0;
      }
      break;

   case WM_ERASEBACKGROUND:
      return (MRESULT)TRUE;
   }
   return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
