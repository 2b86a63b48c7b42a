// The installer's entry: Presentation Manager, the modeless install dialog
// and the polling message loop that runs until a command clears running.
#include <stdio.h>

#include "app/dialog_ids.h"
#include "app/install_dialog.h"
#include "app/installer_state.h"

namespace {
HAB anchorBlock;
HMQ messageQueue;
}  // namespace

int main() {
  anchorBlock = WinInitialize(0);
  messageQueue = WinCreateMsgQueue(anchorBlock, 0);
  installer.running = 1;

  // Nothing could ever clear running without the dialog: a dialog that
  // cannot be loaded (a damaged executable) ends the program at once.
  if (WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, InstallDialogProc, 0, DLG_INSTALL, nullptr) == 0) {
    // The installer's own logic sees only the platform header and the C
    // library; its one message speaks with the system's one prefix.
    fprintf(stderr,
            "vorbex: the install dialog (resource %d) cannot be loaded; "
            "the installer file may be damaged\n",
            DLG_INSTALL);
    installer.running = 0;
    WinDestroyMsgQueue(messageQueue);
    messageQueue = 0;
    WinTerminate(anchorBlock);
    return 1;
  }

  do {
    QMSG message;
    while (WinPeekMsg(anchorBlock, &message, 0, 0, 0, PM_REMOVE))
      WinDispatchMsg(anchorBlock, &message);
    DosSleep(1);
  } while (installer.running);

  WinDestroyMsgQueue(messageQueue);
  messageQueue = 0;
  WinTerminate(anchorBlock);
  return 0;
}
