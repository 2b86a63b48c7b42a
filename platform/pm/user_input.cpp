// What a person can do in a dialog, shared by every back end. Each call
// first checks that a person could do it and changes nothing otherwise;
// then the transcript gets the user line, in the script's words, before
// anything the action causes.
#include "platform/pm/internal.h"
#include "platform/pm/transcript.h"

namespace pm {
namespace {

using internal::FindRecord;
using internal::Record;

// The dialog must be up and accepting input.
InputResult CheckDialog(HWND dialog) {
  Record* d = FindRecord(dialog);
  if (!d) return InputResult::NoSuchControl;
  if (!internal::IsShowing(d->w)) return InputResult::Hidden;
  if (!d->w.enabled) return InputResult::Disabled;  // a modal box is up over it
  return InputResult::Done;
}

InputResult CheckControl(HWND control) {
  Record* c = FindRecord(control);
  if (!c) return InputResult::NoSuchControl;
  if (InputResult r = CheckDialog(c->w.parent); r != InputResult::Done) return r;
  if (!internal::IsShowing(c->w)) return InputResult::Hidden;
  if (!c->w.enabled) return InputResult::Disabled;
  return InputResult::Done;
}

// The control of the dialog with this id and class, checked for input.
InputResult Reach(HWND dialog, ULONG id, WindowClass cls, HWND& control) {
  if (!FindRecord(dialog)) return InputResult::NoSuchControl;
  control = WinWindowFromID(dialog, id);
  Record* c = FindRecord(control);
  if (!c || c->w.cls != cls) return InputResult::NoSuchControl;
  return CheckControl(control);
}

std::string IdText(ULONG id) { return std::to_string(id); }

void NoteSelect(const Window& list, size_t index) {
  NoteUserAction("select " + IdText(list.id) + " " + TranscriptText(list.items[index]));
}

}  // namespace

InputResult UserSelect(HWND dialog, ULONG id, std::string_view text) {
  HWND list;
  if (InputResult r = Reach(dialog, id, WindowClass::ListBox, list); r != InputResult::Done)
    return r;
  const Window& w = FindRecord(list)->w;
  for (size_t i = 0; i < w.items.size(); ++i) {
    if (w.items[i] == text) {
      NoteSelect(w, i);
      WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
      return InputResult::Done;
    }
  }
  return InputResult::NoSuchItem;
}

InputResult UserSelectIndex(HWND list, LONG index) {
  Record* l = FindRecord(list);
  if (!l || l->w.cls != WindowClass::ListBox) return InputResult::NoSuchControl;
  if (InputResult r = CheckControl(list); r != InputResult::Done) return r;
  if (index < 0 || size_t(index) >= l->w.items.size()) return InputResult::NoSuchItem;
  NoteSelect(l->w, size_t(index));
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
  return InputResult::Done;
}

InputResult UserType(HWND dialog, ULONG id, std::string_view text) {
  HWND field = WinWindowFromID(dialog, id);
  Record* f = FindRecord(field);
  WindowClass cls = f ? f->w.cls : WindowClass::EntryField;
  if (cls != WindowClass::EntryField && cls != WindowClass::Mle) return InputResult::NoSuchControl;
  if (InputResult r = Reach(dialog, id, cls, field); r != InputResult::Done) return r;
  f = FindRecord(field);
  ULONG readOnly = cls == WindowClass::EntryField ? ES_READONLY : MLS_READONLY;
  if (f->w.style & readOnly) return InputResult::Refused;
  std::string copy(text);
  NoteUserAction("type " + IdText(id) + " " + TranscriptText(copy));
  WinSetWindowText(field, copy.c_str());
  return InputResult::Done;
}

InputResult UserCheck(HWND dialog, ULONG id, bool checked) {
  HWND box;
  if (InputResult r = Reach(dialog, id, WindowClass::Button, box); r != InputResult::Done) return r;
  Record* b = FindRecord(box);
  if (!internal::IsCheckBox(b->w)) return InputResult::NoSuchControl;
  NoteUserAction("check " + IdText(id) + (checked ? " 1" : " 0"));
  // A person clicks only a box that is not already as wanted.
  if ((b->w.check != 0) != checked) internal::Click(box);
  return InputResult::Done;
}

InputResult UserPress(HWND dialog, ULONG id) {
  HWND button;
  if (InputResult r = Reach(dialog, id, WindowClass::Button, button); r != InputResult::Done)
    return r;
  NoteUserAction("press " + IdText(id));
  internal::Click(button);
  return InputResult::Done;
}

InputResult UserEscape(HWND dialog) {
  if (InputResult r = CheckDialog(dialog); r != InputResult::Done) return r;
  NoteUserAction("key esc");
  // Escape pressed once: a virtual key with its character, repeat count 1.
  WinPostMsg(dialog, WM_CHAR, MPFROMLONG(ULONG(KC_VIRTUALKEY | KC_CHAR) | (1u << 16)),
             MPFROM2SHORT(0x1B, VK_ESC));
  return InputResult::Done;
}

InputResult UserClose(HWND dialog) {
  if (InputResult r = CheckDialog(dialog); r != InputResult::Done) return r;
  NoteUserAction("close");
  WinPostMsg(dialog, WM_CLOSE, MPVOID, MPVOID);
  return InputResult::Done;
}

}  // namespace pm
