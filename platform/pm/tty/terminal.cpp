#include "platform/pm/tty/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <utility>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

#include "common/diagnostics.h"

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
};
Saved saved;

// The system's messages (common/diagnostics.h), when standard error is the
// same terminal, are held while the dialog is up (a message would be lost
// on the dialog's screen) and written out after the terminal is back. Plain
// storage, so that a signal handler can write them out too.
struct Held {
  char text[16384];
  std::atomic<size_t> length{0};
  std::atomic<bool> dropped{false};
  std::atomic<bool> holding{false};
  diag::Handler previous = nullptr;
};
Held held;
std::mutex heldLock;  // between threads that say something at once

void Hold(std::string_view message) {
  std::lock_guard<std::mutex> lock(heldLock);
  const size_t n = held.length.load();
  if (message.size() > sizeof held.text - n) {
    held.dropped = true;
    return;
  }
  memcpy(held.text + n, message.data(), message.size());
  held.length.store(n + message.size());
}
volatile sig_atomic_t isOpen = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t hungUp = 0;

// Every signal whose default action ends the process (restore, then its
// previous action), the real-time ones too, and the two that the back end
// answers itself. SIGKILL cannot be caught; SIGTSTP is left to ncurses.
constexpr int kEnding[] = {SIGINT,  SIGTERM, SIGQUIT,   SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                           SIGABRT, SIGUSR1, SIGUSR2,   SIGALRM, SIGPIPE, SIGXFSZ, SIGXCPU,
                           SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGSTKFLT, SIGIO, SIGPWR};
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

// What was said meanwhile, to standard error. Async-signal-safe: the
// handler is an atomic pointer, and the held text is written as it stands.
void ReleaseStderr() {
  if (!held.holding.exchange(false)) return;
  diag::SetHandler(held.previous);
  const size_t n = held.length.exchange(0);
  for (size_t done = 0; done < n;) {
    const ssize_t w = write(STDERR_FILENO, held.text + done, n - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  if (held.dropped.exchange(false)) {
    static const char kDropped[] = "vorbex: later messages were dropped: too many to hold\n";
    ssize_t w = write(STDERR_FILENO, kDropped, sizeof kDropped - 1);
    (void)w;
  }
}

void CaptureStderr(int outFd) {
  struct stat err {
  }, out{};
  if (fstat(STDERR_FILENO, &err) != 0 || fstat(outFd, &out) != 0) return;
  if (!S_ISCHR(err.st_mode) || err.st_rdev != out.st_rdev) return;
  held.previous = diag::SetHandler(Hold);
  held.holding = true;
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
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Install(sig, OnEndingSignal);
  for (int sig : kAnswered) Install(sig, OnAnsweredSignal);
}

void RemoveHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!installed[sig]) continue;
    sigaction(sig, &previous[sig], nullptr);
    installed[sig] = false;
  }
}

constexpr const char* kMouseOn = "\033[?1000h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1000l\033[?1002l\033[?1006l";

void WriteAll(int fd, const char* s) {
  for (size_t done = 0, n = strlen(s); done < n;) {
    const ssize_t w = write(fd, s + done, n - done);
    if (w <= 0) return;  // a terminal gone: nothing to put back
    done += size_t(w);
  }
}

// Suspending (^Z): ncurses's own handler gives the terminal back and stops
// the process, and takes it again when it goes on. Mouse reporting, which
// is ours, is switched off around it, so that the shell does not receive
// mouse reports meanwhile.
struct sigaction ncursesStop;
volatile sig_atomic_t reportsMouse = 0;

void OnStop(int sig) {
  if (reportsMouse) WriteAll(saved.outFd, kMouseOff);
  ncursesStop.sa_handler(sig);
  if (reportsMouse && isOpen) WriteAll(saved.outFd, kMouseOn);
}

void AddResetText(const char* s) {
  const size_t n = strlen(s);
  if (saved.resetLength + n >= sizeof saved.reset) return;
  memcpy(saved.reset + saved.resetLength, s, n);
  saved.resetLength += n;
}

bool Capable(const char* capability) {
  const char* s = tigetstr(capability);
  return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0';
}

void AddReset(const char* capability) {
  if (Capable(capability)) AddResetText(tigetstr(capability));
}

// The terminal description loaded by setupterm places the cursor anywhere.
bool CanAddressCursor() {
  return Capable("cup") && tigetflag("hc") != 1 && tigetflag("gn") != 1;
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

// What the terminal can show, found when it is opened.
struct Shows {
  bool colour = false;
  bool grey = false;  // a grey of its own (16 colours or more)
  bool dim = false;   // half-bright text, also with the colours in use
};
Shows shows;

Shows FindWhatItShows(bool colour) {
  Shows s;
  s.colour = colour;
  s.grey = colour && COLORS >= 16;
  // ncv lists the attributes that cannot be combined with colour; the
  // Linux console cannot dim coloured text, a VT100 cannot dim at all.
  constexpr int kNoColourDim = 16;
  const int ncv = tigetnum("ncv");
  s.dim = Capable("dim") && !(colour && ncv > 0 && (ncv & kNoColourDim));
  return s;
}

attr_t Attributes(Look look, short& pair) {
  const bool colour = shows.colour;
  if (!colour) {
    pair = 0;
    switch (look) {
      case Look::Title: return A_REVERSE | A_BOLD;
      case Look::Field: return A_UNDERLINE;  // a field shows where it ends
      case Look::FieldFocus: return A_UNDERLINE | A_BOLD;
      case Look::Selected: return A_REVERSE;
      case Look::SelectedFocus: return A_REVERSE | A_BOLD;
      case Look::ButtonFocus: return A_REVERSE;
      // Without dim, the controls draw marks of their own (DisabledMarks).
      case Look::Disabled: return shows.dim ? A_DIM : A_NORMAL;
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
    // Grey; on eight colours black made dim, or made bright (the console's
    // dark grey) where dim cannot be shown.
    case Look::Disabled:
      pair = kDisabledPair;
      return shows.grey ? A_NORMAL : shows.dim ? A_DIM : A_BOLD;
    case Look::ErrorTitle: pair = kErrorPair; return A_BOLD;
    case Look::WarningTitle: pair = kWarningPair; return A_BOLD;
  }
  pair = kDialogPair;
  return A_NORMAL;
}

void SetLook(Look look, long pmColour) {
  const bool colour = shows.colour;
  short pair;
  attr_t attrs = Attributes(look, pair);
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
  // A type without cursor addressing (dumb, a printing terminal) cannot show
  // the dialog at all: it is refused as a type not known.
  const bool known = setupterm(term, outFd, &error) == OK;
  const bool addressable = known && CanAddressCursor();
  if (known) del_curterm(cur_term);
  if (!addressable) {
    whyNot = std::string("the terminal type \"") + term + "\" is not known here (TERM)";
    return nullptr;
  }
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
  // The wait that tells a lone Escape from the start of a key's sequence;
  // ESCDELAY in the environment chooses another (a slow remote link).
  if (!getenv("ESCDELAY")) set_escdelay(25);
  curs_set(0);
  t->cursorVisible_ = false;
  t->colour_ = has_colors();
  if (t->colour_) start_color();
  shows = FindWhatItShows(t->colour_);
  t->marksDisabled_ = !shows.colour && !shows.dim;
  if (t->colour_) {
    init_pair(kScreenPair, COLOR_WHITE, COLOR_BLUE);
    init_pair(kDialogPair, COLOR_BLACK, COLOR_WHITE);
    init_pair(kFieldPair, COLOR_BLACK, COLOR_CYAN);
    init_pair(kFocusPair, COLOR_WHITE, COLOR_BLUE);
    init_pair(kSelectedFocusPair, COLOR_YELLOW, COLOR_BLUE);
    init_pair(kDisabledPair, shows.grey ? 8 : COLOR_BLACK, COLOR_WHITE);
    init_pair(kErrorPair, COLOR_WHITE, COLOR_RED);
    init_pair(kWarningPair, COLOR_BLACK, COLOR_YELLOW);
    for (short c = 0; c < 8; ++c) init_pair(short(kFirstTextPair + c), c, COLOR_WHITE);
  }
  // Mouse reports are read here, not by ncurses: its reading of them drops
  // the press of a click whose release came with it, and waits for input,
  // whatever the input mode, after an event it was not asked for. So
  // ncurses forgets the report's start, and the terminal is asked for
  // reports of presses and releases in the SGR form (ESC [ < b ; x ; y M)
  // wherever its description says it reports the mouse.
  const bool mouse = Capable("kmous");
  t->mouse_ = mouse;
  if (mouse) {
    define_key(tigetstr("kmous"), 0);
    WriteAll(outFd, kMouseOn);
    reportsMouse = 1;
    // Over ncurses's handler, when it set one (not where ^Z is ignored).
    if (sigaction(SIGTSTP, nullptr, &ncursesStop) == 0 && ncursesStop.sa_handler != SIG_DFL &&
        ncursesStop.sa_handler != SIG_IGN && !(ncursesStop.sa_flags & SA_SIGINFO)) {
      Install(SIGTSTP, OnStop);
    }
  }

  // What endwin would send, for a signal handler that cannot call it.
  AddReset("sgr0");
  AddReset("cnorm");
  AddReset("rmkx");
  if (mouse) AddResetText(kMouseOff);
  AddReset("rmcup");
  return t;
}

Terminal::~Terminal() { Restore(); }

bool Terminal::Restore() {
  if (restored_) return false;
  restored_ = true;
  const bool given = isOpen != 0;
  SCREEN* screen = static_cast<SCREEN*>(screen_);
  set_term(screen);
  reportsMouse = 0;
  endwin();
  if (mouse_) WriteAll(saved.outFd, kMouseOff);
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
  return given;
}

void Terminal::WriteOut(const std::string& text) const { WriteAll(saved.outFd, text.c_str()); }

std::string Terminal::ForTheLocale(std::wstring_view text) {
  std::string out;
  std::mbstate_t state{};
  char buf[MB_LEN_MAX];
  for (wchar_t c : text) {
    const size_t n = c < 0x20 ? size_t(-1) : wcrtomb(buf, c, &state);
    if (n == size_t(-1)) {
      state = std::mbstate_t{};
      out += '?';
    } else {
      out.append(buf, n);
    }
  }
  return out;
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

namespace {

using K = Key::Kind;

// The next character from ncurses, waiting up to ms for it (0: only what
// is there already).
bool NextChar(int ms, int& r, wint_t& ch) {
  wtimeout(stdscr, ms);
  r = wget_wch(stdscr, &ch);
  wtimeout(stdscr, 0);
  return r != ERR;
}

// A key that the terminal description names.
K CodeKey(wint_t code) {
  switch (code) {
    case KEY_UP: return K::Up;
    case KEY_DOWN: return K::Down;
    case KEY_LEFT: return K::Left;
    case KEY_RIGHT: return K::Right;
    case KEY_HOME:
    case KEY_A1: return K::Home;
    case KEY_END:
    case KEY_C1: return K::End;
    case KEY_PPAGE:
    case KEY_A3: return K::PageUp;
    case KEY_NPAGE:
    case KEY_C3: return K::PageDown;
    case KEY_BTAB: return K::BackTab;
    case KEY_ENTER: return K::Enter;
    case KEY_BACKSPACE: return K::Backspace;
    case KEY_DC: return K::Delete;
    default: break;
  }
  // The same keys with Shift, Alt or Control, which ncurses names from the
  // terminal description's extended keys (kLFT5: Control+Left).
  const char* name = keyname(int(code));
  if (!name) return K::None;
  const std::string_view n(name);
  struct Named {
    std::string_view prefix;
    K kind;
  };
  static constexpr Named kModified[] = {
      {"kUP", K::Up},     {"kDN", K::Down},  {"kLFT", K::Left},   {"kRIT", K::Right},
      {"kHOM", K::Home},  {"kEND", K::End},  {"kPRV", K::PageUp}, {"kNXT", K::PageDown},
      {"kDC", K::Delete},
  };
  for (const Named& m : kModified) {
    if (n.size() == m.prefix.size() + 1 && n.substr(0, m.prefix.size()) == m.prefix &&
        n.back() >= '2' && n.back() <= '8')
      return m.kind;
  }
  return K::None;  // a function key, Insert, ...: nothing here
}

// The finals that both forms below share: the arrows, Home and End.
K ArrowOrEdgeKey(wint_t final) {
  switch (final) {
    case L'A': return K::Up;
    case L'B': return K::Down;
    case L'C': return K::Right;
    case L'D': return K::Left;
    case L'H': return K::Home;
    case L'F': return K::End;
    default: return K::None;
  }
}

// The key of a control sequence (ESC [ params final) that the terminal
// description does not name: the forms xterm, the Linux console, VT220s,
// PuTTY and tmux send whatever TERM says. None for the rest (function
// keys, focus and mouse reports).
K CsiKey(const std::string& params, wint_t final) {
  if (final == L'Z') return K::BackTab;
  if (final != L'~') return ArrowOrEdgeKey(final);
  // ESC [ n ~ or ESC [ n ; modifiers ~
  int n = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > 99) return K::None;
  }
  switch (n) {
    case 1:
    case 7: return K::Home;
    case 4:
    case 8: return K::End;
    case 3: return K::Delete;
    case 5: return K::PageUp;
    case 6: return K::PageDown;
    default: return K::None;
  }
}

// ESC O final (the keypad's application mode, VT100 style). None for F1 to
// F4 (P to S) and the keypad's digits.
K Ss3Key(wint_t final) { return final == L'M' ? K::Enter : ArrowOrEdgeKey(final); }

// The longest sequence taken as one key; a longer one is thrown away, up
// to its end when that comes within kLongestRead characters.
constexpr size_t kLongestSequence = 32;
constexpr int kLongestRead = 256;

// The key of a mouse report: b is the button and modifier bits, x and y
// the cell from 0. A press of the first button is a click, the wheel
// scrolls; releases, other buttons and motion mean nothing here.
Key MouseKey(int b, int x, int y, bool press) {
  Key k;
  constexpr int kModifiers = 4 | 8 | 16;  // Shift, Meta, Control
  switch (press ? b & ~kModifiers : -1) {
    case 0: k.kind = K::Click; break;
    case 64: k.kind = K::WheelUp; break;
    case 65: k.kind = K::WheelDown; break;
    default: return k;
  }
  k.x = x;
  k.y = y;
  return k;
}

// ESC [ < b ; x ; y M (a press) or m (a release), cells from 1.
Key SgrMouseKey(const std::string& params, wint_t final) {
  int v[3] = {0, 0, 0};
  int n = 0;
  for (size_t i = 1; i < params.size(); ++i) {
    const char c = params[i];
    if (c == ';') {
      if (++n > 2) return Key{};
    } else if (c >= '0' && c <= '9' && v[n] < 100000) {
      v[n] = v[n] * 10 + (c - '0');
    } else {
      return Key{};
    }
  }
  if (n != 2 || v[1] < 1 || v[2] < 1) return Key{};
  return MouseKey(v[0], v[1] - 1, v[2] - 1, final == L'M');
}

// What follows an ESC that ncurses handed over as a character, because it
// matched no key of the terminal description. Only an ESC with nothing
// after it within the escape delay is the Escape key; ESC and more is one
// key (a known one acts, the rest, such as Alt with a letter, is thrown
// away), never Escape followed by characters typed into a field.
Key AfterEscape() {
  const int delay = std::max(get_escdelay(), 1);
  Key none;
  int r = 0;
  wint_t c = 0;
  if (!NextChar(delay, r, c)) return Key{K::Escape};
  if (r == KEY_CODE_YES) return none;  // Alt with a key ncurses knows (ESC ESC [ A)
  if (c == 0x1B) {
    AfterEscape();  // Alt with a key that ncurses did not know
    return none;
  }
  if (c == L'O') {
    if (!NextChar(delay, r, c) || r == KEY_CODE_YES) return none;
    // A modifier may stand between (ESC O 5 A): skipped.
    for (int i = 0; i < 4 && c >= L'0' && c <= L'9'; ++i)
      if (!NextChar(delay, r, c) || r == KEY_CODE_YES) return none;
    return Key{Ss3Key(c)};
  }
  if (c != L'[') return none;  // Alt with a character
  std::string params;
  for (int i = 0; i < kLongestRead; ++i) {
    if (!NextChar(delay, r, c) || r == KEY_CODE_YES) return none;
    if (i == 0 && c == L'[') {
      // The Linux console's F1 to F5: ESC [ [ A to E.
      NextChar(delay, r, c);
      return none;
    }
    if (i == 0 && c == L'M') {
      // A mouse report of the old form: ESC [ M, then the button and the
      // cell, each a byte from 32.
      int b[3] = {0, 0, 0};
      for (int& v : b) {
        if (!NextChar(delay, r, c) || r == KEY_CODE_YES) return none;
        v = int(c) - 32;
      }
      if (b[1] < 1 || b[2] < 1) return none;
      const bool release = (b[0] & 3) == 3 && b[0] < 64;
      return MouseKey(b[0], b[1] - 1, b[2] - 1, !release);
    }
    if (c >= 0x30 && c <= 0x3F) {  // parameters
      params += char(c);
    } else if (c >= 0x20 && c <= 0x2F) {  // intermediates
    } else if (c >= 0x40 && c <= 0x7E) {
      if (params.size() > kLongestSequence) return none;
      if (!params.empty() && params[0] == '<') {
        return (c == L'M' || c == L'm') ? SgrMouseKey(params, c) : none;
      }
      return Key{CsiKey(params, c)};
    } else {
      return none;  // not a control sequence: thrown away with it
    }
  }
  return none;
}

}  // namespace

Key Terminal::Read() {
  for (;;) {
    Key k;
    if (hungUp) return k;
    // One look at the terminal, which also sees it go away (end of file, an
    // error); ncurses is asked only when there is input, or may be some
    // left over from reading a key sequence. An idle loop costs one poll a
    // turn.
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
    if (r == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) resized = 1;
      k.kind = CodeKey(ch);
    } else {
      switch (ch) {
        case L'\t': k.kind = K::Tab; break;
        case L'\r':
        case L'\n': k.kind = K::Enter; break;
        case 0x1B: k = AfterEscape(); break;
        case 0x7F:
        case 0x08: k.kind = K::Backspace; break;
        case 0x0C: k.kind = K::Redraw; break;
        default:
          if (ch >= 0x20 && !(ch >= 0x80 && ch < 0xA0)) {
            k.kind = K::Char;
            k.ch = wchar_t(ch);
          }
      }
    }
    // A key that means nothing here (a release, F1, Alt with a letter) is
    // thrown away, and the next one looked at.
    if (k.kind != K::None) return k;
  }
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
  SetLook(look, CLR_DEFAULT);
  for (int y = std::max(r.y, 0); y < std::min(r.Bottom(), LINES); ++y) {
    const int x0 = std::max(r.x, 0), x1 = std::min(r.Right(), COLS);
    if (x1 > x0) mvhline(y, x0, ' ', x1 - x0);
  }
}

void Terminal::Put(int x, int y, std::wstring_view text, int maxCols, Look look, long pmColour) {
  if (y < 0 || y >= LINES) return;
  SetLook(look, pmColour);
  int col = x;
  const int end = std::min(x + maxCols, COLS);
  for (wchar_t c : text) {
    const int w = wcwidth(c) == 2 ? 2 : 1;
    if (col + w > end) break;
    if (col >= 0) {
      // A character that the locale cannot show (any beyond ASCII with
      // LANG=C) is a '?' in its cell, as Columns counts it.
      wchar_t one[2] = {c < 0x20 ? L' ' : c >= 0x80 && wcwidth(c) < 0 ? L'?' : c, 0};
      mvaddnwstr(y, col, one, 1);
    }
    col += w;
  }
}

void Terminal::Frame(const Rect& r, Look look) {
  if (r.w < 2 || r.h < 2) return;
  SetLook(look, CLR_DEFAULT);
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
  SetLook(look, CLR_DEFAULT);
  mvaddch(y, x, a == Arrow::Up ? ACS_UARROW : ACS_DARROW);
}

void Terminal::ShowCursorAt(int x, int y) {
  cursorShown_ = true;
  cursorX_ = x;
  cursorY_ = y;
}

void Terminal::HideCursor() { cursorShown_ = false; }

void Terminal::Beep() {
  if (!hungUp) beep();
}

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
