/* DIALOGS.C - the note dialog and the product information box */

#define INCL_WIN
#include <os2.h>
#include <string.h>

#include "nelka.h"
#include "notes.h"
#include "dlgids.h"

typedef struct _NOTEDLGDATA {
   USHORT cb;          /* size of this structure, for WinDlgBox */
   PSZ    pszNote;
   ULONG  cchNote;
   BOOL   fNew;
} NOTEDLGDATA, *PNOTEDLGDATA;

static MRESULT EXPENTRY NoteDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
   PNOTEDLGDATA pData;

   switch (msg) {
   case WM_INITDLG:
      pData = (PNOTEDLGDATA)PVOIDFROMMP(mp2);
      WinSetWindowPtr(hwnd, QWL_USER, pData);
      WinSendDlgItemMsg(hwnd, DID_NOTETEXT, EM_SETTEXTLIMIT,
                        MPFROMSHORT(pData->cchNote - 1), 0);
      WinSetDlgItemText(hwnd, DID_NOTETEXT, pData->pszNote);
      WinSetWindowText(hwnd, pData->fNew ? "Add Note" : "Edit Note");
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, DID_NOTETEXT));
      return (MRESULT)TRUE;   /* the focus was set */

   case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == DID_NOTETEXT && SHORT2FROMMP(mp1) == EN_CHANGE)
         WinEnableWindow(WinWindowFromID(hwnd, DID_OK),
                         WinQueryDlgItemTextLength(hwnd, DID_NOTETEXT) > 0);
      return 0;

   case WM_COMMAND:
      pData = (PNOTEDLGDATA)WinQueryWindowPtr(hwnd, QWL_USER);
      if (SHORT1FROMMP(mp1) == DID_OK)
         WinQueryDlgItemText(hwnd, DID_NOTETEXT, pData->cchNote, pData->pszNote);
      WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
      return 0;
   }
   return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

/* Lets the user type a note into pszNote (cchNote bytes). TRUE for OK. */
BOOL EditNoteDialog(HWND hwndOwner, PSZ pszNote, ULONG cchNote, BOOL fNew)
{
   NOTEDLGDATA data;

   data.cb = sizeof(data);
   data.pszNote = pszNote;
   data.cchNote = cchNote;
   data.fNew = fNew;
   return WinDlgBox(HWND_DESKTOP, hwndOwner, NoteDlgProc, NULLHANDLE,
                    DLG_NOTE, &data) == DID_OK;
}

VOID AboutDialog(HWND hwndOwner)
{
   WinDlgBox(HWND_DESKTOP, hwndOwner, WinDefDlgProc, NULLHANDLE,
             DLG_ABOUT, NULL);
}
