// The terminal back end driven through a pseudo-terminal, with the keys a
// person presses: the dialog procedure receives the same messages, in the
// same order, as with the headless back end's script lines; boxes are
// answered by keys; the terminal is put back on every way out.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "common/diagnostics.h"
#include "platform/pm/tests/pm_fixture.h"
#include "platform/pm/tty/layout.h"
#include "platform/pm/tty/tty_backend.h"
#include "platform/pm/window.h"

namespace pm::testing {
namespace {

// xterm's keys in the keypad mode the back end switches on.
constexpr const char* kDown = "\033OB";
constexpr const char* kUp = "\033OA";
constexpr const char* kHome = "\033OH";
constexpr const char* kEnd = "\033OF";
constexpr const char* kLeft = "\033OD";
constexpr const char* kBackTab = "\033[Z";
constexpr const char* kDelete = "\033[3~";
constexpr const char* kBackspace = "\177";
constexpr const char* kTerm = "xterm-256color";

// A pseudo-terminal whose screen side is read all the time, so that the
// program never waits on a full buffer.
class Pty {
 public:
  Pty(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    tcgetattr(slave_, &modes_);
    reader_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buf, size_t(n));
      }
    });
  }
  ~Pty() {
    CloseScreen();
    if (slave_ >= 0) close(slave_);
  }
  // The terminal goes away (a closed terminal window, a dropped ssh link).
  void CloseScreen() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  bool ok() const { return master_ >= 0; }
  int slave() const { return slave_; }
  const termios& modes() const { return modes_; }
  // Types the bytes, then waits until the program's side can read them.
  void Type(const std::string& bytes) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    ASSERT_EQ(n, ssize_t(bytes.size()));
    pollfd p{slave_, POLLIN, 0};
    poll(&p, 1, 1000);
  }
  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }
  // Waits until the output holds text (ncurses writes it in pieces); up to
  // 10 s, for a loaded machine running the sanitizer build.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 2000; ++i) {
      if (Output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  int master_ = -1, slave_ = -1;
  termios modes_{};
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

class TtyTest : public PmTest {
 protected:
  void StartTty(int cols = 100, int rows = 30) {
    pty_ = std::make_unique<Pty>(cols, rows);
    ASSERT_TRUE(pty_->ok());
    std::string whyNot;
    backend_ = MakeTtyBackend(pty_->slave(), pty_->slave(), kTerm, whyNot);
    ASSERT_TRUE(backend_) << whyNot;
    SetBackendForTesting(backend_.get());
  }
  // Between the cases of a table: the windows and the back end gone.
  void EndTty() {
    ResetForTesting();
    SetBackendForTesting(nullptr);
    backend_.reset();
    Received().clear();
  }
  void TearDown() override {
    PmTest::TearDown();  // the back end first: it writes while putting the terminal back
    pty_.reset();
  }
  // Loads the test dialog and fills the list as the installer does.
  HWND LoadFilled(std::initializer_list<const char*> items = {"D:\\TOOLS\\HELP", "C:\\OS2\\HELP"}) {
    HWND dlg = LoadTestDialog();
    EXPECT_NE(dlg, NULLHANDLE);
    for (const char* item : items)
      WinSendDlgItemMsg(dlg, kList, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(item));
    Received().clear();
    return dlg;
  }
  // Keys typed, then the program's loop turning until it has taken them all.
  void Keys(const std::string& bytes, int rounds = 0) {
    pty_->Type(bytes);
    RunLoop(rounds > 0 ? rounds : int(bytes.size()) + 4);
  }
  std::string Text(HWND dlg, ULONG id) {
    char buf[64];
    WinQueryDlgItemText(dlg, id, sizeof buf, buf);
    return buf;
  }
  std::unique_ptr<Pty> pty_;
};

TEST_F(TtyTest, KeysGiveTheDialogTheMessagesThatScriptLinesGive) {
  // As the headless script: select 1002 C:\OS2\HELP, type 300 C:\VORBEX,
  // check 200 1, press 1.
  StartTty();
  BehaveLikeTheInstaller();
  HWND dlg = LoadFilled();
  HWND list = WinWindowFromID(dlg, kList);
  HWND option = WinWindowFromID(dlg, kOption);
  WinEnableWindow(WinWindowFromID(dlg, kOk), FALSE);
  Keys("\t");          // the focus starts on the entry field: on to the list
  Keys(kDown);         // nothing selected: the first entry, C:\OS2\HELP
  Keys(kBackTab);      // back to the entry field
  Keys("C:\\VORBEX");  // one keystroke per look for input
  // Tab order: entry, list, Install, Cancel, (Later: disabled, Secret:
  // hidden), read-me, check box.
  Keys("\t\t\t\t\t");
  Keys(" ");
  Keys(std::string(kBackTab) + kBackTab + kBackTab);
  Keys("\r");
  const std::vector<Msg> expected = {
      {WM_CONTROL, kList | (LN_SELECT << 16), list},
      {WM_CONTROL, kOption | (BN_CLICKED << 16), option},
      {WM_COMMAND, kOk, CMDSRC_PUSHBUTTON | (TRUE << 16)},
  };
  EXPECT_EQ(Received(), expected);
  EXPECT_EQ(Text(dlg, kPath), "C:\\VORBEX");
  EXPECT_EQ(LONGFROMMR(WinSendMsg(option, BM_QUERYCHECK, MPVOID, MPVOID)), 1);
  EXPECT_FALSE(WinIsWindowVisible(dlg));  // WinDefDlgProc ended it with command 1
}

TEST_F(TtyTest, EscapeAndAHungUpTerminalReachTheCancelCommandWhateverTheCancelButton) {
  struct Case {
    const char* what;
    Msg request;
    ULONG source;
  };
  const Case cases[] = {
      {"escape", {WM_CHAR, KC_VIRTUALKEY | KC_CHAR | (1u << 16), 0x1B | (VK_ESC << 16)},
       CMDSRC_ACCELERATOR},
      {"hangup", {WM_CLOSE, 0, 0}, CMDSRC_OTHER},
  };
  for (const Case& c : cases) {
    for (bool cancelEnabled : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (cancelEnabled ? "" : ", Cancel disabled"));
      StartTty();
      HWND dlg = LoadFilled();
      WinEnableWindow(WinWindowFromID(dlg, kCancel), cancelEnabled);
      if (std::string(c.what) == "escape") {
        Keys("\033");
      } else {
        raise(SIGHUP);
        RunLoop(4);
      }
      const std::vector<Msg> expected = {c.request, {WM_COMMAND, DID_CANCEL, c.source}};
      EXPECT_EQ(Received(), expected);
      EXPECT_FALSE(WinIsWindowVisible(dlg));
      EndTty();
    }
  }
}

TEST_F(TtyTest, ATerminalThatGoesAwayWithoutASignalEndsTheRunAsCancel) {
  StartTty();
  HWND dlg = LoadFilled();
  pty_->CloseScreen();
  RunLoop(4);
  EXPECT_EQ(Received(), (std::vector<Msg>{{WM_CLOSE, 0, 0}, {WM_COMMAND, DID_CANCEL, CMDSRC_OTHER}}));
  EXPECT_FALSE(WinIsWindowVisible(dlg));
  // A box can no longer be answered: it closes at once.
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, dlg, "Are You Sure ?", "c", 0, MB_OKCANCEL | MB_WARNING),
            MBID_CANCEL);
}

TEST_F(TtyTest, DisabledAndHiddenControlsAreSkippedBothWays) {
  StartTty();
  HWND dlg = LoadFilled();
  HWND option = WinWindowFromID(dlg, kOption);
  Keys(kBackTab);  // from the entry field round to the last tab stop
  Keys(" ");
  Keys("\t\t\t\t\t\t");  // round again: entry, list, Install, Cancel, read-me, check box
  Keys(" ");
  const Msg clicked{WM_CONTROL, kOption | (BN_CLICKED << 16), option};
  EXPECT_EQ(Received(), (std::vector<Msg>{clicked, clicked}));
  // A control disabled while it has the keyboard hands it on.
  WinEnableWindow(option, FALSE);
  Keys(" ");
  EXPECT_EQ(Received().size(), 2u);
}

TEST_F(TtyTest, TheListSelectsItsFirstEntryOnTheFirstKeyThenMoves) {
  struct Case {
    std::vector<const char*> keys;
    std::vector<const char*> items;
    LONG selected;
    size_t notifications;
  };
  const Case cases[] = {
      {{kDown}, {"C:\\OS2\\HELP"}, 0, 1},  // a list of one entry
      {{" "}, {"A", "B", "C"}, 0, 1},
      {{kHome}, {"A", "B", "C"}, 0, 1},
      {{kUp}, {"A", "B", "C"}, LIT_NONE, 0},
      {{kDown, kDown, kDown}, {"A", "B", "C"}, 2, 3},
      {{kDown, kDown, kDown, kDown}, {"A", "B", "C"}, 2, 3},  // no more at the end
      {{kEnd, kUp}, {"A", "B", "C"}, 1, 2},
      {{kDown, " "}, {"A", "B", "C"}, 0, 2},  // the same entry again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keys.size() << " keys, " << c.items.size() << " entries");
    StartTty();
    HWND dlg = LoadTestDialog();
    for (const char* item : c.items)
      WinSendDlgItemMsg(dlg, kList, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(item));
    Received().clear();
    Keys("\t");
    for (const char* k : c.keys) Keys(k);
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, kList, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)),
              c.selected);
    EXPECT_EQ(Received().size(), c.notifications);
    EndTty();
  }
}

TEST_F(TtyTest, TypingEditsTheEntryField) {
  struct Case {
    std::vector<std::string> keys;
    const char* text;
  };
  const Case cases[] = {
      {{"abc"}, "abc"},
      {{"abc", kLeft, kBackspace}, "ac"},
      {{"abc", kHome, kDelete}, "bc"},
      {{"abc", kHome, "x", kEnd, "y"}, "xabcy"},
      {{kBackspace, kDelete}, ""},
      {{"\xC3\xBC"}, "\x81"},  // a character beyond ASCII: UTF-8 typed, code page 850 kept
      {{"5", "\xE2\x82\xAC", "\xE2\x9C\x93", "\xC3\x9F"}, "5\xE1"},  // no euro, no check mark in 850
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StartTty();
    HWND dlg = LoadFilled();
    for (const std::string& k : c.keys) Keys(k);
    EXPECT_EQ(Text(dlg, kPath), c.text);
    // What the program writes into the field puts the cursor at its end.
    WinSetDlgItemText(dlg, kPath, "C:\\X");
    Keys("Y");
    EXPECT_EQ(Text(dlg, kPath), "C:\\XY");
    EXPECT_TRUE(Received().empty());
    EndTty();
  }
}

TEST_F(TtyTest, OnlyALoneEscapeCancelsAndOtherSequencesAreKeysOrNothing) {
  // Typed into the entry field "ab" with its cursor at the end, on each
  // terminal type: the field's text afterwards (typing "x" shows where the
  // cursor went). None of them cancels.
  struct Case {
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"\033a", "abx"},          {"\033X", "abx"},          {"\033[1~", "xab"},
      {"\033[4~", "abx"},        {"\033[7~", "xab"},        {"\033[8~", "abx"},
      {"\033OH", "xab"},         {"\033OF", "abx"},         {"\033[H", "xab"},
      {"\033[F", "abx"},         {"\033[1~\033[3~", "xb"},  {"\033[5~", "abx"},
      {"\033[[A", "abx"},        {"\033OP", "abx"},         {"\033[11~", "abx"},
      {"\033[2~", "abx"},        {"\033[1;5D", "axb"},      {"\033\033[A", "abx"},
      {"\033[I", "abx"},         {"\033[<0;1;1m", "abx"},   {"\033[<2;1;1M", "abx"},
      {"\033[" + std::string(40, '1') + "~", "abx"},  // too long to be a key
  };
  for (const char* term : {kTerm, "vt100", "linux"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(term) + ": " + c.bytes.substr(1));
      pty_ = std::make_unique<Pty>(100, 30);
      std::string whyNot;
      backend_ = MakeTtyBackend(pty_->slave(), pty_->slave(), term, whyNot);
      ASSERT_TRUE(backend_) << whyNot;
      SetBackendForTesting(backend_.get());
      HWND dlg = LoadFilled();
      Keys("ab");
      Keys(c.bytes);
      Keys("x");
      EXPECT_EQ(Text(dlg, kPath), c.text);
      EXPECT_TRUE(WinIsWindowVisible(dlg));
      EXPECT_TRUE(Received().empty());
      EndTty();
    }
  }
}

TEST_F(TtyTest, ATerminalTypeThatCannotPlaceTheCursorIsRefusedAsAnUnknownOne) {
  Pty pty(80, 24);
  ASSERT_TRUE(pty.ok());
  for (const char* term : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(term);
    std::string whyNot;
    EXPECT_FALSE(MakeTtyBackend(pty.slave(), pty.slave(), term, whyNot));
    EXPECT_EQ(whyNot, std::string("the terminal type \"") + term + "\" is not known here (TERM)");
  }
}

TEST_F(TtyTest, CodePageTextIsShownAsItsCharacters) {
  StartTty();
  HWND dlg = LoadFilled();
  WinSetDlgItemText(dlg, kPath, "Caf\x82 cr\x8Ame, gr\x81\xE1" "e");
  RunLoop(2);
  EXPECT_TRUE(pty_->WaitFor("Caf\xC3\xA9 cr\xC3\xA8me, gr\xC3\xBC\xC3\x9F" "e"));
}

TEST_F(TtyTest, BoxesAreAnsweredByKeys) {
  struct Case {
    std::string keys;  // typed before the box is up
    ULONG style;
    ULONG result;
  };
  const Case cases[] = {
      {"\r", MB_OKCANCEL | MB_WARNING, MBID_OK},
      {" ", MB_OKCANCEL | MB_WARNING, MBID_OK},
      {"\033", MB_OKCANCEL | MB_WARNING, MBID_CANCEL},
      {"\t\r", MB_OKCANCEL | MB_WARNING, MBID_CANCEL},
      {std::string(kLeft) + "\r", MB_OKCANCEL | MB_WARNING, MBID_CANCEL},  // round to the last
      {"c", MB_OKCANCEL | MB_WARNING, MBID_CANCEL},
      {"\r", MB_OK | MB_ERROR, MBID_OK},
      {"\033", MB_OK | MB_ERROR, MBID_OK},  // a box with only OK closes with OK
      {"n", MB_YESNO | MB_ICONQUESTION, MBID_NO},
      {"\r", MB_YESNO | MB_ICONQUESTION | 0x0100u, MBID_NO},  // MB_DEFBUTTON2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style 0x" << std::hex << c.style);
    StartTty();
    HWND dlg = LoadFilled();
    pty_->Type(c.keys);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, dlg, "No such file.\n rc = 2", "@Find CONFIG.SYS", 0, c.style),
              c.result);
    EXPECT_TRUE(WinIsWindowEnabled(dlg));
    EXPECT_TRUE(Received().empty());  // the keys were the box's alone
    EndTty();
  }
}

TEST_F(TtyTest, ABoxShowsItsKindCaptionAndTextAndAHangUpClosesIt) {
  StartTty();
  HWND dlg = LoadFilled();
  pty_->Type("\033");
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, dlg, "Are You Sure ?", "Uninstall Vorbex?", 0,
                          MB_OKCANCEL | MB_WARNING),
            MBID_CANCEL);
  EXPECT_TRUE(pty_->WaitFor("Warning: Uninstall Vorbex?"));
  EXPECT_TRUE(pty_->WaitFor("Are You Sure ?"));
  EXPECT_TRUE(pty_->WaitFor("< Cancel >"));
  pty_->Type("\r");
  WinMessageBox(HWND_DESKTOP, dlg, "The system cannot find the file specified. rc = 2",
                "@Find CONFIG.SYS", 0, MB_OK | MB_ERROR);
  EXPECT_TRUE(pty_->WaitFor("Error: @Find CONFIG.SYS"));
  EXPECT_TRUE(pty_->WaitFor("< OK >"));
  // No key comes: only the hang-up can end this box.
  raise(SIGHUP);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, dlg, "Are You Sure ?", "Uninstall Vorbex?", 0,
                          MB_OKCANCEL | MB_WARNING),
            MBID_CANCEL);
}

TEST_F(TtyTest, AClickPressesAButton) {
  StartTty(100, 30);
  HWND dlg = LoadFilled();
  const tty::DialogLayout l = tty::LayOut(*Find(dlg), 100, 30, 8, 16);
  const tty::Rect r = l.controls.at(WinWindowFromID(dlg, kCancel));
  // SGR mouse report: button 1 pressed and released, 1-based cell.
  const std::string at = std::to_string(r.x + r.w / 2 + 1) + ";" + std::to_string(r.y + 1);
  Keys("\033[<0;" + at + "M\033[<0;" + at + "m");
  EXPECT_EQ(Received(), (std::vector<Msg>{{WM_COMMAND, kCancel, CMDSRC_PUSHBUTTON | (TRUE << 16)}}));
}

TEST_F(TtyTest, TheTerminalIsPutBackWhenTheBackEndEnds) {
  StartTty();
  LoadFilled();
  RunLoop(2);
  EXPECT_TRUE(pty_->WaitFor("\033[?1049h"));  // the dialog's own screen
  termios during{};
  tcgetattr(pty_->slave(), &during);
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
  backend_->Exiting(0);
  termios after{};
  tcgetattr(pty_->slave(), &after);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), pty_->modes().c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_TRUE(pty_->WaitFor("\033[?1049l"));  // the shell's screen back
}

// Everything a child process writes to the screen side of a pseudo-terminal
// until it ends, and its wait status.
std::string ScreenUntilExit(int master, pid_t child, int& status) {
  std::string out;
  for (;;) {
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) out.append(buf, size_t(n));
      continue;
    }
    if (waitpid(child, &status, WNOHANG) == child) return out;
  }
}

// A process that ends by a signal (or crashes) with the back end up: the
// terminal's modes and screen are put back, and the signal still ends it.
TEST(TtySignals, TheTerminalIsPutBackAndTheSignalEndsTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer keeps a real crash to itself (it does not let a program
  // take over SIGSEGV), so that case is for the plain build.
  const int signals[] = {SIGINT, SIGTERM, SIGABRT, SIGUSR1, SIGPIPE, SIGALRM, SIGXFSZ, SIGPROF};
#else
  const int signals[] = {SIGINT,  SIGTERM, SIGSEGV, SIGABRT,   SIGUSR1, SIGUSR2, SIGALRM,
                         SIGPIPE, SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP};
#endif
  for (int sig : signals) {
    SCOPED_TRACE(strsignal(sig));
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    tcgetattr(slave, &before);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string whyNot;
      std::unique_ptr<Backend> b = MakeTtyBackend(slave, slave, kTerm, whyNot);
      if (!b) _exit(90);
      if (sig == SIGSEGV) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
      }
      raise(sig);
      _exit(91);  // not reached
    }
    int status = 0;
    const std::string out = ScreenUntilExit(master, child, status);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own handler reports a crash and exits.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == sig) || (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) < 90));
#else
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
#endif
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG));
    const size_t entered = out.rfind("\033[?1049h");
    EXPECT_NE(entered, std::string::npos);
    EXPECT_NE(out.find("\033[?1049l", entered == std::string::npos ? 0 : entered), std::string::npos);
    close(master);
    close(slave);
  }
}

// A message the system says while the dialog is up (standard error is the
// same terminal) is held, and written once the shell's screen is back,
// whether the back end ends or a signal ends the process.
TEST(TtyMessages, AMessageSaidWhileTheDialogIsUpAppearsAfterTheTerminalIsBack) {
  for (int sig : {0, SIGTERM}) {
    SCOPED_TRACE(sig ? strsignal(sig) : "the back end ends");
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(slave, STDERR_FILENO);
      std::string whyNot;
      std::unique_ptr<Backend> b = MakeTtyBackend(slave, slave, kTerm, whyNot);
      if (!b) _exit(90);
      diag::Say("held %s", "until the terminal is back");
      if (sig) raise(sig);
      b->Exiting(0);
      _exit(0);
    }
    int status = 0;
    const std::string out = ScreenUntilExit(master, child, status);
    const size_t left = out.rfind("\033[?1049l");
    const size_t said = out.find("vorbex: held until the terminal is back");
    ASSERT_NE(said, std::string::npos) << "the message was lost";
    ASSERT_NE(left, std::string::npos);
    EXPECT_GT(said, left) << "the message was written on the dialog's screen";
    close(master);
    close(slave);
  }
}

}  // namespace
}  // namespace pm::testing
