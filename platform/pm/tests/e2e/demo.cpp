// A small program with one dialog, driven like the installer: it loads the
// dialog modeless, polls its queue, and ends when a command clears running.
// OK asks for confirmation and reports a made-up failure; Cancel ends.
#include <cstdio>
#include <initializer_list>

#include "platform/os2.h"

namespace {

enum : ULONG { kDialog = 100, kList = 10, kName = 11, kLoud = 12, kStatus = 13 };

// Cleared by OK, once confirmed, and by Cancel; the loop in main reads it each time the queue is
// drained.
bool running = true;

void Centre(HWND dlg) {
  RECTL r;
  WinQueryWindowRect(dlg, &r);
  LONG x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - (r.xRight - r.xLeft)) / 2;
  LONG y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - (r.yTop - r.yBottom)) / 2;
  WinSetWindowPos(dlg, HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_ACTIVATE);
}

void Selected(HWND dlg) {
  HWND list = WinWindowFromID(dlg, kList);
  LONG index = LONGFROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
  if (index == LIT_NONE) return;
  char item[16];
  // The first parameter packs the index and the buffer size, so an entry is limited to 15
  // characters and the zero.
  WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof item), MPFROMP(item));
  char status[64];
  snprintf(status, sizeof status, "Chosen: %s", item);
  WinSetDlgItemText(dlg, kStatus, status);
  // WM_INITDLG disabled OK; the first selection is what makes it usable.
  WinEnableWindow(WinWindowFromID(dlg, DID_OK), TRUE);
}

void Ok(HWND dlg) {
  // Room for 7 characters: a longer name is cut in the caption.
  char name[8];
  WinQueryDlgItemText(dlg, kName, sizeof name, name);
  char caption[64];
  snprintf(caption, sizeof caption, "Go on with %s?", name);
  if (WinMessageBox(HWND_DESKTOP, dlg, "Are You Sure ?", caption, 0, MB_OKCANCEL | MB_WARNING) !=
      MBID_OK)
    return;
  WinSetDlgItemText(dlg, kStatus, "Working\r\nhard ^_^");
  DosSleep(500);
  // Read before the error box goes up, since its wording depends on the check box.
  bool loud = LONGFROMMR(WinSendDlgItemMsg(dlg, kLoud, BM_QUERYCHECK, MPVOID, MPVOID)) == 1;
  WinMessageBox(HWND_DESKTOP, dlg, loud ? "IT FAILED rc = 2" : "It failed rc = 2", "@Demo", 0,
                MB_OK | MB_ERROR);
  running = false;
  WinDismissDlg(dlg, DID_OK);
}

MRESULT DemoProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      Centre(dlg);
      WinSendDlgItemMsg(dlg, kList, LM_DELETEALL, MPVOID, MPVOID);
      // Given out of order, with two entries that differ in case alone, so the list's own sorting
      // decides the places.
      for (const char* item : {"gamma", "Alpha", "beta", "alpha"})
        WinSendDlgItemMsg(dlg, kList, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(item));
      WinEnableWindow(WinWindowFromID(dlg, DID_OK), FALSE);
      WinSetWindowText(dlg, "Demo Dialog");
      return 0;
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == kList && SHORT2FROMMP(mp1) == LN_SELECT) Selected(dlg);
      break;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK) {
        Ok(dlg);
        // Returning here keeps the command from WinDefDlgProc, which would dismiss the dialog even
        // after the confirmation was declined.
        return 0;
      }
      if (SHORT1FROMMP(mp1) == DID_CANCEL) {
        running = false;
        WinDismissDlg(dlg, DID_CANCEL);
        return 0;
      }
      break;
  }
  return WinDefDlgProc(dlg, msg, mp1, mp2);
}

}  // namespace

int main() {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  if (WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, DemoProc, 0, kDialog, nullptr) == NULLHANDLE) {
    fprintf(stderr, "demo: the dialog could not be loaded\n");
    return 1;
  }
  QMSG qmsg;
  while (running) {
    while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &qmsg);
    // Gives up a millisecond between looks, so waiting does not take a whole processor.
    DosSleep(1);
  }
  WinDestroyMsgQueue(hmq);
  // With PM_EXIT=outcome the process ends here: with 1 after the error box, with 2 after Cancel,
  // as os2_run_finished is not called.
  WinTerminate(hab);
  return 0;
}
