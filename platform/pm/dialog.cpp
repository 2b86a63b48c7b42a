// Dialogs from templates, default dialog processing and message boxes.
#include <string>

#include "formats/dialog_template.h"
#include "platform/cp/resources.h"
#include "platform/pm/internal.h"

using namespace pm;
using namespace pm::internal;
using formats::DialogTemplate;
using formats::TemplateItem;
using formats::TemplatePresParam;

namespace {

// Turns a dialog resource into window table records and carries the dialog to its end. WinLoadDlg
// decodes and checks the template, makes the frame record and then one per control, reports each
// to the back end, and only then sends WM_INITDLG. In WinDefDlgProc, closing or Escape posts a
// Cancel WM_COMMAND, whose default handling calls WinDismissDlg; that hides the dialog and marks
// its record dismissed. A message box makes no record here: the back end runs it between
// DisableForModal and EndModal.
struct ClassInfo {
  WindowClass cls;
  PFNWP proc;
};

// Writes out only for a known class id; on false it is left as it was.
bool ClassFromId(uint16_t classId, ClassInfo& out) {
  switch (classId) {
    case 0x0001: out = {WindowClass::Frame, FrameProc}; return true;
    case 0x0003: out = {WindowClass::Button, ButtonProc}; return true;
    case 0x0005: out = {WindowClass::Static, StaticProc}; return true;
    case 0x0006: out = {WindowClass::EntryField, EntryFieldProc}; return true;
    case 0x0007: out = {WindowClass::ListBox, ListBoxProc}; return true;
    case 0x000A: out = {WindowClass::Mle, MleProc}; return true;
    default: return false;
  }
}

// Dialog units to pixels with the back end's font (formats::DialogUnits).
using Units = formats::DialogUnits;

// Converts units to pixels: with an average width of 8 and a height of 16, a unit is 2 pixels each
// way, so 40 x 14 units become 80 x 28. Parent, owner and visibility are left to the caller.
void FillRecord(Window& w, const TemplateItem& item, const ClassInfo& info, const Units& u) {
  w.cls = info.cls;
  w.proc = info.proc;
  w.id = item.id;
  w.text = item.text;
  w.style = item.style;
  w.frameFlags = item.frameFlags;
  w.enabled = !(item.style & WS_DISABLED);
  w.x = LONG(u.X(item.x));
  w.y = LONG(u.Y(item.y));
  w.cx = LONG(u.X(item.cx));
  w.cy = LONG(u.Y(item.cy));
  for (const TemplatePresParam& pp : item.presParams)
    w.presParams.push_back(
        PresParam{pp.id, std::vector<unsigned char>(pp.value.begin(), pp.value.end())});
}

// Accepts one frame with a flat list of known, non-frame controls. WinLoadDlg asks before it makes
// any record, so a refused template leaves nothing to undo.
bool ValidTemplate(const DialogTemplate& dlg) {
  ClassInfo info;
  if (dlg.frame.classId != 0x0001) return false;
  for (const TemplateItem& child : dlg.frame.children) {
    if (!ClassFromId(child.classId, info) || info.cls == WindowClass::Frame) return false;
    if (!child.children.empty()) return false;
  }
  return true;
}

}  // namespace

extern "C" {

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
  // A parent or owner that is not a live window (a stale handle) gets no
  // dialog: the dialog would belong to nothing and never be reached.
  auto live = [](HWND h) {
    return h == NULLHANDLE || h == HWND_DESKTOP || FindRecord(h) != nullptr;
  };
  if (!live(hwndParent) || !live(hwndOwner)) return NULLHANDLE;
  std::span<const uint8_t> bytes;
  if (os2::res::Find(hmod, RT_DIALOG, idDlg, bytes) != NO_ERROR) return NULLHANDLE;
  DialogTemplate dlg;
  if (!DecodeTemplate(bytes, dlg) || !ValidTemplate(dlg)) return NULLHANDLE;

  Backend& backend = CurrentBackend();
  // Must come before the metrics are read below, since fitting may change the font. A dialog
  // inside another window takes the metrics as they are.
  if (hwndParent == NULLHANDLE || hwndParent == HWND_DESKTOP) {
    backend.FitDialog(dlg.frame.cx, dlg.frame.cy);
  }
  const Units units{backend.AvgCharWidth(), backend.CharHeight()};

  Record& frame = NewRecord();
  const HWND hwnd = frame.w.handle;
  FillRecord(frame.w, dlg.frame,
             ClassInfo{WindowClass::Frame, pfnDlgProc ? pfnDlgProc : WinDefDlgProc}, units);
  // The id the caller asked for replaces the one in the template.
  frame.w.id = idDlg;
  frame.w.parent = hwndParent == NULLHANDLE ? HWND_DESKTOP : hwndParent;
  frame.w.owner = hwndOwner;
  frame.isDialog = true;
  NoteDialogLoaded();
  const bool showWhenReady = dlg.frame.style & WS_VISIBLE;
  frame.w.visible = false;  // shown once WM_INITDLG has returned
  SyncStyleBits(frame.w);
  if (frame.w.parent == HWND_DESKTOP) {
    AddTopLevel(hwnd);
  } else if (Record* parent = FindRecord(frame.w.parent)) {
    parent->w.children.push_back(hwnd);
  }
  backend.Created(frame.w);

  HWND firstTabStop = NULLHANDLE;
  // Each control joins the frame's children before Created reports it, because a back end may work
  // out its tab position from that list.
  for (const TemplateItem& item : dlg.frame.children) {
    ClassInfo info{};
    // The result can be ignored: ValidTemplate has already accepted each child's class.
    ClassFromId(item.classId, info);
    Record& control = NewRecord();
    FillRecord(control.w, item, info, units);
    control.w.parent = hwnd;
    control.w.owner = hwnd;
    control.w.visible = item.style & WS_VISIBLE;
    SyncStyleBits(control.w);
    // The first WS_TABSTOP control in template order, even if disabled or hidden; NULLHANDLE when
    // there is none.
    if (firstTabStop == NULLHANDLE && (item.style & WS_TABSTOP)) firstTabStop = control.w.handle;
    // The frame record is still there: nothing runs between these lines.
    FindRecord(hwnd)->w.children.push_back(control.w.handle);
    backend.Created(control.w);
  }

  WinSendMsg(hwnd, WM_INITDLG, MPFROMHWND(firstTabStop), MPFROMP(pCreateParams));

  // The dialog procedure may have dismissed or destroyed the dialog already.
  Record* r = FindRecord(hwnd);
  if (r && showWhenReady && !r->dismissed) WinShowWindow(hwnd, TRUE);
  return hwnd;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
  Record* r = FindRecord(hwndDlg);
  if (!r) return FALSE;
  // The first dismissal stands: a second one succeeds but reports nothing.
  if (r->dismissed) return TRUE;
  r->dismissed = true;
  r->w.visible = false;
  SyncStyleBits(r->w);
  // Uses the back end only if there is one, where CurrentBackend would create it.
  if (Backend* b = InstalledBackend()) b->Dismissed(r->w, usResult);
  return TRUE;
}

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: return MRFROMLONG(FALSE);
    case WM_CLOSE:
      // Posted, so that the Cancel command runs from the queue like a
      // pressed Cancel button, whatever the state of that button.
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return 0;
    case WM_CHAR: {
      USHORT flags = SHORT1FROMMP(mp1);
      USHORT vk = SHORT2FROMMP(mp2);
      // Only the key going down counts, so releasing Escape posts no second Cancel.
      if ((flags & KC_VIRTUALKEY) && !(flags & KC_KEYUP) && vk == VK_ESC) {
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                   MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return MRFROMLONG(TRUE);
      }
      return MRFROMLONG(FALSE);
    }
    case WM_COMMAND:
      // A command the dialog procedure did not take ends the dialog with it.
      WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
      return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

ULONG WinMessageBox(HWND, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG, ULONG flStyle) {
  // Fetched before the owner is disabled, as this call may have to start a back end.
  Backend& backend = CurrentBackend();
  NoteMessageBox(flStyle);
  DisableForModal(hwndOwner);
  // Null text or caption becomes an empty string, since a string_view cannot be built from a null
  // pointer.
  ULONG result = backend.RunMessageBox(hwndOwner, pszText ? pszText : "",
                                       pszCaption ? pszCaption : "", flStyle);
  EndModal(hwndOwner);
  return result;
}

}  // extern "C"
