/* PROFILE.C - NELKA's window position in the user profile */

#define INCL_WIN
#include <os2.h>

#include "nelka.h"

static CHAR szApp[] = "NELKA";
static CHAR szKey[] = "WindowPos";

typedef struct _SAVEDPOS {
   LONG x, y, cx, cy;
   BOOL fMinimized;
   BOOL fMaximized;
} SAVEDPOS;

/* Puts the frame where it was when NELKA last ended and shows it. FALSE
   when nothing was saved or the saved place is off the screen. */
BOOL RestoreWindowPos(HWND hwndFrame)
{
   SAVEDPOS pos;
   ULONG    cb = sizeof(pos);
   LONG     cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
   LONG     cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
   ULONG    fl = SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE;

   if (!PrfQueryProfileData(HINI_USERPROFILE, szApp, szKey, &pos, &cb) ||
       cb != sizeof(pos))
      return FALSE;
   if (pos.x >= cxScreen || pos.y >= cyScreen ||
       pos.x + pos.cx <= 0 || pos.y + pos.cy <= 0 ||
       pos.cx < 50 || pos.cy < 50)
      return FALSE;
   if (pos.fMinimized)
      fl |= SWP_MINIMIZE;
   else if (pos.fMaximized)
      fl |= SWP_MAXIMIZE;
   return WinSetWindowPos(hwndFrame, HWND_TOP, pos.x, pos.y, pos.cx, pos.cy, fl);
}

VOID SaveWindowPos(HWND hwndFrame)
{
   SWP      swp;
   SAVEDPOS pos;

   if (!WinQueryWindowPos(hwndFrame, &swp))
      return;
   pos.fMinimized = (swp.fl & SWP_MINIMIZE) != 0;
   pos.fMaximized = (swp.fl & SWP_MAXIMIZE) != 0;
   if (pos.fMinimized || pos.fMaximized) {
      /* The restored size is kept in the frame's window words. */
      pos.x  = WinQueryWindowUShort(hwndFrame, QWS_XRESTORE);
      pos.y  = WinQueryWindowUShort(hwndFrame, QWS_YRESTORE);
      pos.cx = WinQueryWindowUShort(hwndFrame, QWS_CXRESTORE);
      pos.cy = WinQueryWindowUShort(hwndFrame, QWS_CYRESTORE);
   } else {
      pos.x = swp.x;
      pos.y = swp.y;
      pos.cx = swp.cx;
      pos.cy = swp.cy;
   }
   PrfWriteProfileData(HINI_USERPROFILE, szApp, szKey, &pos, sizeof(pos));
}
