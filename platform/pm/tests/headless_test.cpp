// The headless back end: script lines taken as user input, the transcript,
// box answers, the end of the script and of the process.
#include <unistd.h>

#include <algorithm>

#include "platform/cp/system.h"
#include "platform/pm/headless/headless.h"
#include "platform/pm/tests/pm_fixture.h"
#include "platform/pm/window.h"

namespace pm::testing {
namespace {

// Adds the two steps most tests here share: a filled dialog whose message record starts empty, and
// one look for input. Tests built on them can compare Received() and the transcript exactly,
// because nothing from the setup gets into the record and one look takes at most one script line.
class HeadlessTest : public PmTest {
 protected:
  // Loads the test dialog and fills the list as the installer does.
  HWND LoadFilled() {
    HWND dlg = LoadTestDialog();
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand in a
    // function that returns a handle. A failed load is reported, but the lines below still run.
    EXPECT_NE(dlg, NULLHANDLE);
    // The order matters to the tests. D:\TOOLS\HELP goes into an empty list at 0, then C:\OS2\HELP
    // sorts before it and also lands at 0. The transcript therefore shows two inserts at 0, and
    // afterwards C: is entry 0 and D: is entry 1.
    for (const char* item : {"D:\\TOOLS\\HELP", "C:\\OS2\\HELP"})
      WinSendDlgItemMsg(dlg, kList, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(item));
    // Whatever loading and filling the dialog sent is dropped, so a test that expects an empty
    // record means that the input caused nothing.
    Received().clear();
    return dlg;
  }
  // One look for input, as the program's loop makes when its queue is empty.
  void PollOnce() {
    QMSG q;
    // A single call both looks and dispatches: the look lets the headless user act, and a message
    // that this queues comes back from the same call. That is why one poll is enough for "press 1"
    // to dismiss a dialog.
    if (WinPeekMsg(1, &q, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(1, &q);
  }
};

// Each "user" line must come before the lines for its effects. The comment and the blank line at
// the head of the script leave no trace in the transcript.
TEST_F(HeadlessTest, ScriptLinesAreTakenInOrderAndWrittenBeforeWhatTheyCause) {
  StartHeadless({"# choose the help directory", "", "select 1002 C:\\OS2\\HELP",
                 "type 300 C:\\VORBEX", "check 200 1", "press 1"});
  BehaveLikeTheInstaller();
  HWND dlg = LoadFilled();
  HWND list = WinWindowFromID(dlg, kList);
  HWND option = WinWindowFromID(dlg, kOption);
  // With OK disabled first, the final "press 1" can only work if the selection was handled before
  // it: the LN_SELECT notification makes the installer's behaviour write "enable 1 1". If lines
  // were taken ahead of their effects, the press would be ignored as disabled.
  WinEnableWindow(WinWindowFromID(dlg, kOk), FALSE);
  RunLoop(8);
  const std::vector<std::string> expected = {
      "show 1000",
      "list 1002 insert 0 D:\\TOOLS\\HELP",
      "list 1002 insert 0 C:\\OS2\\HELP",
      "enable 1 0",
      "user select 1002 C:\\OS2\\HELP",
      "list 1002 select 0",
      "enable 1 1",
      "text 1004 Ready",
      "user type 300 C:\\VORBEX",
      "text 300 C:\\VORBEX",
      "user check 200 1",
      "check 200 1",
      "user press 1",
      "dismiss 1000 1",  // WinDefDlgProc ends the dialog with a command it is left
  };
  EXPECT_EQ(Transcript(), expected);
  // The first parameter of WM_CONTROL holds the control id in its low 16 bits and the notification
  // code above them. Typing into the entry field adds no message to this record; its effect shows
  // in the transcript and in the text read back below.
  const std::vector<Msg> received = {
      {WM_CONTROL, kList | (LN_SELECT << 16), list},
      {WM_CONTROL, kOption | (BN_CLICKED << 16), option},
      {WM_COMMAND, kOk, CMDSRC_PUSHBUTTON | (TRUE << 16)},
  };
  EXPECT_EQ(Received(), received);
  char buf[32];
  WinQueryDlgItemText(dlg, kPath, sizeof buf, buf);
  EXPECT_STREQ(buf, "C:\\VORBEX");
}

TEST_F(HeadlessTest, LinesAPersonCouldNotActOnAreIgnoredAndChangeNothing) {
  struct Case {
    const char* line;
    const char* written;
  };
  // The word after "ignored" tells the cases apart. "unknown" is a line that cannot be read as a
  // command here: a missing or malformed argument, an answer with no box up, or 70000, which is
  // above 65535, the largest 16-bit id. "nosuchcontrol" is a well-formed line whose id is absent
  // or belongs to the wrong kind of control, such as typing into list 1002. List entries must
  // match in full, so another case, a trailing blank or a mere beginning gives "nosuchitem".
  const Case cases[] = {
      {"press 3", "ignored disabled press 3"},
      {"press 5", "ignored hidden press 5"},
      {"press 77", "ignored nosuchcontrol press 77"},
      {"press 1004", "ignored nosuchcontrol press 1004"},
      {"select 1002 c:\\os2\\help", "ignored nosuchitem select 1002 c:\\os2\\help"},
      {"select 1002 C:\\OS2\\HELP ", "ignored nosuchitem select 1002 C:\\OS2\\HELP "},
      {"select 1002 C:\\OS2", "ignored nosuchitem select 1002 C:\\OS2"},
      {"select 300 C:\\OS2\\HELP", "ignored nosuchcontrol select 300 C:\\OS2\\HELP"},
      {"type 1001 text", "ignored disabled type 1001 text"},
      {"type 1002 text", "ignored nosuchcontrol type 1002 text"},
      {"check 1 1", "ignored nosuchcontrol check 1 1"},
      {"check 200 2", "ignored unknown check 200 2"},
      {"answer ok", "ignored unknown answer ok"},
      {"key enter", "ignored unknown key enter"},
      {"frobnicate 1", "ignored unknown frobnicate 1"},
      {"press", "ignored unknown press"},
      {"press 1x", "ignored unknown press 1x"},
      {"press 70000", "ignored unknown press 70000"},
      {"close now", "ignored unknown close now"},
      {"select 1002", "ignored unknown select 1002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StartHeadless({c.line});
    HWND dlg = LoadFilled();
    PollOnce();
    // Starting from the last setup line proves that exactly one line follows it: no "user" line
    // and no effect.
    EXPECT_EQ(TranscriptFrom("list 1002 insert 0 C:\\OS2\\HELP"),
              (std::vector<std::string>{"list 1002 insert 0 C:\\OS2\\HELP", c.written}));
    // The poll dispatched whatever the line caused: nothing.
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(WinIsWindowVisible(dlg));
    // Each case needs its own script, dialog and transcript, so the state is taken down before the
    // next StartHeadless.
    ResetForTesting();
  }
}

// Calls the input functions directly, with an empty script, to see the result codes themselves.
// The controls are not changed; only the dialog around them is disabled or hidden, and that must
// be enough to refuse them.
TEST_F(HeadlessTest, ControlsOfADisabledDialogRefuseInput) {
  StartHeadless({});
  HWND dlg = LoadFilled();
  WinEnableWindow(dlg, FALSE);
  EXPECT_EQ(UserPress(dlg, kOk), InputResult::Disabled);
  EXPECT_EQ(UserSelect(dlg, kList, "C:\\OS2\\HELP"), InputResult::Disabled);
  EXPECT_EQ(UserClose(dlg), InputResult::Disabled);
  WinEnableWindow(dlg, TRUE);
  WinShowWindow(dlg, FALSE);
  EXPECT_EQ(UserEscape(dlg), InputResult::Hidden);
  EXPECT_EQ(UserCheck(dlg, kOption, true), InputResult::Hidden);
  WinShowWindow(dlg, TRUE);
  // The list holds two entries, 0 and 1, so index 2 is the first one past the end.
  EXPECT_EQ(UserSelectIndex(WinWindowFromID(dlg, kList), 2), InputResult::NoSuchItem);
  EXPECT_EQ(UserSelectIndex(WinWindowFromID(dlg, kOk), 0), InputResult::NoSuchControl);
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(UserSelectIndex(WinWindowFromID(dlg, kList), 1), InputResult::Done);
  // Every refused call above left the record empty, so the single message here belongs to the one
  // selection that was accepted.
  EXPECT_EQ(Received().size(), 1u);
}

TEST_F(HeadlessTest, CloseAndEscapeReachTheCancelCommandWhateverTheCancelButton) {
  struct Case {
    const char* line;
    Msg request;
    ULONG source;
  };
  // Escape arrives as a WM_CHAR with its flags in the low word and a repeat count of 1 above them;
  // the second parameter holds the character 0x1B and, in its high word, the virtual key. The
  // source of the command that follows differs too: an accelerator for Escape, "other" for
  // closing.
  const Case cases[] = {
      {"close", {WM_CLOSE, 0, 0}, CMDSRC_OTHER},
      {"key esc", {WM_CHAR, KC_VIRTUALKEY | KC_CHAR | (1u << 16), 0x1B | (VK_ESC << 16)},
       CMDSRC_ACCELERATOR},
  };
  for (const Case& c : cases) {
    // A disabled Cancel button must make no difference, since the command comes from the dialog's
    // handling of the request and not from a press of the button. The command's source is
    // therefore never CMDSRC_PUSHBUTTON.
    for (bool cancelEnabled : {true, false}) {
      SCOPED_TRACE(std::string(c.line) + (cancelEnabled ? "" : ", Cancel disabled"));
      StartHeadless({c.line});
      HWND dlg = LoadFilled();
      WinEnableWindow(WinWindowFromID(dlg, kCancel), cancelEnabled);
      RunLoop(4);
      const std::vector<Msg> expected = {c.request, {WM_COMMAND, DID_CANCEL, c.source}};
      EXPECT_EQ(Received(), expected);
      std::vector<std::string> t = TranscriptFrom(std::string("user ") + c.line);
      EXPECT_EQ(t, (std::vector<std::string>{std::string("user ") + c.line, "dismiss 1000 2"}));
      ResetForTesting();
    }
  }
}

// The script holds no "close". Once its only line is used up, the next look for input makes the
// headless user close the window, and the transcript records that like a scripted line.
TEST_F(HeadlessTest, AtTheEndOfTheScriptTheUserClosesTheWindow) {
  StartHeadless({"type 300 x"});
  LoadFilled();
  RunLoop(5);
  EXPECT_EQ(TranscriptFrom("user type 300 x"),
            (std::vector<std::string>{"user type 300 x", "text 300 x", "user close",
                                      "dismiss 1000 2"}));
  EXPECT_EQ(Received(), (std::vector<Msg>{{WM_CLOSE, 0, 0}, {WM_COMMAND, DID_CANCEL, CMDSRC_OTHER}}));
}

TEST_F(HeadlessTest, LinesWaitWhileNoDialogIsUp) {
  StartHeadless({"press 1", "answer ok"});
  HWND first = LoadFilled();
  // The dialog goes away before the first look, so three polls find none up. "press 1" must then
  // be neither taken nor ignored: the dismissal stays the last line of the transcript until a
  // second dialog is loaded.
  WinDismissDlg(first, 2);
  for (int i = 0; i < 3; ++i) PollOnce();
  EXPECT_EQ(Transcript().back(), "dismiss 1000 2");
  HWND second = LoadFilled();
  PollOnce();
  EXPECT_EQ(TranscriptFrom("user press 1"),
            (std::vector<std::string>{"user press 1", "dismiss 1000 1"}));
  EXPECT_FALSE(WinIsWindowVisible(second));
}

// Traced through: the first line sets the box to 1, the second finds it at 1 already, the press
// turns it back to 0, and the last finds it at 0. All four are written as user lines, but only the
// first and the third produce a "check" line and a BN_CLICKED, hence two messages.
TEST_F(HeadlessTest, CheckBoxesChangeOnlyWhenTheUserChangesThem) {
  StartHeadless({"check 200 1", "check 200 1", "press 200", "check 200 0"});
  HWND dlg = LoadFilled();
  HWND option = WinWindowFromID(dlg, kOption);
  for (int i = 0; i < 4; ++i) PollOnce();
  const std::vector<std::string> expected = {"user check 200 1", "check 200 1", "user check 200 1",
                                             "user press 200",   "check 200 0", "user check 200 0"};
  EXPECT_EQ(TranscriptFrom("user check 200 1"), expected);
  const Msg clicked{WM_CONTROL, kOption | (BN_CLICKED << 16), option};
  EXPECT_EQ(Received(), (std::vector<Msg>{clicked, clicked}));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(option, BM_QUERYCHECK, MPVOID, MPVOID)), 0);
}

TEST_F(HeadlessTest, BoxesAreAnsweredFromTheScript) {
  struct Case {
    std::vector<std::string> script;
    ULONG style;
    const char* caption;
    ULONG result;
    std::vector<std::string> written;  // after the box and boxtext lines
  };
  // Builds the transcript line for a box that finds no usable answer. The found part is passed in
  // ready made, because a script line appears in quotes and the end of the script does not.
  auto error = [&](const char* caption, const char* found) {
    std::string s = "error expected \"answer ok\" or \"answer cancel\" for the box \"";
    s += caption;
    s += "\", found ";
    s += found;
    return s;
  };
  // Without a usable answer a box gets what closing it would give: Cancel where there is such a
  // button, OK on a box that has only OK. A scripted answer is also fitted to the buttons: "answer
  // cancel" on an OK box returns MBID_OK and is written as "answer ok", while "answer ok" on a
  // Yes/No box returns MBID_YES.
  const Case cases[] = {
      {{"answer ok"}, MB_OKCANCEL | MB_WARNING, "Uninstall Vorbex?", MBID_OK,
       {"user answer ok", "answer ok"}},
      {{"# the box", "", "answer cancel"}, MB_OKCANCEL | MB_WARNING, "Uninstall Vorbex?",
       MBID_CANCEL, {"user answer cancel", "answer cancel"}},
      {{}, MB_OKCANCEL | MB_WARNING, "Uninstall Vorbex?", MBID_CANCEL,
       {error("Uninstall Vorbex?", "the end of the script"), "answer cancel"}},
      {{}, MB_OK | MB_ERROR, "@Find CONFIG.SYS", MBID_OK,
       {error("@Find CONFIG.SYS", "the end of the script"), "answer ok"}},
      {{"press 1"}, MB_OK | MB_ERROR, "@Find CONFIG.SYS", MBID_OK,
       {error("@Find CONFIG.SYS", "\"press 1\""), "answer ok"}},
      {{"answer yes"}, MB_OKCANCEL | MB_WARNING, "c", MBID_CANCEL,
       {error("c", "\"answer yes\""), "answer cancel"}},
      {{"answer cancel"}, MB_OK | MB_ERROR, "c", MBID_OK, {"user answer cancel", "answer ok"}},
      {{"answer ok"}, MB_YESNO | MB_ICONQUESTION, "c", MBID_YES, {"user answer ok", "answer ok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption + std::string(" / ") + (c.script.empty() ? "" : c.script.back()));
    StartHeadless(c.script);
    HWND dlg = LoadFilled();
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, dlg, "No such file.\n rc = 2", c.caption, 0, c.style),
              c.result);
    // Two style combinations have names in the transcript; another one is written as its number in
    // hex. MB_YESNO is 4 and MB_ICONQUESTION is 0x10, which gives 0x14.
    std::string kind = c.style == (MB_OK | MB_ERROR)        ? "error"
                       : c.style == (MB_OKCANCEL | MB_WARNING) ? "warning"
                                                              : "0x14";
    std::vector<std::string> expected = {"box " + kind + " " + c.caption,
                                         "boxtext No such file.^J rc = 2"};
    expected.insert(expected.end(), c.written.begin(), c.written.end());
    EXPECT_EQ(TranscriptFrom("box " + kind + " " + c.caption), expected);
    ResetForTesting();
  }
}

// The box reports "press 1" as an error and is cancelled, yet does not use the line up. The
// following poll presses OK with it, so a missing answer does not swallow the next step of the
// script.
TEST_F(HeadlessTest, ALineThatIsNotAnAnswerStaysForTheNextLookForInput) {
  StartHeadless({"press 1"});
  HWND dlg = LoadFilled();
  WinMessageBox(HWND_DESKTOP, dlg, "text", "caption", 0, MB_OKCANCEL | MB_WARNING);
  PollOnce();
  std::vector<std::string> t = Transcript();
  // Guards the index below: with fewer than two lines, size() - 2 would wrap round to a huge
  // number.
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[t.size() - 2], "user press 1");
  EXPECT_EQ(t.back(), "dismiss 1000 1");
}

TEST_F(HeadlessTest, CaretNotationBothWays) {
  struct Case {
    std::string plain;
    std::string encoded;
  };
  // A control character becomes '^' and the character 0x40 above it, so 0x0D turns into ^M, and
  // '^' itself is doubled. Bytes from 0x7F up are left alone. The case with a NUL gives its
  // length, since the string would otherwise end at that byte.
  const Case cases[] = {
      {"C:\\OS2\\HELP", "C:\\OS2\\HELP"},
      {"line\r\nnext", "line^M^Jnext"},
      {"a\tb", "a^Ib"},
      {std::string("\0\x01\x1f", 3), "^@^A^_"},
      {"^", "^^"},
      {"x^y^^", "x^^y^^^^"},
      {"\x7f\xe9", "\x7f\xe9"},
      {"  trailing  ", "  trailing  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeCaret(c.plain), c.encoded) << c.encoded;
    EXPECT_EQ(DecodeCaret(c.encoded), c.plain) << c.encoded;
  }
  // Every byte reads back as it was written.
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  // Text that already looks encoded must survive as well: "^^@^" is written as "^^^^@^^" and reads
  // back as the same four characters.
  all += "^^@^";
  EXPECT_EQ(DecodeCaret(EncodeCaret(all)), all);
  // A transcript entry is one line, so no encoded text may contain a line feed.
  EXPECT_EQ(EncodeCaret(all).find('\n'), std::string::npos);
  // A '^' that starts no caret pair stays as it is.
  EXPECT_EQ(DecodeCaret("^a^"), "^a^");
}

TEST_F(HeadlessTest, ScriptTextsAreReadAndTranscriptTextsWrittenInCaretNotation) {
  // The second line holds a real tab, yet its transcript line shows ^I. The text is decoded and
  // encoded again on the way out, not copied from the script.
  StartHeadless({"type 300 a^Ib^^c^M^J", "type 300 raw\ttab"});
  HWND dlg = LoadFilled();
  PollOnce();
  char buf[32];
  WinQueryDlgItemText(dlg, kPath, sizeof buf, buf);
  EXPECT_STREQ(buf, "a\tb^c\r\n");
  PollOnce();
  WinSetDlgItemText(dlg, kReadme, "Welcome\r\n=======\r\n");
  const std::vector<std::string> expected = {
      "user type 300 a^Ib^^c^M^J", "text 300 a^Ib^^c^M^J", "user type 300 raw^Itab",
      "text 300 raw^Itab", "text 1001 Welcome^M^J=======^M^J"};
  EXPECT_EQ(TranscriptFrom("user type 300 a^Ib^^c^M^J"), expected);
}

// The script and the transcript are UTF-8; the program's texts are code
// page 850 (ü is 81, É is 90, ß is E1).
TEST_F(HeadlessTest, ScriptAndTranscriptAreUtf8AndTextsCodePage) {
  // Four looks are made for five lines, and a line refused for its code page uses up its look too.
  // The last line is therefore never reached, and the entry field still holds the first text.
  StartHeadless({"type 300 C:\\prüfung\\Grüße", "select 1002 C:\\ÉTÉ", "type 300 C:\\€uro",
                 "select 1002 C:\\Ωmega", "type 300 C:\\Zürich"});
  HWND dlg = LoadFilled();
  WinSendDlgItemMsg(dlg, kList, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("C:\\\x90T\x90"));
  PollOnce();
  char buf[64];
  WinQueryDlgItemText(dlg, kPath, sizeof buf, buf);
  // The literals are split because a hex escape takes in every hex digit that follows: "\x81f"
  // would be read as one oversized escape and not as ü and f.
  EXPECT_STREQ(buf, "C:\\pr\x81" "fung\\Gr\x81\xe1" "e");
  PollOnce();
  // Texts the code page cannot hold are not given to the program.
  PollOnce();
  PollOnce();
  WinQueryDlgItemText(dlg, kPath, sizeof buf, buf);
  EXPECT_STREQ(buf, "C:\\pr\x81" "fung\\Gr\x81\xe1" "e");
  WinSetDlgItemText(dlg, kReadme, "Caf\x82 cr\x8a" "me, gr\x81\xe1" "e");
  const std::vector<std::string> expected = {
      "list 1002 insert 2 C:\\ÉTÉ",
      "user type 300 C:\\prüfung\\Grüße",
      "text 300 C:\\prüfung\\Grüße",
      "user select 1002 C:\\ÉTÉ",
      "list 1002 select 2",
      "ignored codepage type 300 C:\\€uro",
      "ignored codepage select 1002 C:\\Ωmega",
      "text 1001 Café crème, grüße",
  };
  EXPECT_EQ(TranscriptFrom("list 1002 insert 2 C:\\ÉTÉ"), expected);
}

TEST_F(HeadlessTest, AScriptThatIsNotUtf8IsRefused) {
  WriteFile("script", "# Latin-1, as an old editor saves it\ntype 300 C:\\pr\xfc" "fung\n");
  std::string error;
  EXPECT_FALSE(MakeHeadlessBackend(Path("script"), "", 1024, 768, error));
  EXPECT_NE(error.find("is not UTF-8 text: line 2"), std::string::npos) << error;
  EXPECT_NE(error.find("PM_SCRIPT"), std::string::npos) << error;
}

TEST_F(HeadlessTest, AScriptReadsTheSameWhateverItsLineEnds) {
  // All three must give the same transcript. The last one ends in a CR with no LF after it, which
  // must not become part of "press 2".
  const char* const scripts[] = {
      "select 1002 C:\\OS2\\HELP\r\npress 2\r\n",        // CR LF
      "select 1002 C:\\OS2\\HELP\npress 2",                 // no line end at the end
      "select 1002 C:\\OS2\\HELP\r\n\r\n# a note\npress 2\r",  // blank line, comment
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    // The window system holds only a plain pointer to the back end, which the fixture owns. It is
    // taken out of use before the object is destroyed.
    SetBackendForTesting(nullptr);
    backend_.reset();  // its transcript closed before the next one is made
    WriteFile("script", script);
    std::string error;
    backend_ = MakeHeadlessBackend(Path("script"), Path("transcript"), 1024, 768, error);
    ASSERT_TRUE(backend_) << error;
    SetBackendForTesting(backend_.get());
    LoadFilled();
    RunLoop(3);
    EXPECT_EQ(TranscriptFrom("user select 1002 C:\\OS2\\HELP"),
              (std::vector<std::string>{"user select 1002 C:\\OS2\\HELP", "list 1002 select 0",
                                        "user press 2", "dismiss 1000 2"}));
  }
}

TEST_F(HeadlessTest, FilesThatCannotBeOpenedAreReported) {
  std::string error;
  EXPECT_FALSE(MakeHeadlessBackend(Path("missing.script"), "", 1024, 768, error));
  EXPECT_NE(error.find("missing.script"), std::string::npos) << error;
  EXPECT_NE(error.find("PM_SCRIPT"), std::string::npos) << error;
  // Cleared so that the next check sees only the text of its own call.
  error.clear();
  EXPECT_FALSE(MakeHeadlessBackend("", Path("no/such/dir/transcript"), 1024, 768, error));
  EXPECT_NE(error.find("PM_TRANSCRIPT"), std::string::npos) << error;
  error.clear();
  // Neither file: a back end that sees no input and writes nothing.
  EXPECT_TRUE(MakeHeadlessBackend("", "", 1024, 768, error)) << error;
}

// Death tests: each runs in a child process that picks its back end from the
// environment as a program does.
class ProcessTest : public HeadlessTest {
 protected:
  // Runs inside the child of a death test, so the changes never reach the other tests. All five
  // variables are removed first, or the caller's own PM_UI or DISPLAY would decide the outcome;
  // taking away the test back end then leaves the choice to the environment.
  void UseEnvironment(const std::vector<std::pair<const char*, const char*>>& vars) {
    for (const char* name : {"PM_UI", "PM_SCRIPT", "PM_TRANSCRIPT", "PM_SCREEN", "DISPLAY"})
      unsetenv(name);
    for (auto [name, value] : vars) setenv(name, value, 1);
    SetBackendForTesting(nullptr);
  }
};

using ProcessDeathTest = ProcessTest;

TEST_F(ProcessDeathTest, WithoutAUsableBackEndTheProgramSaysHowToChoose) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    const char* says;
  };
  // The last case sets no PM_UI: a display alone is enough to choose FLTK, so it ends with the
  // same message as asking for it by name.
  const Case cases[] = {
      {{}, "PM_UI is not set and there is no display"},
      {{{"PM_UI", "curses"}}, "PM_UI=curses is not a back end"},
      {{{"PM_UI", "fltk"}}, "built without the FLTK back end"},
      {{{"DISPLAY", ":99"}}, "built without the FLTK back end"},
  };
  for (const Case& c : cases) {
    // The pattern allows any text, line breaks included, between the reason and the two choices,
    // but they must come in this order.
    EXPECT_EXIT(
        {
          UseEnvironment(c.env);
          CurrentBackend();
        },
        ::testing::ExitedWithCode(1), std::string(c.says) + "(.|\n)*PM_UI=headless(.|\n)*PM_UI=fltk")
        << c.says;
  }
  std::string script = Path("missing.script");
  EXPECT_EXIT(
      {
        UseEnvironment({{"PM_UI", "headless"}, {"PM_SCRIPT", script.c_str()}});
        CurrentBackend();
      },
      ::testing::ExitedWithCode(1), "cannot open the script");
}

TEST_F(ProcessDeathTest, TheTranscriptEndsWithTheExitCodeAndRecordsPauses) {
  // The path is fixed before the child starts, because the parent reads the transcript after the
  // child has exited.
  std::string transcript = Path("transcript");
  std::string root = Path("root");
  EXPECT_EXIT(
      {
        UseEnvironment({{"PM_UI", "headless"}, {"PM_TRANSCRIPT", transcript.c_str()}});
        setenv("OS2_ROOT", root.c_str(), 1);
        setenv("OS2_SLEEP_SCALE", "0", 1);
        os2::ResetSystemForTesting();
        WinInitialize(0);
        for (ULONG ms : {500u, 1u, 99u, 100u}) DosSleep(ms);
        exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  // Pauses of 1 and 99 ms are left out and 100 is written, so 100 ms is the shortest recorded. The
  // lengths are those asked for, although the sleep scale is 0.
  EXPECT_EQ(Transcript(), (std::vector<std::string>{"sleep 500", "sleep 100", "exit 3"}));
}

TEST_F(ProcessDeathTest, AProgramThatOutlivesItsScriptIsStopped) {
  std::string transcript = Path("transcript");
  EXPECT_EXIT(
      {
        UseEnvironment({{"PM_UI", "headless"}, {"PM_TRANSCRIPT", transcript.c_str()}});
        // A dialog that takes every command and never ends.
        PFNWP stubborn = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
          // The default procedure ends a dialog when it gets a command, so answering here keeps
          // the dialog up. WM_CLOSE still goes to the default and comes back as a Cancel command,
          // which is swallowed in turn.
          if (msg == WM_COMMAND) return 0;
          return WinDefDlgProc(hwnd, msg, mp1, mp2);
        };
        WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, stubborn, 0, kDialogId, nullptr);
        QMSG q;
        for (;;) {
          while (WinPeekMsg(1, &q, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(1, &q);
        }
      },
      ::testing::ExitedWithCode(1), "");
  std::vector<std::string> t = Transcript();
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t.front(), "show 1000");
  // There is no script, so each look for input becomes a close. After 100 of them the back end
  // writes its error and ends the process; the loop above has no exit of its own.
  EXPECT_EQ(std::count(t.begin(), t.end(), "user close"), 100);
  // rfind with position 0 can match only at the start, which makes it a test for a prefix. The
  // rest of the message is left open.
  EXPECT_EQ(t[t.size() - 2].rfind("error the program still runs after 100 looks for input", 0), 0u)
      << t[t.size() - 2];
  EXPECT_EQ(t.back(), "exit 1");
}

TEST_F(ProcessDeathTest, AProgramThatNeverPutsUpADialogIsStopped) {
  std::string transcript = Path("transcript");
  std::string script = Path("script");
  // The script has a line to give, but without a dialog it must wait. Exactly two lines in the
  // transcript show that "press 1" was never taken before the program was stopped.
  WriteFile("script", "press 1\n");
  EXPECT_EXIT(
      {
        UseEnvironment({{"PM_UI", "headless"}, {"PM_SCRIPT", script.c_str()},
                        {"PM_TRANSCRIPT", transcript.c_str()}});
        QMSG q;
        for (;;) WinPeekMsg(1, &q, NULLHANDLE, 0, 0, PM_REMOVE);
      },
      ::testing::ExitedWithCode(1), "");
  std::vector<std::string> t = Transcript();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].rfind("error ", 0), 0u);
  EXPECT_NE(t[0].find("no dialog up"), std::string::npos) << t[0];
  EXPECT_EQ(t[1], "exit 1");
}

}  // namespace
}  // namespace pm::testing
