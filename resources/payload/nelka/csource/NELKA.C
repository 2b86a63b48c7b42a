/* NELKA.C - the NELKA sample: start, main window and message loop */

#define INCL_WIN
#define INCL_DOS
#include <os2.h>
#include <string.h>

#include "nelka.h"
#include "notes.h"

HAB  hab;
HWND hwndFrame;
HWND hwndClient;

static CHAR szClientClass[] = "NelkaClient";

/* Shows the string resource idString in a message box. */
VOID ShowMessage(HWND hwndOwner, ULONG idString, ULONG flStyle)
{
   CHAR szText[CCHSTRING];
   CHAR szTitle[CCHSTRING];

   WinLoadString(hab, NULLHANDLE, idString, sizeof(szText), szText);
   WinLoadString(hab, NULLHANDLE, IDS_TITLE, sizeof(szTitle), szTitle);
   WinMessageBox(HWND_DESKTOP, hwndOwner, szText, szTitle, 0,
                 flStyle | MB_MOVEABLE);
}

int main(VOID)
{
   HMQ   hmq;
   QMSG  qmsg;
   ULONG flCreate = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER |
                    FCF_MINMAX | FCF_MENU | FCF_ACCELTABLE |
                    FCF_SHELLPOSITION | FCF_TASKLIST;
   CHAR  szTitle[CCHSTRING];

   hab = WinInitialize(0);
   if (hab == NULLHANDLE)
      return 1;
   hmq = WinCreateMsgQueue(hab, 0);
   if (hmq == NULLHANDLE) {
      WinTerminate(hab);
      return 1;
   }

   if (!WinRegisterClass(hab, szClientClass, ClientWndProc,
                         CS_SIZEREDRAW | CS_CLIPCHILDREN, 0)) {
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
      return 1;
   }

   if (!LoadNotes("NELKA.NTS"))
      ShowMessage(HWND_DESKTOP, IDS_NOFILE, MB_OK | MB_INFORMATION);

   WinLoadString(hab, NULLHANDLE, IDS_TITLE, sizeof(szTitle), szTitle);
   hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flCreate,
                                  szClientClass, szTitle, 0,
                                  NULLHANDLE, ID_NELKA, &hwndClient);
   if (hwndFrame != NULLHANDLE) {
      if (!RestoreWindowPos(hwndFrame))
         WinShowWindow(hwndFrame, TRUE);

      while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
         WinDispatchMsg(hab, &qmsg);

      SaveWindowPos(hwndFrame);
      WinDestroyWindow(hwndFrame);
   }

   if (notes.fChanged && !SaveNotes("NELKA.NTS"))
      ShowMessage(HWND_DESKTOP, IDS_NOSAVE, MB_OK | MB_ERROR);

   WinDestroyMsgQueue(hmq);
   WinTerminate(hab);
   return 0;
}
