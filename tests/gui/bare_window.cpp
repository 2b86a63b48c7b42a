// The yardstick for the installer's window: an empty FLTK window of the
// dialog's size, polled the way the installer's message loop polls (a
// non-blocking check, then 1 ms of sleep), until it is closed.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <time.h>

namespace {

bool closed = false;

void OnClose(Fl_Widget*, void*) { closed = true; }

}  // namespace

int main() {
  Fl_Double_Window window(787, 290, "Bare FLTK Window");
  window.end();
  window.callback(OnClose);
  window.show();
  const timespec ms{0, 1000000};
  while (!closed) {
    Fl::check();
    nanosleep(&ms, nullptr);
  }
  return 0;
}
