#include "platform/pm/tty/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace pm::tty {
namespace {

// What a signal handler needs to put the terminal back: the modes found at
// the start and the sequences that undo what the program switched on. Kept
// in plain storage, written before any handler can run, read only there.
struct Saved {
  int inFd = -1;
  int outFd = -1;
  termios modes{};
  char reset[512] = {};
  size_t resetLength = 0;
  // Standard error, when it is the same terminal, goes to a memory file
  // while the dialog is up (a message would be lost on the dialog's screen)
  // and is written out after the terminal is back.
  int stderrFd = -1;   // the real one
  int captureFd = -1;  // the memory file
};
Saved saved;
volatile sig_atomic_t isOpen = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t hungUp = 0;

// The signals that end the process (restore, then their previous action),
// and the two that the back end answers itself.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kAnswered[] = {SIGHUP, SIGWINCH};
struct sigaction previous[NSIG];
bool installed[NSIG];

void ReleaseStderr();

void RestoreFromSignal() {
  if (!isOpen) return;
  isOpen = 0;
  // Both calls are async-signal-safe; their results cannot be acted on here.
  if (saved.resetLength > 0) {
    ssize_t n = write(saved.outFd, saved.reset, saved.resetLength);
    (void)n;
  }
  tcsetattr(saved.inFd, TCSANOW, &saved.modes);
  ReleaseStderr();
}

// What was written to standard error meanwhile, to the real one again.
// Async-signal-safe.
void ReleaseStderr() {
  if (saved.captureFd < 0) return;
  dup2(saved.stderrFd, STDERR_FILENO);
  char buf[512];
  lseek(saved.captureFd, 0, SEEK_SET);
  for (ssize_t n; (n = read(saved.captureFd, buf, sizeof buf)) > 0;) {
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(STDERR_FILENO, buf + done, size_t(n - done));
      if (w <= 0) break;
      done += w;
    }
  }
  close(saved.captureFd);
  close(saved.stderrFd);
  saved.captureFd = saved.stderrFd = -1;
}

void CaptureStderr(int outFd) {
  struct stat err {
  }, out{};
  if (fstat(STDERR_FILENO, &err) != 0 || fstat(outFd, &out) != 0) return;
  if (!S_ISCHR(err.st_mode) || err.st_rdev != out.st_rdev) return;
  const int capture = memfd_create("vorbex-stderr", MFD_CLOEXEC);
  if (capture < 0) return;
  const int real = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (real < 0 || dup2(capture, STDERR_FILENO) < 0) {
    close(capture);
    if (real >= 0) close(real);
    return;
  }
  saved.stderrFd = real;
  saved.captureFd = capture;
}

void OnEndingSignal(int sig) {
  RestoreFromSignal();
  // The action the signal had before (the default, or a sanitizer's
  // report), for the signal as it stands; it takes effect when this returns.
  sigaction(sig, &previous[sig], nullptr);
  installed[sig] = false;
  raise(sig);
}

void OnAnsweredSignal(int sig) {
  if (sig == SIGWINCH) resized = 1;
  if (sig == SIGHUP) hungUp = 1;
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction now {};
  if (sigaction(sig, nullptr, &now) != 0) return;
  // A signal the caller chose to ignore (nohup) stays ignored.
  if (now.sa_handler == SIG_IGN) return;
  struct sigaction act {};
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;  // no SA_RESTART: a wait for input ends at the signal
  if (sigaction(sig, &act, &previous[sig]) == 0) installed[sig] = true;
}

void InstallHandlers() {
  for (int sig : kEnding) Install(sig, OnEndingSignal);
  for (int sig : kAnswered) Install(sig, OnAnsweredSignal);
}

void RemoveHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!installed[sig]) continue;
    sigaction(sig, &previous[sig], nullptr);
    installed[sig] = false;
  }
}

void AddResetText(const char* s) {
  const size_t n = strlen(s);
  if (saved.resetLength + n >= sizeof saved.reset) return;
  memcpy(saved.reset + saved.resetLength, s, n);
  saved.resetLength += n;
}

void AddReset(const char* capability) {
  const char* s = tigetstr(capability);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  AddResetText(s);
}

enum Pair : short {
  kScreenPair = 1,
  kDialogPair,
  kFieldPair,
  kFocusPair,
  kSelectedFocusPair,
  kDisabledPair,
  kErrorPair,
  kWarningPair,
  kFirstTextPair,  // then one per curses colour on the dialog's face
};

// PM's colour indexes as the eight colours of a terminal; the light ones bold.
bool CursesColour(long pm, short& colour, bool& bright) {
  bright = false;
  switch (pm) {
    case CLR_BLACK:
    case CLR_DARKGRAY: colour = COLOR_BLACK; return true;
    case CLR_WHITE:
    case CLR_PALEGRAY: colour = COLOR_WHITE; return true;
    case CLR_BLUE: bright = true; [[fallthrough]];
    case CLR_DARKBLUE: colour = COLOR_BLUE; return true;
    case CLR_RED: bright = true; [[fallthrough]];
    case CLR_DARKRED: colour = COLOR_RED; return true;
    case CLR_PINK: bright = true; [[fallthrough]];
    case CLR_DARKPINK: colour = COLOR_MAGENTA; return true;
    case CLR_GREEN: bright = true; [[fallthrough]];
    case CLR_DARKGREEN: colour = COLOR_GREEN; return true;
    case CLR_CYAN: bright = true; [[fallthrough]];
    case CLR_DARKCYAN: colour = COLOR_CYAN; return true;
    case CLR_YELLOW: bright = true; [[fallthrough]];
    case CLR_BROWN: colour = COLOR_YELLOW; return true;
    default: return false;
  }
}

attr_t Attributes(Look look, bool colour, short& pair) {
  if (!colour) {
    pair = 0;
    switch (look) {
      case Look::Title: return A_REVERSE | A_BOLD;
      case Look::Field: return A_UNDERLINE;  // a field shows where it ends
      case Look::FieldFocus: return A_UNDERLINE | A_BOLD;
      case Look::Selected: return A_REVERSE;
      case Look::SelectedFocus: return A_REVERSE | A_BOLD;
      case Look::ButtonFocus: return A_REVERSE;
      case Look::Disabled: return A_DIM;
      case Look::ErrorTitle: return A_REVERSE | A_BOLD;
      case Look::WarningTitle: return A_REVERSE;
      default: return A_NORMAL;
    }
  }
  switch (look) {
    case Look::Screen: pair = kScreenPair; return A_NORMAL;
    case Look::Dialog: pair = kDialogPair; return A_NORMAL;
    case Look::Title: pair = kFieldPair; return A_BOLD;
    case Look::Field:
    case Look::Pane: pair = kFieldPair; return A_NORMAL;
    case Look::FieldFocus: pair = kFocusPair; return A_BOLD;
    case Look::Selected: pair = kFocusPair; return A_NORMAL;
    case Look::SelectedFocus: pair = kSelectedFocusPair; return A_BOLD;
    case Look::Button: pair = kDialogPair; return A_NORMAL;
    case Look::ButtonFocus: pair = kFocusPair; return A_BOLD;
    case Look::Disabled: pair = kDisabledPair; return COLORS >= 16 ? A_NORMAL : A_DIM;
    case Look::ErrorTitle: pair = kErrorPair; return A_BOLD;
    case Look::WarningTitle: pair = kWarningPair; return A_BOLD;
  }
  pair = kDialogPair;
  return A_NORMAL;
}

void SetLook(Look look, bool colour, long pmColour) {
  short pair;
  attr_t attrs = Attributes(look, colour, pair);
  short c;
  bool bright;
  if (look == Look::Dialog && pmColour != CLR_DEFAULT && CursesColour(pmColour, c, bright)) {
    if (colour) {
      pair = short(kFirstTextPair + c);
      if (bright) attrs |= A_BOLD;
    } else if (pmColour != CLR_BLACK) {
      attrs |= A_BOLD;  // a coloured text stands out in bold
    }
  }
  attr_set(attrs, pair, nullptr);
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Open(int inFd, int outFd, const char* term,
                                         std::string& whyNot) {
  if (isOpen) {
    whyNot = "the terminal is in use already";
    return nullptr;
  }
  if (!isatty(inFd) || !isatty(outFd)) {
    whyNot = "standard input and output are not a terminal";
    return nullptr;
  }
  if (!term || !*term) {
    whyNot = "the terminal type is not known (TERM is not set)";
    return nullptr;
  }
  int error = 0;
  if (setupterm(term, outFd, &error) != OK) {
    whyNot = std::string("the terminal type \"") + term + "\" is not known here (TERM)";
    return nullptr;
  }
  del_curterm(cur_term);
  if (tcgetattr(inFd, &saved.modes) != 0) {
    whyNot = std::string("cannot read the terminal's modes: ") + strerror(errno);
    return nullptr;
  }
  // Characters beyond ASCII (paths in UTF-8) and the line-drawing characters
  // follow the user's locale; only the character type is taken from it.
  setlocale(LC_CTYPE, "");

  FILE* out = fdopen(fcntl(outFd, F_DUPFD_CLOEXEC, 3), "w");
  FILE* in = fdopen(fcntl(inFd, F_DUPFD_CLOEXEC, 3), "r");
  if (!out || !in) {
    whyNot = std::string("cannot open the terminal: ") + strerror(errno);
    if (out) fclose(out);
    if (in) fclose(in);
    return nullptr;
  }
  saved.inFd = inFd;
  saved.outFd = outFd;
  saved.resetLength = 0;
  resized = 0;
  hungUp = 0;
  // Before ncurses starts, so that it leaves these signals to us.
  InstallHandlers();
  CaptureStderr(outFd);
  SCREEN* screen = newterm(term, out, in);
  if (!screen) {
    ReleaseStderr();
    RemoveHandlers();
    fclose(out);
    fclose(in);
    whyNot = std::string("ncurses cannot start on the terminal \"") + term + "\"";
    return nullptr;
  }
  set_term(screen);
  std::unique_ptr<Terminal> t(new Terminal());
  t->screen_ = screen;
  t->in_ = in;
  t->out_ = out;
  isOpen = 1;

  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  curs_set(0);
  t->cursorVisible_ = false;
  t->colour_ = has_colors();
  if (t->colour_) {
    start_color();
    init_pair(kScreenPair, COLOR_WHITE, COLOR_BLUE);
    init_pair(kDialogPair, COLOR_BLACK, COLOR_WHITE);
    init_pair(kFieldPair, COLOR_BLACK, COLOR_CYAN);
    init_pair(kFocusPair, COLOR_WHITE, COLOR_BLUE);
    init_pair(kSelectedFocusPair, COLOR_YELLOW, COLOR_BLUE);
    init_pair(kDisabledPair, COLORS >= 16 ? 8 : COLOR_BLACK, COLOR_WHITE);
    init_pair(kErrorPair, COLOR_WHITE, COLOR_RED);
    init_pair(kWarningPair, COLOR_BLACK, COLOR_YELLOW);
    for (short c = 0; c < 8; ++c) init_pair(short(kFirstTextPair + c), c, COLOR_WHITE);
  }
  mouseinterval(0);
  const bool mouse = mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr) != 0;

  // What endwin would send, for a signal handler that cannot call it.
  AddReset("sgr0");
  AddReset("cnorm");
  AddReset("rmkx");
  if (mouse) AddResetText("\033[?1000l\033[?1002l\033[?1006l");
  AddReset("rmcup");
  return t;
}

Terminal::~Terminal() { Restore(); }

void Terminal::Restore() {
  if (restored_) return;
  restored_ = true;
  SCREEN* screen = static_cast<SCREEN*>(screen_);
  set_term(screen);
  mousemask(0, nullptr);
  endwin();
  delscreen(screen);
  // delscreen does not close the files newterm was given.
  if (out_) fclose(out_);
  if (in_) fclose(in_);
  out_ = in_ = nullptr;
  // Keys typed for the dialog that it never took (during the last step, say)
  // are not handed to the shell.
  tcflush(saved.inFd, TCIFLUSH);
  tcsetattr(saved.inFd, TCSANOW, &saved.modes);
  isOpen = 0;
  ReleaseStderr();
  RemoveHandlers();
}

int Terminal::Cols() const { return COLS; }
int Terminal::Rows() const { return LINES; }

bool Terminal::TakeResize() {
  if (!resized) return false;
  resized = 0;
  winsize ws{};
  if (ioctl(saved.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  clearok(curscr, TRUE);
  return true;
}

bool Terminal::HungUp() const { return hungUp != 0; }

Key Terminal::Read() {
  Key k;
  if (hungUp) return k;
  // One look at the terminal, which also sees it go away (end of file, an
  // error); ncurses is asked only when there is input, or may be some left
  // over from reading a key sequence. An idle loop costs one poll a turn.
  if (!maybeBuffered_) {
    if (std::exchange(quiet_, false)) return k;  // the wait just saw nothing
    pollfd p{saved.inFd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return k;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hungUp = 1;
      return k;
    }
  }
  wint_t ch = 0;
  const int r = wget_wch(stdscr, &ch);
  maybeBuffered_ = r != ERR;
  if (r == ERR) return k;
  using K = Key::Kind;
  if (r == KEY_CODE_YES) {
    switch (ch) {
      case KEY_UP: k.kind = K::Up; break;
      case KEY_DOWN: k.kind = K::Down; break;
      case KEY_LEFT: k.kind = K::Left; break;
      case KEY_RIGHT: k.kind = K::Right; break;
      case KEY_HOME:
      case KEY_A1: k.kind = K::Home; break;
      case KEY_END:
      case KEY_C1: k.kind = K::End; break;
      case KEY_PPAGE:
      case KEY_A3: k.kind = K::PageUp; break;
      case KEY_NPAGE:
      case KEY_C3: k.kind = K::PageDown; break;
      case KEY_BTAB: k.kind = K::BackTab; break;
      case KEY_ENTER: k.kind = K::Enter; break;
      case KEY_BACKSPACE: k.kind = K::Backspace; break;
      case KEY_DC: k.kind = K::Delete; break;
      case KEY_RESIZE: resized = 1; break;
      case KEY_MOUSE: {
        MEVENT ev{};
        if (getmouse(&ev) != OK) break;
        k.x = ev.x;
        k.y = ev.y;
        if (ev.bstate & BUTTON1_PRESSED) k.kind = K::Click;
        if (ev.bstate & BUTTON4_PRESSED) k.kind = K::WheelUp;
        if (ev.bstate & BUTTON5_PRESSED) k.kind = K::WheelDown;
        break;
      }
      default: break;
    }
    return k;
  }
  switch (ch) {
    case L'\t': k.kind = K::Tab; break;
    case L'\r':
    case L'\n': k.kind = K::Enter; break;
    case 0x1B: k.kind = K::Escape; break;
    case 0x7F:
    case 0x08: k.kind = K::Backspace; break;
    case 0x0C: k.kind = K::Redraw; break;
    default:
      if (ch >= 0x20 && !(ch >= 0x80 && ch < 0xA0)) {
        k.kind = K::Char;
        k.ch = wchar_t(ch);
      }
  }
  return k;
}

void Terminal::WaitForKey(int timeoutMs) {
  quiet_ = false;
  if (hungUp || resized || maybeBuffered_) return;  // something to take now
  pollfd p{saved.inFd, POLLIN, 0};
  const int r = poll(&p, 1, timeoutMs);
  if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp = 1;
  quiet_ = r == 0;
}

void Terminal::Wait(int timeoutMs) {
  if (hungUp || resized) return;
  pollfd p{saved.inFd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp = 1;
}

void Terminal::Fill(const Rect& r, Look look) {
  SetLook(look, colour_, CLR_DEFAULT);
  for (int y = std::max(r.y, 0); y < std::min(r.Bottom(), LINES); ++y) {
    const int x0 = std::max(r.x, 0), x1 = std::min(r.Right(), COLS);
    if (x1 > x0) mvhline(y, x0, ' ', x1 - x0);
  }
}

void Terminal::Put(int x, int y, std::wstring_view text, int maxCols, Look look, long pmColour) {
  if (y < 0 || y >= LINES) return;
  SetLook(look, colour_, pmColour);
  int col = x;
  const int end = std::min(x + maxCols, COLS);
  for (wchar_t c : text) {
    const int w = wcwidth(c) == 2 ? 2 : 1;
    if (col + w > end) break;
    if (col >= 0) {
      wchar_t one[2] = {c < 0x20 ? L' ' : c, 0};
      mvaddnwstr(y, col, one, 1);
    }
    col += w;
  }
}

void Terminal::Frame(const Rect& r, Look look) {
  if (r.w < 2 || r.h < 2) return;
  SetLook(look, colour_, CLR_DEFAULT);
  auto at = [](int x, int y, chtype c) {
    if (x >= 0 && x < COLS && y >= 0 && y < LINES) mvaddch(y, x, c);
  };
  for (int x = r.x + 1; x < r.Right() - 1; ++x) {
    at(x, r.y, ACS_HLINE);
    at(x, r.Bottom() - 1, ACS_HLINE);
  }
  for (int y = r.y + 1; y < r.Bottom() - 1; ++y) {
    at(r.x, y, ACS_VLINE);
    at(r.Right() - 1, y, ACS_VLINE);
  }
  at(r.x, r.y, ACS_ULCORNER);
  at(r.Right() - 1, r.y, ACS_URCORNER);
  at(r.x, r.Bottom() - 1, ACS_LLCORNER);
  at(r.Right() - 1, r.Bottom() - 1, ACS_LRCORNER);
}

void Terminal::PutArrow(int x, int y, Arrow a, Look look) {
  if (x < 0 || x >= COLS || y < 0 || y >= LINES) return;
  SetLook(look, colour_, CLR_DEFAULT);
  mvaddch(y, x, a == Arrow::Up ? ACS_UARROW : ACS_DARROW);
}

void Terminal::ShowCursorAt(int x, int y) {
  cursorShown_ = true;
  cursorX_ = x;
  cursorY_ = y;
}

void Terminal::HideCursor() { cursorShown_ = false; }

void Terminal::Show(bool repaint) {
  if (hungUp) return;  // nobody to show it to
  if (repaint) clearok(curscr, TRUE);
  if (cursorShown_ && cursorX_ >= 0 && cursorX_ < COLS && cursorY_ >= 0 && cursorY_ < LINES) {
    wmove(stdscr, cursorY_, cursorX_);
  }
  if (cursorShown_ != cursorVisible_) {
    curs_set(cursorShown_ ? 1 : 0);
    cursorVisible_ = cursorShown_;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace pm::tty
