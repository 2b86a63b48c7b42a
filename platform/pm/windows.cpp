// The window calls: lifetime, relations, state, text, position. Every change
// of a window that exists is told to the back end, and only a real change.
#include <algorithm>

#include "platform/pm/internal.h"

using namespace pm;
using namespace pm::internal;

namespace {

// Null when no back end is installed, so callers test the result before reporting a change.
Backend* Shown() { return InstalledBackend(); }

// The visible and enabled fields are the source and these two style bits a copy of them, so this
// must follow each change of either field. The other style bits pass through untouched.
void SyncStyle(Window& w) {
  w.style = (w.style & ~(WS_VISIBLE | WS_DISABLED)) | (w.visible ? WS_VISIBLE : 0u) |
            (w.enabled ? 0u : WS_DISABLED);
}

// Works depth first: the window's procedure hears of it, then the children go, then the record.
// The destroying flag makes a nested call for the same window return at once, so a procedure that
// destroys its own window in WM_DESTROY does not recurse.
void Destroy(HWND hwnd) {
  Record* r = FindRecord(hwnd);
  if (!r || r->destroying) return;
  r->destroying = true;
  WinSendMsg(hwnd, WM_DESTROY, MPVOID, MPVOID);
  // The procedure may have done anything, destroying this window included.
  if (!(r = FindRecord(hwnd))) return;
  // A copy, because each child erases itself from the parent's list as it goes.
  std::vector<HWND> children = r->w.children;
  for (HWND child : children) Destroy(child);
  if (!(r = FindRecord(hwnd))) return;
  if (Backend* b = Shown()) b->Destroyed(r->w);
  // A top-level window has no parent record, so nothing happens here; FreeRecord takes it off the
  // top-level list.
  if (Record* parent = FindRecord(r->w.parent)) std::erase(parent->w.children, hwnd);
  ForgetQueued(hwnd);
  FreeRecord(hwnd);
}

bool SetVisible(HWND hwnd, bool show) {
  Record* r = FindRecord(hwnd);
  if (!r) return false;
  // Comes before the test for no change, so that a dismissed dialog still marked visible is listed
  // by Dialogs() again.
  if (show && r->isDialog) r->dismissed = false;
  if (r->w.visible == show) return true;
  r->w.visible = show;
  SyncStyle(r->w);
  if (Backend* b = Shown()) {
    if (show) {
      b->Shown(r->w);
    } else {
      b->Hidden(r->w);
    }
  }
  return true;
}

}  // namespace

namespace pm {

// TopLevelWindows returns a copy, so the loop survives the removals. The queue is cleared last
// because window procedures run during the destruction and may post messages.
void ResetForTesting() {
  for (HWND h : TopLevelWindows()) Destroy(h);
  ClearQueue();
  ResetOutcomeForTesting();
}

namespace internal {

bool SetEnabled(HWND hwnd, bool enable) {
  Record* r = FindRecord(hwnd);
  if (!r) return false;
  if (r->w.enabled == enable) return true;
  r->w.enabled = enable;
  SyncStyle(r->w);
  if (Backend* b = Shown()) b->EnableChanged(r->w);
  return true;
}

void DisableForModal(HWND hwnd) {
  Record* r = FindRecord(hwnd);
  if (!r) return;
  // Only the outermost box saves the state; a second would save the false set by the first. For an
  // enabled window under two boxes the depth goes 0, 1, 2, and true comes back only when it is 0
  // again.
  if (r->modalDepth++ == 0) r->enabledBeforeModal = r->w.enabled;
  r->w.enabled = false;
  SyncStyle(r->w);
}

void EndModal(HWND hwnd) {
  Record* r = FindRecord(hwnd);
  if (!r || r->modalDepth == 0) return;
  if (--r->modalDepth == 0) {
    // This may differ from the state before the box, since WinEnableWindow replaces the saved
    // value meanwhile.
    r->w.enabled = r->enabledBeforeModal;
    SyncStyle(r->w);
  }
}

void SyncStyleBits(Window& w) { SyncStyle(w); }

}  // namespace internal
}  // namespace pm

extern "C" {

BOOL WinDestroyWindow(HWND hwnd) {
  if (!FindRecord(hwnd)) return FALSE;
  Destroy(hwnd);
  return TRUE;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
  if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return TRUE;
  return FindRecord(hwnd) ? TRUE : FALSE;
}

// Searches direct children only, and the first match wins when an id occurs twice. NULLHANDLE for
// no match is refused by FindRecord, so the item calls below need no check of their own.
HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  std::vector<HWND> candidates;
  if (hwndParent == HWND_DESKTOP) {
    candidates = TopLevelWindows();
  } else if (Record* p = FindRecord(hwndParent)) {
    candidates = p->w.children;
  }
  for (HWND h : candidates) {
    Record* r = FindRecord(h);
    if (r && r->w.id == id) return h;
  }
  return NULLHANDLE;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  Record* r = FindRecord(hwnd);
  if (!r) return NULLHANDLE;
  switch (cmd) {
    case QW_PARENT: return r->w.parent;
    case QW_OWNER: return r->w.owner;
    default: return NULLHANDLE;
  }
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
  Record* r = FindRecord(hwnd);
  if (!r) return FALSE;
  if (r->modalDepth > 0) {
    // A modal box holds the window disabled; what the program asks for takes
    // effect when the box ends.
    r->enabledBeforeModal = fEnable != FALSE;
    return TRUE;
  }
  return SetEnabled(hwnd, fEnable != FALSE) ? TRUE : FALSE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  Record* r = FindRecord(hwnd);
  return r && r->w.enabled ? TRUE : FALSE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
  return SetVisible(hwnd, fShow != FALSE) ? TRUE : FALSE;
}

// Takes the parents into account: a visible control in a hidden dialog gives FALSE.
BOOL WinIsWindowVisible(HWND hwnd) {
  Record* r = FindRecord(hwnd);
  return r && IsShowing(r->w) ? TRUE : FALSE;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
  Record* r = FindRecord(hwnd);
  if (!r) return FALSE;
  std::string_view text = pszText ? std::string_view(pszText) : std::string_view();
  if (r->w.text == text) return TRUE;
  r->w.text.assign(text);
  if (Backend* b = Shown()) b->TextChanged(r->w);
  return TRUE;
}

// The count leaves out the terminator: "Cancel" with a buffer of 5 gives "Canc" and 4.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
  Record* r = FindRecord(hwnd);
  if (!r) {
    CopyOut("", cchBufferMax, pchBuffer);
    return 0;
  }
  return CopyOut(r->w.text, cchBufferMax, pchBuffer);
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
  return WinSetWindowText(WinWindowFromID(hwndDlg, idItem), pszText);
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
  return ULONG(WinQueryWindowText(WinWindowFromID(hwndDlg, idItem), cchBufferMax, pchBuffer));
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinSendMsg(WinWindowFromID(hwndDlg, idItem), msg, mp1, mp2);
}

LONG WinQuerySysValue(HWND, LONG iSysValue) {
  switch (iSysValue) {
    case SV_CXSCREEN: return CurrentBackend().ScreenWidth();
    case SV_CYSCREEN: return CurrentBackend().ScreenHeight();
    default: return 0;
  }
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest) {
  if (!prclDest) return FALSE;
  if (hwnd == HWND_DESKTOP) {
    *prclDest = RECTL{0, 0, CurrentBackend().ScreenWidth(), CurrentBackend().ScreenHeight()};
    return TRUE;
  }
  Record* r = FindRecord(hwnd);
  if (!r) return FALSE;
  *prclDest = RECTL{0, 0, r->w.cx, r->w.cy};
  return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  Record* r = FindRecord(hwnd);
  if (!r) return FALSE;
  bool changed = false;
  if ((fl & SWP_MOVE) && (r->w.x != x || r->w.y != y)) {
    r->w.x = x;
    r->w.y = y;
    changed = true;
  }
  if ((fl & SWP_SIZE) && (r->w.cx != cx || r->w.cy != cy)) {
    r->w.cx = cx;
    r->w.cy = cy;
    changed = true;
  }
  // Move and resize make one report, sent before any showing or hiding.
  if (changed) {
    if (Backend* b = Shown()) b->Moved(r->w);
  }
  // Activation and Z order have no state of their own here.
  if (fl & SWP_SHOW) SetVisible(hwnd, true);
  // With both flags set the window is shown first and ends up hidden.
  if (fl & SWP_HIDE) SetVisible(hwnd, false);
  return TRUE;
}

}  // extern "C"
