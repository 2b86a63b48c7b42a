/*
 * Reads window manager facts from X properties and picks a font size at which a dialog fits. The
 * property helper gives an empty list on failure, so callers treat an absent property and a failed
 * read alike. The frame query needs a live manager, else it gives zeros; without support or a
 * timely answer it gives the caller's guess. The font search is plain arithmetic and needs no
 * display.
 */
#include "platform/pm/fltk/screen.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace pm::fltk {
namespace {

// The CARDINAL or WINDOW values of a property, empty when it is not there.
std::vector<unsigned long> Longs(Display* display, ::Window window, const char* name, Atom type) {
  std::vector<unsigned long> values;
  const Atom property = XInternAtom(display, name, False);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actual, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && actual == type && format == 32) {
    // Xlib hands over format 32 items as an array of long, 8 bytes each on 64-bit Linux, not as
    // 32-bit integers.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);  // Xlib's 32-bit format
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

bool Supports(Display* display, const char* name) {
  const Atom wanted = XInternAtom(display, name, False);
  for (unsigned long a : Longs(display, DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM)) {
    if (a == wanted) return true;
  }
  return false;
}

}  // namespace

IgnoreXErrors::IgnoreXErrors(Display* display) : display_(display) {
  // Errors of requests already sent must still reach the previous handler. The handler is global
  // to the process, so nested guards must end in reverse order.
  XSync(display_, False);
  previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

IgnoreXErrors::~IgnoreXErrors() {
  // Errors arrive late; this waits for those of the guarded requests before the old handler comes
  // back.
  XSync(display_, False);
  XSetErrorHandler(previous_);
}

bool WindowManagerRunning(Display* display) {
  const auto check =
      Longs(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.empty() || check[0] == 0) return false;
  // The named window may have gone with its manager; the BadWindow error is then swallowed and the
  // list stays empty.
  IgnoreXErrors guard(display);
  const auto self = Longs(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  return !self.empty() && self[0] == check[0];
}

Extents FrameExtents(Display* display, const Extents& guess) {
  if (!WindowManagerRunning(display)) return {};
  if (!Supports(display, "_NET_REQUEST_FRAME_EXTENTS")) return guess;
  // A window that is never mapped, asked about as a dialog would be.
  const ::Window root = DefaultRootWindow(display);
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  const ::Window probe = XCreateWindow(display, root, 0, 0, 100, 100, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWEventMask, &attributes);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = probe;
  request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &request);
  XFlush(display);
  Extents found = guess;
  // The manager answers at once; a slow one is given a quarter second.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  for (;;) {
    const auto extents = Longs(display, probe, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() >= 4) {
      found = Extents{int(extents[0]), int(extents[1]), int(extents[2]), int(extents[3])};
      break;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    // The probe's PropertyNotify makes the connection readable and ends the wait early; otherwise
    // the property is read again after 10 ms.
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    poll(&p, 1, 10);
  }
  XDestroyWindow(display, probe);
  XFlush(display);
  return found;
}

int FitFontSize(const FitRequest& r, const DialogSizeAt& sizeAt) {
  // A floor above largest is lowered to it: largest 9 with floor 10 still tries 9.
  const int floor = std::max(1, std::min(r.floor, r.largest));
  for (int size = r.largest; size >= floor; --size) {
    const auto [cx, cy] = sizeAt(size);
    // Where the window system puts it: centred, from the lower left.
    const int x = (r.screenW - cx) / 2;
    // An odd pixel goes above: with screenH 800 and cy 595, 102 lie below and top is 103.
    const int top = r.screenH - ((r.screenH - cy) / 2 + cy);
    if (x - r.frame.left >= r.area.x && x + cx + r.frame.right <= r.area.x + r.area.w &&
        top - r.frame.top >= r.area.y && top + cy + r.frame.bottom <= r.area.y + r.area.h) {
      return size;
    }
  }
  return floor;
}

}  // namespace pm::fltk
