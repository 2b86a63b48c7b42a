// Inside the window system: the mutable window records, the queue and the
// helpers that the Win* calls, the controls and the user-input calls share.
// Nothing outside platform/pm includes this but the process record
// (platform/process_state.h), which holds the state declared here.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os2.h"
#include "platform/pm/backend.h"
#include "platform/pm/window.h"

namespace pm {
class Transcript;
}  // namespace pm

namespace pm::internal {

// What the table keeps about a window beyond what back ends read.
struct Record {
  Window w;
  bool isDialog = false;   // made by WinLoadDlg
  bool dismissed = false;  // WinDismissDlg was called and it was not shown again since
  bool destroying = false;
  // A modal box disabled this window; restored when the box ends.
  int modalDepth = 0;
  bool enabledBeforeModal = true;
};

// The window system's state in the process record.

// The handle table (window_table.cpp).
struct Slot {
  std::unique_ptr<Record> rec;
  uint16_t generation = 0;
};

struct WindowTable {
  std::vector<Slot> slots;
  std::vector<uint16_t> free;
  std::vector<HWND> topLevel;  // creation order
};

// The back end in use (backend.cpp): chosen once and kept until the process
// ends (the exit hook still needs it after static objects are gone).
struct BackendState {
  Backend* current = nullptr;
  bool exitHookSet = false;
};

// The run's outcome (run_outcome.cpp).
struct Outcome {
  bool dialogLoaded = false;
  bool finished = false;
  bool failed = false;
  std::string firstIgnored;  // "REASON LINE" of the first script line not carried out
};

struct WindowSystemState {
  WindowTable windows;
  std::deque<QMSG> queue;  // message_queue.cpp
  BackendState backend;
  // The transcript of the layer in use (transcript.cpp), for the person's
  // actions, which reach the window system from whatever back end took them.
  Transcript* transcript = nullptr;
  Outcome outcome;
};

// Null for anything that is not a live window (HWND_DESKTOP included).
Record* FindRecord(HWND hwnd);

// A new record in the table with a fresh handle; w.handle is set.
Record& NewRecord();
// Removes the record (the handle becomes stale). Does not touch children or
// notify anyone.
void FreeRecord(HWND hwnd);

// Every top-level window in creation order (dialogs or not).
std::vector<HWND> TopLevelWindows();
void AddTopLevel(HWND hwnd);

// True when the window and all its ancestors are visible.
bool IsShowing(const Window& w);

// Drops the queued messages addressed to hwnd; ClearQueue drops them all.
void ForgetQueued(HWND hwnd);
void ClearQueue();

// The built-in window procedures of the control classes.
MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The button kind held in the low bits of a button's style.
inline ULONG ButtonKind(ULONG style) { return style & 0x000Fu; }
inline bool IsCheckBox(const Window& w) {
  return w.cls == WindowClass::Button &&
         (ButtonKind(w.style) == BS_CHECKBOX || ButtonKind(w.style) == BS_AUTOCHECKBOX);
}
inline bool IsPushButton(const Window& w) {
  return w.cls == WindowClass::Button && ButtonKind(w.style) == BS_PUSHBUTTON;
}

// Enables or disables, telling the back end when the state really changes.
bool SetEnabled(HWND hwnd, bool enable);
// A modal box over hwnd: disabled in the table without telling the back end,
// and restored to what it was (or what the program asked for meanwhile).
void DisableForModal(HWND hwnd);
void EndModal(HWND hwnd);
// WS_VISIBLE and WS_DISABLED follow visible and enabled.
void SyncStyleBits(Window& w);

// Changes a check box's state, telling the back end when it really changes.
// Returns the previous state.
ULONG SetCheck(HWND hwnd, ULONG state);
// What a click on a button does: a push button posts its command to its
// owner; an auto check box toggles and tells its owner (BN_CLICKED).
void Click(HWND hwnd);

// Copies text into buf of cch bytes: at most cch - 1 characters and a
// terminator. Returns the number of characters copied (0 when cch < 1).
LONG CopyOut(std::string_view text, LONG cch, char* buf);

// The back end currently installed, or null when none is chosen yet (never
// chooses one).
Backend* InstalledBackend();

// The start-up checks (start_checks.cpp): every OS2_* and PM_* variable,
// then the system root; a value that cannot be used ends the process with
// one line on standard error and status 1. Called first by WinInitialize.
void CheckStart();

// The run's outcome for PM_EXIT=outcome (run_outcome.cpp): the window
// system notes a loaded dialog, each box and each script line that could
// not be carried out ("REASON LINE", as the transcript's ignored line has
// it); WinTerminate ends the process with the outcome when asked to.
void NoteDialogLoaded();
void NoteMessageBox(ULONG style);
void NoteIgnoredAction(const std::string& reasonAndLine);
void EndWithOutcomeIfAsked();
void ResetOutcomeForTesting();
// The program said it did what it was started for (os2_run_finished).
bool RunFinished();

}  // namespace pm::internal
