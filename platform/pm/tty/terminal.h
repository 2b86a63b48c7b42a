// The terminal itself, through ncurses: opening it, putting it back as it
// was on every way out of the process (normal end, exit, SIGINT, SIGTERM, a
// crash), the signals that concern a full-screen program (SIGWINCH, SIGHUP),
// keys and mouse clicks, and a few drawing calls in the looks of the
// dialog. Nothing else of the back end sees ncurses.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pm/tty/layout.h"

namespace pm::tty {

// How a cell is drawn; each maps to colours, or to attributes on a
// terminal without colours.
enum class Look {
  Screen,         // the terminal round the dialog
  Dialog,         // the dialog's face, its texts and frame lines
  Title,          // the dialog's title
  Field,          // an entry field
  Pane,           // the face of a list or multi-line field
  FieldFocus,     // an entry field with the keyboard
  Selected,       // the selected entry of a list without the keyboard
  SelectedFocus,  // the selected entry of a list with the keyboard
  Button,         // a push button or check box
  ButtonFocus,    // one with the keyboard
  Disabled,       // a control that takes no input
  ErrorTitle,     // the title of an error box
  WarningTitle,   // the title of a warning box
};

struct Key {
  enum class Kind {
    None,
    Char,
    Tab,
    BackTab,
    Enter,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Backspace,
    Delete,
    Redraw,
    Click,
    WheelUp,
    WheelDown,
  };
  Kind kind = Kind::None;
  wchar_t ch = 0;    // Char
  int x = 0, y = 0;  // Click, WheelUp, WheelDown: the cell
};

class Terminal {
 public:
  // Takes over the terminal on inFd and outFd with the terminal type term.
  // Only one can be open at a time. Null with whyNot filled when the files
  // are not a terminal or the type is not known.
  static std::unique_ptr<Terminal> Open(int inFd, int outFd, const char* term, std::string& whyNot);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Puts the terminal back as it was found, and the signal handlers; once.
  // True when this call gave it back (false: done before, or a signal did).
  bool Restore();
  // After Restore: text on the shell's screen, and characters as the
  // locale writes them ('?' for one it cannot).
  void WriteOut(const std::string& text) const;
  static std::string ForTheLocale(std::wstring_view text);

  int Cols() const;
  int Rows() const;
  bool Colour() const { return colour_; }
  // The terminal has neither colours nor dim text (a VT100): the disabled
  // look is plain, and disabled buttons and check boxes draw marks instead
  // of their brackets.
  bool MarksDisabled() const { return marksDisabled_; }

  // The terminal changed its size since the last call (SIGWINCH); the
  // screen has been resized to it.
  bool TakeResize();
  // SIGHUP came, or the terminal went away under the program.
  bool HungUp() const;

  // The next key or click without waiting; Kind::None when there is none.
  Key Read();
  // Waits up to timeoutMs (-1: without limit) for input or a signal.
  void Wait(int timeoutMs);
  // The message loop's wait: up to timeoutMs for a key (at once when one is
  // already there). When it saw nothing, the next Read does not look again.
  void WaitForKey(int timeoutMs);

  // Drawing, clipped to the screen. A PM colour index (CLR_*) other than
  // CLR_DEFAULT gives a text its foreground colour on the dialog's face.
  void Fill(const Rect& r, Look look);
  void Put(int x, int y, std::wstring_view text, int maxCols, Look look, long pmColour = -3);
  void Frame(const Rect& r, Look look);
  // An arrow on a frame that says there is more that way.
  enum class Arrow { Up, Down };
  void PutArrow(int x, int y, Arrow a, Look look);
  // The cursor shown at a cell, or hidden.
  void ShowCursorAt(int x, int y);
  void HideCursor();
  // The terminal's bell (or flash): a key that cannot be taken.
  void Beep();
  // What was drawn goes to the terminal; repaint: all of it, as after ^L.
  void Show(bool repaint = false);

 private:
  Terminal() = default;
  bool colour_ = false;
  bool marksDisabled_ = false;
  bool mouse_ = false;  // the terminal was asked for mouse reports
  bool restored_ = false;
  bool cursorShown_ = false;
  bool cursorVisible_ = false;
  bool maybeBuffered_ = false;  // ncurses may hold read input not yet taken
  bool quiet_ = false;          // WaitForKey timed out with nothing to read
  int cursorX_ = 0, cursorY_ = 0;
  void* screen_ = nullptr;  // SCREEN*
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

}  // namespace pm::tty
