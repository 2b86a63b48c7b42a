// What the window back end asks of the screen and its window manager: the
// work area, whether a manager decorates windows and how thick its frame
// is, and the font size at which a dialog fits.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <utility>

namespace pm::fltk {

// While it lives, X errors are ignored (for a window that may be gone).
class IgnoreXErrors {
 public:
  explicit IgnoreXErrors(Display* display);
  ~IgnoreXErrors();
  IgnoreXErrors(const IgnoreXErrors&) = delete;
  IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

struct Area {
  int x = 0, y = 0, w = 0, h = 0;
};

// A window manager runs: the root's _NET_SUPPORTING_WM_CHECK names a window
// that names itself the same way (a stale one left by a manager that ended
// does not count).
bool WindowManagerRunning(Display* display);

// The frame the window manager puts round a normal window, asked with
// _NET_REQUEST_FRAME_EXTENTS where the manager offers it, else guess. No
// frame without a manager.
Extents FrameExtents(Display* display, const Extents& guess);

// What a dialog must fit into. The window system centres the dialog's
// inside on the screen (screenW x screenH, which may be larger than the
// work area); the whole frame round it must lie in area.
struct FitRequest {
  int screenW = 0, screenH = 0;
  Area area;
  Extents frame;
  int largest = 0;  // the font size of the screen's DPI
  int floor = 0;    // the smallest readable one
};

// The dialog's inside in pixels at a font size.
using DialogSizeAt = std::function<std::pair<int, int>(int fontSize)>;

// The largest font size from request.largest down to request.floor at
// which the centred dialog and its frame fit the area; request.floor when
// none does (the dialog then stays centred, larger than the screen).
int FitFontSize(const FitRequest& request, const DialogSizeAt& sizeAt);

}  // namespace pm::fltk
