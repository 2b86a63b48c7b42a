// The window table: every window's state, read by back ends, and the calls
// by which a back end reports what the user did.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os2.h"

namespace pm {

enum class WindowClass { Frame, Static, Button, EntryField, ListBox, Mle };

struct PresParam {
  ULONG id = 0;
  std::vector<unsigned char> value;
};

struct Window {
  HWND handle = 0;
  WindowClass cls = WindowClass::Static;
  ULONG id = 0;
  HWND parent = 0;
  HWND owner = 0;
  std::string text;
  ULONG style = 0;
  ULONG frameFlags = 0;
  bool enabled = true;
  bool visible = false;
  // Pixels. A frame's position is from the screen's lower left corner; a
  // control's from its dialog's lower left corner.
  LONG x = 0, y = 0, cx = 0, cy = 0;
  std::vector<PresParam> presParams;
  PFNWP proc = nullptr;
  std::vector<HWND> children;  // template order, which is also Tab order
  // Class data.
  std::vector<std::string> items;  // list box
  LONG selection = LIT_NONE;       // list box
  ULONG check = 0;                 // check box
};

// Null for a handle that is not (or no longer) a window.
const Window* Find(HWND hwnd);

// PP_FOREGROUNDCOLORINDEX of the window, when it has one.
std::optional<LONG> ForegroundColorIndex(const Window& w);

// The top-level dialogs that are up, oldest first.
std::vector<HWND> Dialogs();

// What a person can do in a dialog. Each refuses what a person could not do
// (a disabled or hidden control, a text the list does not hold) and then
// changes nothing.
enum class InputResult { Done, Disabled, Hidden, NoSuchItem, NoSuchControl, Refused };
InputResult UserSelect(HWND dialog, ULONG id, std::string_view text);
InputResult UserSelectIndex(HWND list, LONG index);
InputResult UserType(HWND dialog, ULONG id, std::string_view text);
InputResult UserCheck(HWND dialog, ULONG id, bool checked);
InputResult UserPress(HWND dialog, ULONG id);
// Escape in the dialog and Close from the window list: both post the close
// request that WinDefDlgProc turns into DID_CANCEL.
InputResult UserEscape(HWND dialog);
InputResult UserClose(HWND dialog);

// For tests: destroys every window and empties the message queue.
void ResetForTesting();

}  // namespace pm
