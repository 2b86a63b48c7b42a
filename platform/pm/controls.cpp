// Built-in procedures of the control classes. Their state lives in the
// window record (items, selection, check); every real change is told to the
// back end before the owner hears of it.
#include <algorithm>

#include "common/ascii.h"
#include "platform/pm/internal.h"

namespace pm::internal {
namespace {

// Answers the messages sent to controls. ButtonProc and ListBoxProc look up the record, read or
// change it, and tell the installed back end, if there is one, of changes; the other four
// procedures hand everything to WinDefWindowProc. Click and SelectItem also tell the owner, by a
// posted WM_COMMAND for a push button and a sent WM_CONTROL otherwise. BM_SETCHECK, insertions and
// deletions send the owner nothing.
LONG ShortArg(MPARAM mp) { return LONG(SHORT(SHORT1FROMMP(mp))); }
// Narrowing to SHORT before widening keeps the sign: 0xFFFF becomes -1, not 65535, so range checks
// see negative positions as negative.
LONG HighShortArg(MPARAM mp) { return LONG(SHORT(SHORT2FROMMP(mp))); }

// WinSendMsg runs the owner's procedure before returning, so the record and the back end have to
// be up to date before this call.
void Notify(HWND owner, ULONG id, USHORT code, HWND control) {
  WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMHWND(control));
}

// A person sees a deletion as the list drawn anew.
void RetellList(const Window& w) {
  Backend* b = InstalledBackend();
  if (!b) return;
  b->ListCleared(w);
  // The selection goes last, so that its index names an entry the back end has already been given.
  for (size_t i = 0; i < w.items.size(); ++i) b->ListInserted(w, int(i));
  if (w.selection != LIT_NONE) b->ListSelected(w, int(w.selection));
}

LONG InsertItem(Record& r, LONG where, const char* text) {
  Window& w = r.w;
  if (!text) return LIT_ERROR;
  std::string item(text);
  LONG count = LONG(w.items.size());
  LONG index;
  if (where == LIT_END) {
    index = count;
  } else if (where == LIT_SORTASCENDING) {
    // Before the first entry that sorts after it, so after equal ones.
    auto it = std::find_if(w.items.begin(), w.items.end(), [&](const std::string& e) {
      return ascii::CompareIgnoreCase(e, item, ascii::Lower) > 0;
    });
    // When nothing sorts after the item, the iterator is end() and index equals count: adding
    // "pear" to "apple", "Pear" gives 2. The result is in order only if the list already was.
    index = LONG(it - w.items.begin());
  } else if (where == LIT_SORTDESCENDING) {
    auto it = std::find_if(w.items.begin(), w.items.end(), [&](const std::string& e) {
      return ascii::CompareIgnoreCase(e, item, ascii::Lower) < 0;
    });
    index = LONG(it - w.items.begin());
  } else if (where >= 0) {
    // A position past the end is pulled back: 9 in a list of 3 inserts at 3.
    index = std::min(where, count);
  } else {
    return LIT_ERROR;
  }
  w.items.insert(w.items.begin() + index, std::move(item));
  // The selection follows its entry: with 2 selected, an insert at 1 or 2 makes it 3, and one at 3
  // leaves it. No ListSelected is sent for this shift.
  if (w.selection != LIT_NONE && index <= w.selection) ++w.selection;
  if (Backend* b = InstalledBackend()) b->ListInserted(w, int(index));
  return index;
}

LONG Search(const Window& w, ULONG flags, LONG start, const char* text) {
  constexpr ULONG kKnown = LSS_SUBSTRING | LSS_PREFIX | LSS_CASESENSITIVE;
  if (!text || (flags & ~kKnown) || ((flags & LSS_SUBSTRING) && (flags & LSS_PREFIX)))
    return LIT_ERROR;
  LONG count = LONG(w.items.size());
  // On an empty list only LIT_FIRST passes; the loop below then runs zero times, so the remainder
  // by count is never taken and the answer is LIT_NONE.
  if (start != LIT_FIRST && (start < 0 || start >= count)) return LIT_ERROR;
  std::string_view want(text);
  bool caseSensitive = flags & LSS_CASESENSITIVE;
  auto same = [&](std::string_view a, std::string_view b) {
    return caseSensitive ? a == b : ascii::EqualIgnoreCase(a, b);
  };
  auto matches = [&](std::string_view item) {
    // An empty text matches every entry here and in the substring search, but only an empty entry
    // in the whole match.
    if (flags & LSS_PREFIX)
      return item.size() >= want.size() && same(item.substr(0, want.size()), want);
    if (flags & LSS_SUBSTRING) {
      if (want.size() > item.size()) return false;
      for (size_t at = 0; at + want.size() <= item.size(); ++at)
        if (same(item.substr(at, want.size()), want)) return true;
      return false;
    }
    return same(item, want);
  };
  // From the first entry, or from the one after start, round to start.
  LONG first = start == LIT_FIRST ? 0 : start + 1;
  // Visits each entry once, with start last: count 4 and start 2 give 3, 0, 1, 2. A search from
  // the only match therefore finds that match again.
  for (LONG n = 0; n < count; ++n) {
    LONG i = (first + n) % count;
    if (matches(w.items[size_t(i)])) return i;
  }
  return LIT_NONE;
}

// hwnd must have a record; ListBoxProc has checked that before calling.
MRESULT SelectItem(HWND hwnd, LONG index, bool select) {
  Record* r = FindRecord(hwnd);
  Window& w = r->w;
  LONG count = LONG(w.items.size());
  // Clears whatever is selected. If nothing is, the owner is not notified.
  if (index == LIT_NONE && !select) {
    if (w.selection == LIT_NONE) return MRFROMLONG(TRUE);
    w.selection = LIT_NONE;
    if (Backend* b = InstalledBackend()) b->ListSelected(w, LIT_NONE);
  } else {
    if (index < 0 || index >= count) return MRFROMLONG(FALSE);
    // Deselecting an entry that is not selected changes nothing: with 2 selected, deselecting 1
    // keeps 2. The owner still gets LN_SELECT.
    LONG now = select ? index : (w.selection == index ? LIT_NONE : w.selection);
    if (now != w.selection) {
      w.selection = now;
      if (Backend* b = InstalledBackend()) b->ListSelected(w, int(now));
    }
  }
  // The owner hears of it before this message returns, also when the entry
  // was already selected (a person may pick the same entry again).
  Notify(w.owner, w.id, LN_SELECT, hwnd);
  return MRFROMLONG(TRUE);
}

}  // namespace

// Returns the state before the call, and also 0 when hwnd is not a check box.
ULONG SetCheck(HWND hwnd, ULONG state) {
  Record* r = FindRecord(hwnd);
  if (!r || !IsCheckBox(r->w)) return 0;
  ULONG previous = r->w.check;
  if (previous != state) {
    r->w.check = state;
    if (Backend* b = InstalledBackend()) b->CheckChanged(r->w);
  }
  return previous;
}

void Click(HWND hwnd) {
  Record* r = FindRecord(hwnd);
  if (!r || r->w.cls != WindowClass::Button) return;
  HWND owner = r->w.owner;
  ULONG id = r->w.id;
  if (IsPushButton(r->w)) {
    // Posted, not sent, so the owner handles the command from its queue after Click has returned.
    WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    return;
  }
  // Toggled before BN_CLICKED goes out, so an owner that queries the check in its handler sees the
  // new state. Any nonzero state goes to 0.
  if (ButtonKind(r->w.style) == BS_AUTOCHECKBOX) SetCheck(hwnd, r->w.check ? 0 : 1);
  if (IsCheckBox(r->w)) Notify(owner, id, BN_CLICKED, hwnd);
}

MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Record* r = FindRecord(hwnd);
  if (!r) return 0;
  switch (msg) {
    case BM_SETCHECK: return MRFROMLONG(SetCheck(hwnd, SHORT1FROMMP(mp1)));
    case BM_QUERYCHECK: return MRFROMLONG(r->w.check);
    case BM_CLICK: Click(hwnd); return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Record* r = FindRecord(hwnd);
  if (!r) return 0;
  Window& w = r->w;
  // Taken before the message acts, so LM_DELETEITEM reads the size again for its answer.
  LONG count = LONG(w.items.size());
  switch (msg) {
    case LM_DELETEALL:
      if (!w.items.empty() || w.selection != LIT_NONE) {
        w.items.clear();
        w.selection = LIT_NONE;
        if (Backend* b = InstalledBackend()) b->ListCleared(w);
      }
      return MRFROMLONG(TRUE);
    case LM_INSERTITEM:
      return MRFROMLONG(InsertItem(*r, ShortArg(mp1), static_cast<const char*>(PVOIDFROMMP(mp2))));
    case LM_DELETEITEM: {
      LONG index = ShortArg(mp1);
      // A bad index deletes nothing and returns the unchanged count.
      if (index < 0 || index >= count) return MRFROMLONG(count);
      w.items.erase(w.items.begin() + index);
      // With 2 selected, deleting 2 clears the selection, deleting 0 makes it 1, and deleting 3
      // leaves it. This must precede RetellList, which sends the new selection.
      if (w.selection == index) {
        w.selection = LIT_NONE;
      } else if (w.selection > index) {
        --w.selection;
      }
      RetellList(w);
      return MRFROMLONG(LONG(w.items.size()));
    }
    case LM_QUERYITEMCOUNT: return MRFROMLONG(count);
    case LM_QUERYSELECTION: {
      LONG start = ShortArg(mp1);
      if (start == LIT_FIRST) return MRFROMLONG(w.selection);
      // Only a selection after start counts, so a caller that passes back the last answer gets
      // LIT_NONE and its loop ends.
      return MRFROMLONG(w.selection > start ? w.selection : LIT_NONE);
    }
    case LM_QUERYITEMTEXTLENGTH: {
      LONG index = ShortArg(mp1);
      if (index < 0 || index >= count) return MRFROMLONG(LIT_ERROR);
      return MRFROMLONG(LONG(w.items[size_t(index)].size()));
    }
    case LM_QUERYITEMTEXT: {
      LONG index = ShortArg(mp1);
      LONG cch = LONG(SHORT2FROMMP(mp1));
      char* buf = static_cast<char*>(PVOIDFROMMP(mp2));
      // A bad index is answered as an empty entry would be, whereas the length query gives
      // LIT_ERROR.
      if (index < 0 || index >= count) return MRFROMLONG(CopyOut("", cch, buf));
      return MRFROMLONG(CopyOut(w.items[size_t(index)], cch, buf));
    }
    case LM_SEARCHSTRING:
      return MRFROMLONG(Search(w, SHORT1FROMMP(mp1), HighShortArg(mp1),
                               static_cast<const char*>(PVOIDFROMMP(mp2))));
    case LM_SELECTITEM: return SelectItem(hwnd, ShortArg(mp1), mp2 != MPVOID);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm::internal
