// The narrow seam between the window system and what shows it. The window
// table (pm/window.h) is the truth; a back end mirrors changes and reports
// user input through the pm::User* calls. Every notification has a harmless
// default so a back end overrides only what it shows.
#pragma once

#include <string>
#include <string_view>

#include "platform/os2.h"

namespace pm {

struct Window;

class Backend {
 public:
  virtual ~Backend() = default;

  // Font metrics that turn dialog units into pixels: a horizontal unit is a
  // quarter of avgCharWidth, a vertical one an eighth of charHeight.
  virtual int AvgCharWidth() const { return 8; }
  virtual int CharHeight() const { return 16; }
  virtual int ScreenWidth() const { return 1024; }
  virtual int ScreenHeight() const { return 768; }
  // A dialog of cx x cy dialog units is about to be made on the desktop,
  // before its units are asked for: a back end may choose its font here so
  // that the dialog fits the screen.
  virtual void FitDialog(int /*cxUnits*/, int /*cyUnits*/) {}

  // The window exists with its template state; nothing is reported for it.
  virtual void Created(const Window&) {}
  virtual void Destroyed(const Window&) {}
  // Text of a frame (its title) or of a control changed.
  virtual void TextChanged(const Window&) {}
  virtual void EnableChanged(const Window&) {}
  virtual void CheckChanged(const Window&) {}
  virtual void ListCleared(const Window&) {}
  virtual void ListInserted(const Window&, int /*index*/) {}
  virtual void ListSelected(const Window&, int /*index*/) {}
  virtual void Moved(const Window&) {}
  virtual void Shown(const Window&) {}
  virtual void Hidden(const Window&) {}
  virtual void Dismissed(const Window&, ULONG /*result*/) {}
  // DosSleep was called with this nominal length.
  virtual void Slept(ULONG /*ms*/) {}
  // A short DosSleep (under 100 ms: the message loop's wait between looks
  // for input): wait up to ms for user input instead, taking what arrives
  // so that the next PollInput need not look again, and return true. The
  // default returns false, and DosSleep sleeps.
  virtual bool WaitForInput(ULONG /*ms*/) { return false; }

  // The program looks for input and nothing is queued: turn pending user
  // input into pm::User* calls. Must not block.
  virtual void PollInput() {}

  // A modal box is up over owner (already disabled by the caller). Returns
  // the MBID_* chosen. The default answers as closing the box would.
  virtual ULONG RunMessageBox(HWND owner, std::string_view text, std::string_view caption,
                              ULONG style);

  // The process is ending with this exit code.
  virtual void Exiting(int /*code*/) {}
};

// Passes everything on to inner, which it does not own: the base of a back
// end laid over another (the transcript, test recorders), which overrides
// only what it adds to.
class ForwardingBackend : public Backend {
 public:
  explicit ForwardingBackend(Backend& inner) : inner_(inner) {}
  int AvgCharWidth() const override { return inner_.AvgCharWidth(); }
  int CharHeight() const override { return inner_.CharHeight(); }
  int ScreenWidth() const override { return inner_.ScreenWidth(); }
  int ScreenHeight() const override { return inner_.ScreenHeight(); }
  void FitDialog(int cx, int cy) override { inner_.FitDialog(cx, cy); }
  void Created(const Window& w) override { inner_.Created(w); }
  void Destroyed(const Window& w) override { inner_.Destroyed(w); }
  void TextChanged(const Window& w) override { inner_.TextChanged(w); }
  void EnableChanged(const Window& w) override { inner_.EnableChanged(w); }
  void CheckChanged(const Window& w) override { inner_.CheckChanged(w); }
  void ListCleared(const Window& w) override { inner_.ListCleared(w); }
  void ListInserted(const Window& w, int i) override { inner_.ListInserted(w, i); }
  void ListSelected(const Window& w, int i) override { inner_.ListSelected(w, i); }
  void Moved(const Window& w) override { inner_.Moved(w); }
  void Shown(const Window& w) override { inner_.Shown(w); }
  void Hidden(const Window& w) override { inner_.Hidden(w); }
  void Dismissed(const Window& w, ULONG r) override { inner_.Dismissed(w, r); }
  void Slept(ULONG ms) override { inner_.Slept(ms); }
  bool WaitForInput(ULONG ms) override { return inner_.WaitForInput(ms); }
  void PollInput() override { inner_.PollInput(); }
  ULONG RunMessageBox(HWND owner, std::string_view text, std::string_view caption,
                      ULONG style) override {
    return inner_.RunMessageBox(owner, text, caption, style);
  }
  void Exiting(int code) override { inner_.Exiting(code); }

 private:
  Backend& inner_;
};

// The back end in use, created on first need. PM_UI names it (headless,
// fltk, tty); unset, the first candidate that can start is taken, in this
// order: fltk when DISPLAY is set (and its libraries load and the display
// opens), tty when standard input and output are terminals. When none can
// start, prints a message that says why and how to choose, and exits with
// status 1.
Backend& CurrentBackend();

// For tests: install a back end (the window system does not own it).
void SetBackendForTesting(Backend* backend);

// Makes a back end, or returns null with whyNot filled when it cannot start
// (no display, a library missing). The window system owns the result.
using BackendFactory = Backend* (*)(std::string& whyNot);

// A back end that a program carries registers its factory under its PM_UI
// name (from a static object that the program links in). A name that is not
// registered is a back end the program was built without.
void RegisterBackend(const char* name, BackendFactory factory);

struct BackendRegistration {
  BackendRegistration(const char* name, BackendFactory factory) { RegisterBackend(name, factory); }
};

// The MBID_* a box of this style gives for its affirmative button (OK, Yes,
// Retry, Enter) when affirmative, else for closing it (Cancel, No; OK for a
// box that has only OK).
ULONG BoxAnswer(ULONG style, bool affirmative);

// The icon a box of this style shows: MB_ICONQUESTION, MB_WARNING,
// MB_INFORMATION, MB_ERROR, or 0 for none.
inline ULONG MessageBoxIcon(ULONG style) { return style & 0x00F0u; }

}  // namespace pm
