// Dialogs from templates, window state and handles, default dialog
// processing and modal boxes.
#include <cstring>

#include "platform/cp/resources.h"
#include "platform/pm/headless/headless.h"
#include "platform/pm/tests/pm_fixture.h"
#include "platform/pm/window.h"

namespace pm::testing {
namespace {

using DialogTest = PmTest;

// Centres the dialog during WM_INITDLG the way the installer does.
void CentreOnInit() {
  // Stays installed as the receiver for later messages too, so everything but WM_INITDLG is let
  // through untouched.
  OnReceive() = [](HWND hwnd, ULONG msg, MPARAM, MPARAM) {
    if (msg != WM_INITDLG) return;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // The division cuts toward zero: a dialog 900 wide on a screen of 1024 goes to (1024 - 900) /
    // 2 = 62. The two zeros after the position are a size that SWP_MOVE without SWP_SIZE leaves
    // unused.
    WinSetWindowPos(hwnd, HWND_TOP, (cx - (r.xRight - r.xLeft)) / 2, (cy - (r.yTop - r.yBottom)) / 2,
                    0, 0, SWP_MOVE | SWP_ACTIVATE);
  };
}

// The template's frame is 450 by 166 units. A unit is a quarter of the average character width and
// an eighth of the character height, so 900 by 332 pixels stand for a font of 8 by 16.
TEST_F(DialogTest, DialogUnitsBecomePixelsFromTheFont) {
  StartHeadless({});
  HWND dlg = LoadTestDialog();
  ASSERT_NE(dlg, NULLHANDLE);
  RECTL r;
  // Filled with a pattern first, so that the zeros expected in xLeft and yBottom must have been
  // written by the call and cannot be left over.
  std::memset(&r, 0x55, sizeof r);
  ASSERT_TRUE(WinQueryWindowRect(dlg, &r));
  EXPECT_EQ(r.xLeft, 0);
  EXPECT_EQ(r.yBottom, 0);
  EXPECT_EQ(r.xRight, 900);
  EXPECT_EQ(r.yTop, 332);
  const Window* frame = Find(dlg);
  ASSERT_NE(frame, nullptr);
  // The position is kept in the window itself; the rectangle above starts at 0, 0 and tells only
  // the size.
  EXPECT_EQ(frame->x, 16);
  EXPECT_EQ(frame->y, 24);
  EXPECT_EQ(frame->id, kDialogId);
  EXPECT_EQ(frame->cls, WindowClass::Frame);
  EXPECT_EQ(frame->text, "Installation");
  const Window* list = Find(WinWindowFromID(dlg, kList));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->x, 134);
  EXPECT_EQ(list->y, 76);
  EXPECT_EQ(list->cx, 400);
  EXPECT_EQ(list->cy, 80);
}

// Overrides nothing but the two font measures, so a difference in size can come from them alone:
// 450 * 6 / 4 = 675 wide and 166 * 12 / 8 = 249 high.
TEST_F(DialogTest, OtherFontsScaleTheUnits) {
  struct BigFont : Backend {
    int AvgCharWidth() const override { return 6; }
    int CharHeight() const override { return 12; }
  };
  backend_ = std::make_unique<BigFont>();
  SetBackendForTesting(backend_.get());
  HWND dlg = LoadTestDialog();
  ASSERT_NE(dlg, NULLHANDLE);
  const Window* w = Find(dlg);
  EXPECT_EQ(w->cx, 450 * 6 / 4);
  EXPECT_EQ(w->cy, 166 * 12 / 8);
}

// A screen smaller than the dialog gives negative positions: (800 - 900) / 2 = -50 and (300 - 332)
// / 2 = -16. One pixel to spare, as in 901 by 333, is halved to 0.
TEST_F(DialogTest, TheDialogIsCentredAlsoOnAScreenSmallerThanItself) {
  struct Case {
    int w, h;
    const char* move;
  };
  const Case cases[] = {{1024, 768, "move 1000 62 218"},
                        {800, 300, "move 1000 -50 -16"},
                        {901, 333, "move 1000 0 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    StartHeadless({}, c.w, c.h);
    CentreOnInit();
    HWND dlg = LoadTestDialog();
    ASSERT_NE(dlg, NULLHANDLE);
    // Moved during WM_INITDLG, shown once it has returned.
    EXPECT_EQ(Transcript(), (std::vector<std::string>{c.move, "show 1000"}));
    // Clears the windows and the back end of this case, so the next round's transcript begins with
    // its own move.
    ResetForTesting();
  }
}

TEST_F(DialogTest, TheScreenSizeComesFromPmScreen) {
  setenv("PM_SCREEN", "800x300", 1);
  std::string error;
  std::unique_ptr<Backend> b = MakeHeadlessBackendFromEnvironment(error);
  unsetenv("PM_SCREEN");
  ASSERT_TRUE(b) << error;
  SetBackendForTesting(b.get());
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 800);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 300);
  // The back end is a local of this test, so it is taken out of use before it is destroyed at the
  // end.
  SetBackendForTesting(nullptr);

  // PM_SCREEN is unset by now, which is no error: the size falls back to 1024 by 768.
  std::unique_ptr<Backend> fallback = MakeHeadlessBackendFromEnvironment(error);
  ASSERT_TRUE(fallback) << error;
  EXPECT_EQ(fallback->ScreenWidth(), 1024);
  EXPECT_EQ(fallback->ScreenHeight(), 768);

  // Missing numbers, a zero, a negative height, a capital X and a trailing blank are all refused;
  // nothing is rounded up or trimmed. The error is cleared in each round so that an earlier
  // message cannot satisfy the check.
  for (const char* bad : {"800", "800x", "x300", "0x300", "800x-3", "800X300", "800x300 "}) {
    setenv("PM_SCREEN", bad, 1);
    error.clear();
    EXPECT_FALSE(MakeHeadlessBackendFromEnvironment(error)) << bad;
    EXPECT_NE(error.find("PM_SCREEN"), std::string::npos) << bad;
  }
  unsetenv("PM_SCREEN");
}

TEST_F(DialogTest, InitDialogComesBeforeTheLoadReturnsWithItsParameters) {
  StartHeadless({});
  int params = 7;
  HWND dlg = LoadTestDialog(&params);
  ASSERT_NE(dlg, NULLHANDLE);
  // WM_INITDLG carries the control that is to get the focus in its first parameter, here the first
  // tab stop, and the caller's pointer in its second. The address is compared, not the 7 it points
  // to.
  HWND firstTabStop = WinWindowFromID(dlg, kPath);
  const std::vector<Msg> expected = {
      {WM_INITDLG, firstTabStop, ULONG(reinterpret_cast<uintptr_t>(&params))}};
  EXPECT_EQ(Received(), expected);
  EXPECT_TRUE(WinIsWindowVisible(dlg));
  EXPECT_EQ(Dialogs(), std::vector<HWND>{dlg});
}

TEST_F(DialogTest, ControlsStartWithTheirTemplateStateAndNothingIsWritten) {
  StartHeadless({});
  // Starts as true, so the check below also fails when WM_INITDLG does not arrive at all.
  bool visibleDuringInit = true;
  OnReceive() = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM) {
    if (msg == WM_INITDLG) visibleDuringInit = WinIsWindowVisible(hwnd);
  };
  HWND dlg = LoadTestDialog();
  EXPECT_FALSE(visibleDuringInit);
  char buf[64];
  // The count leaves out the terminating zero: the text has 21 characters.
  EXPECT_EQ(WinQueryDlgItemText(dlg, kStatus, sizeof buf, buf), 21u);
  EXPECT_STREQ(buf, "Waiting for Help Path");
  EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(dlg, kLater)));
  EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(dlg, kOk)));
  EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(dlg, kSecret)));
  EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(dlg, kOk)));
  EXPECT_EQ(WinQueryWindow(WinWindowFromID(dlg, kOk), QW_PARENT), dlg);
  EXPECT_EQ(WinQueryWindow(WinWindowFromID(dlg, kOk), QW_OWNER), dlg);
  EXPECT_EQ(WinQueryWindow(dlg, QW_PARENT), HWND_DESKTOP);
  const Window* heading = Find(WinWindowFromID(dlg, kHeading));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(ForegroundColorIndex(*heading), std::optional<LONG>(CLR_DARKRED));
  // No colour in the template gives an empty optional, which is not the same as a colour index of
  // 0.
  EXPECT_EQ(ForegroundColorIndex(*Find(WinWindowFromID(dlg, kOk))), std::nullopt);
  EXPECT_EQ(Find(dlg)->children.size(), 10u);
  // The template's texts and states are not reported one by one; showing the dialog is the single
  // line.
  EXPECT_EQ(Transcript(), std::vector<std::string>{"show 1000"});
}

TEST_F(DialogTest, ADialogWithoutWsVisibleIsNotShown) {
  // The frame style here lacks WS_VISIBLE. The dialog is still made and usable, and the later
  // WinShowWindow writes the line that loading left out.
  InstallTemplate(TestTemplate(FS_DLGBORDER));
  StartHeadless({});
  HWND dlg = LoadTestDialog();
  ASSERT_NE(dlg, NULLHANDLE);
  EXPECT_FALSE(WinIsWindowVisible(dlg));
  EXPECT_TRUE(Transcript().empty());
  WinShowWindow(dlg, TRUE);
  EXPECT_EQ(Transcript(), std::vector<std::string>{"show 1000"});
}

TEST_F(DialogTest, AMissingOrDamagedTemplateLoadsNothing) {
  StartHeadless({});
  // Three ways to fail: an id without a resource, a template cut short by 3 bytes, and a control
  // whose class is not known. In the last one the fault is in a child, so the whole dialog must be
  // given up with it.
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDialogProc, 0, 4242, nullptr),
            NULLHANDLE);
  std::vector<uint8_t> bytes = EncodeTemplate(TestTemplate());
  bytes.resize(bytes.size() - 3);
  os2::res::AddResourceForTesting(RT_DIALOG, 77, bytes);
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDialogProc, 0, 77, nullptr), NULLHANDLE);
  DialogTemplate unknownClass = TestTemplate();
  unknownClass.frame.children[0].classId = 0x0042;
  InstallTemplate(unknownClass, 78);
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDialogProc, 0, 78, nullptr), NULLHANDLE);
  // A failed load must not send WM_INITDLG nor leave a partly built dialog in the list.
  EXPECT_TRUE(Received().empty());
  EXPECT_TRUE(Dialogs().empty());
}

// Calls that set what is already set must leave no line, so programs may repeat them freely. Each
// kind of change below is made at least once for real and at least once without effect.
TEST_F(DialogTest, OnlyRealChangesAreWritten) {
  StartHeadless({});
  HWND dlg = LoadTestDialog();
  HWND ok = WinWindowFromID(dlg, kOk);
  HWND option = WinWindowFromID(dlg, kOption);
  WinSetWindowText(dlg, "Vorbex Install");
  WinSetWindowText(dlg, "Vorbex Install");
  WinSetDlgItemText(dlg, kStatus, "Waiting for Help Path");  // the template's own text
  WinSetDlgItemText(dlg, kStatus, "Ready");
  WinSetDlgItemText(dlg, kStatus, "Ready");
  WinEnableWindow(ok, TRUE);
  WinEnableWindow(ok, FALSE);
  WinEnableWindow(ok, FALSE);
  // BM_SETCHECK answers with the state before the call: 0 the first time, 1 the second.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(option, BM_SETCHECK, MPFROMSHORT(1), MPVOID)), 0);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(option, BM_SETCHECK, MPFROMSHORT(1), MPVOID)), 1);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(option, BM_QUERYCHECK, MPVOID, MPVOID)), 1);
  WinSetWindowPos(dlg, HWND_TOP, 16, 24, 0, 0, SWP_MOVE);  // where it already is
  WinSetWindowPos(dlg, HWND_TOP, -5, 3, 0, 0, SWP_MOVE);
  WinShowWindow(dlg, TRUE);
  const std::vector<std::string> expected = {
      "show 1000", "title 1000 Vorbex Install", "text 1004 Ready", "enable 1 0", "check 200 1",
      "move 1000 -5 3"};
  // The text equal to the template's, enabling an enabled button, the move to 16, 24 and showing a
  // shown dialog are all absent here.
  EXPECT_EQ(Transcript(), expected);
  EXPECT_FALSE(WinIsWindowEnabled(ok));
}

TEST_F(DialogTest, QueriedTextIsCutToTheBuffer) {
  StartHeadless({});
  HWND dlg = LoadTestDialog();
  WinSetDlgItemText(dlg, kPath, "C:\\VORBEX\\NELKA");
  char buf[16];
  std::memset(buf, 'Z', sizeof buf);
  // The length 8 includes the terminating zero, so 7 characters fit. They and the zero take buf[0]
  // to buf[7]; the 'Z' in buf[8] shows that nothing was written past the given length.
  EXPECT_EQ(WinQueryDlgItemText(dlg, kPath, 8, buf), 7u);
  EXPECT_STREQ(buf, "C:\\VORB");
  EXPECT_EQ(buf[8], 'Z');
  std::memset(buf, 'Z', sizeof buf);
  // An id without a control gives 0 and still ends the buffer with a zero, so a caller may print
  // it unchecked.
  EXPECT_EQ(WinQueryDlgItemText(dlg, 4711, sizeof buf, buf), 0u);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(WinQueryWindowText(dlg, sizeof buf, buf), 12);
  EXPECT_STREQ(buf, "Installation");
}

// A handle must stop working for good once its window is gone, also when a new window takes the
// same place. Otherwise a late call would change a window it was not meant for.
TEST_F(DialogTest, StaleHandlesAreRefused) {
  StartHeadless({});
  HWND dlg = LoadTestDialog();
  HWND ok = WinWindowFromID(dlg, kOk);
  ASSERT_TRUE(WinIsWindow(1, dlg));
  ASSERT_TRUE(WinIsWindow(1, ok));
  ASSERT_TRUE(WinDestroyWindow(dlg));
  EXPECT_EQ(Received().back(), (Msg{WM_DESTROY, 0, 0}));
  HWND again = LoadTestDialog();  // may reuse the slots
  ASSERT_NE(again, NULLHANDLE);
  EXPECT_NE(again, dlg);
  // Neither the dialog's handle nor that of its child may reach the second dialog, which has the
  // same ids. UserPress looks up its dialog as well and finds no control.
  for (HWND stale : {dlg, ok}) {
    EXPECT_FALSE(WinIsWindow(1, stale));
    EXPECT_EQ(Find(stale), nullptr);
    EXPECT_FALSE(WinSetWindowText(stale, "x"));
    EXPECT_FALSE(WinEnableWindow(stale, FALSE));
    EXPECT_FALSE(WinPostMsg(stale, WM_COMMAND, MPVOID, MPVOID));
    EXPECT_EQ(WinSendMsg(stale, BM_SETCHECK, MPFROMSHORT(1), MPVOID), nullptr);
    EXPECT_FALSE(WinDestroyWindow(stale));
    EXPECT_EQ(WinWindowFromID(stale, kOk), NULLHANDLE);
    EXPECT_EQ(UserPress(stale, kOk), InputResult::NoSuchControl);
  }
  for (HWND bogus : {HWND(0), HWND(3), HWND(0x12345), HWND(0xFFFFFFFF)}) {
    EXPECT_EQ(Find(bogus), nullptr) << bogus;
    EXPECT_FALSE(WinSetWindowText(bogus, "x")) << bogus;
  }
  // A dialog asked for under a stale parent or owner is not made.
  InstallTemplate(TestTemplate(), kDialogId);
  // Emptied so that the check below proves that neither refused load sent a WM_INITDLG.
  Received().clear();
  // The first call names the destroyed dialog as parent, the second the destroyed button as owner;
  // the other argument is valid in each.
  EXPECT_EQ(WinLoadDlg(dlg, HWND_DESKTOP, RecordingDialogProc, 0, kDialogId, nullptr), NULLHANDLE);
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, ok, RecordingDialogProc, 0, kDialogId, nullptr), NULLHANDLE);
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(Dialogs(), std::vector<HWND>{again});
  EXPECT_TRUE(WinIsWindow(1, HWND_DESKTOP));
  // Disabling the stale OK handle above must not have reached the OK button of the new dialog.
  EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(again, kOk)));
}

// Both dialogs come from one template and share their ids, so the queue must be cleared by handle.
// The message of the first was posted earlier and would be peeked first if it had stayed.
TEST_F(DialogTest, DestroyingDropsTheQueuedMessagesOfTheWindow) {
  StartHeadless({});
  HWND dlg = LoadTestDialog();
  HWND other = LoadTestDialog();
  WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(9), MPVOID);
  WinPostMsg(other, WM_COMMAND, MPFROMSHORT(8), MPVOID);
  WinDestroyWindow(dlg);
  Received().clear();
  QMSG q;
  ASSERT_TRUE(WinPeekMsg(1, &q, NULLHANDLE, 0, 0, PM_REMOVE));
  EXPECT_EQ(q.hwnd, other);
  EXPECT_EQ(SHORT1FROMMP(q.mp1), 8);
}

TEST_F(DialogTest, ACommandThatTheProcedureLeavesEndsTheDialogWithIt) {
  StartHeadless({});
  HWND dlg = LoadTestDialog();
  // Sent, not posted, so the dialog has ended by the time the call returns. The recording
  // procedure leaves the command to the default one, which dismisses with the command's id as
  // result: hence the 1 in the transcript.
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(kOk), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
  EXPECT_FALSE(WinIsWindowVisible(dlg));
  EXPECT_TRUE(WinIsWindow(1, dlg));  // dismissed, not destroyed
  EXPECT_TRUE(Dialogs().empty());
  WinDismissDlg(dlg, 5);  // already dismissed: nothing new to tell
  EXPECT_EQ(Transcript(), (std::vector<std::string>{"show 1000", "dismiss 1000 1"}));
}

TEST_F(DialogTest, MessagesWaitInTheQueueUntilPeeked) {
  // The script's press is not read while a posted message waits, because input is polled only when
  // the queue has no match.
  StartHeadless({"press 1"});
  HWND dlg = LoadTestDialog();
  Received().clear();
  WinPostMsg(dlg, WM_CONTROL, MPFROM2SHORT(7, 1), MPVOID);
  EXPECT_TRUE(Received().empty());
  QMSG q;
  // Without PM_REMOVE the message is shown and stays.
  ASSERT_TRUE(WinPeekMsg(1, &q, NULLHANDLE, WM_CONTROL, WM_CONTROL, PM_NOREMOVE));
  EXPECT_EQ(q.msg, ULONG(WM_CONTROL));
  // Gets the same message as the peek before it, now taken out.
  ASSERT_TRUE(WinPeekMsg(1, &q, NULLHANDLE, 0, 0, PM_REMOVE));
  WinDispatchMsg(1, &q);
  EXPECT_EQ(Received(), (std::vector<Msg>{{WM_CONTROL, 7 | (1 << 16), 0}}));
  // Empty queue: the script's press is turned into the button's command.
  ASSERT_TRUE(WinPeekMsg(1, &q, NULLHANDLE, 0, 0, PM_REMOVE));
  EXPECT_EQ(q.hwnd, dlg);
  EXPECT_EQ(q.msg, ULONG(WM_COMMAND));
  EXPECT_EQ(LONGFROMMP(q.mp1), ULONG(kOk));
  // The low half tells that a push button was the source, the high half that it was pressed with
  // the pointer.
  EXPECT_EQ(LONGFROMMP(q.mp2), ULONG(CMDSRC_PUSHBUTTON | (TRUE << 16)));
}

// A back end that records what the window system tells it while a box is up.
struct BoxWatcher : Backend {
  HWND owner = NULLHANDLE;
  // Starts as true, so a box that was not run at all fails the check.
  bool ownerEnabledDuringBox = true;
  int enableChanges = 0;
  std::string text, caption;
  ULONG style = 0;
  ULONG answer = MBID_OK;
  // What a person got when trying the dialog under the box.
  InputResult pressUnderBox = InputResult::Done, closeUnderBox = InputResult::Done;
  void EnableChanged(const Window&) override { ++enableChanges; }
  // Called while WinMessageBox is still waiting for its answer, so the owner's state and the
  // refused input are seen from inside the box.
  ULONG RunMessageBox(HWND o, std::string_view t, std::string_view c, ULONG s) override {
    owner = o;
    ownerEnabledDuringBox = WinIsWindowEnabled(o);
    pressUnderBox = UserPress(o, kOk);
    closeUnderBox = UserClose(o);
    text = t;
    caption = c;
    style = s;
    return answer;
  }
};

TEST_F(DialogTest, AMessageBoxDisablesItsOwnerWithoutTellingTheBackEnd) {
  backend_ = std::make_unique<BoxWatcher>();
  // The fixture owns the back end; this reference is good as long as backend_ is not replaced.
  BoxWatcher& watcher = static_cast<BoxWatcher&>(*backend_);
  SetBackendForTesting(backend_.get());
  HWND dlg = LoadTestDialog();
  watcher.answer = MBID_CANCEL;
  // The owner is disabled for the time of the box and enabled again after it. EnableChanged must
  // not hear of either, or a transcript would gain lines the program did not cause.
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, dlg, "Are You Sure ?", "Uninstall", 0, MB_OKCANCEL | MB_WARNING),
            ULONG(MBID_CANCEL));
  EXPECT_EQ(watcher.owner, dlg);
  EXPECT_FALSE(watcher.ownerEnabledDuringBox);
  EXPECT_EQ(watcher.pressUnderBox, InputResult::Disabled);
  EXPECT_EQ(watcher.closeUnderBox, InputResult::Disabled);
  EXPECT_TRUE(WinIsWindowEnabled(dlg));
  // Only queues the command; nothing dispatches it here, so the dialog stays up for the rest of
  // the test.
  EXPECT_EQ(UserPress(dlg, kOk), InputResult::Done);
  // Checked before WinEnableWindow is called below, since that is a real change and would be
  // counted.
  EXPECT_EQ(watcher.enableChanges, 0);
  EXPECT_EQ(watcher.text, "Are You Sure ?");
  EXPECT_EQ(watcher.caption, "Uninstall");
  EXPECT_EQ(watcher.style, MB_OKCANCEL | MB_WARNING);

  // A window that was disabled before the box stays so after it.
  HWND ok = WinWindowFromID(dlg, kOk);
  WinEnableWindow(ok, FALSE);
  WinMessageBox(HWND_DESKTOP, ok, "t", "c", 0, MB_OK);
  EXPECT_FALSE(WinIsWindowEnabled(ok));
  // Owned by the desktop: nothing to disable.
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "t", "c", 0, MB_OK | MB_ERROR);
  EXPECT_TRUE(WinIsWindowEnabled(dlg));
}

TEST_F(DialogTest, SizeAndVisibilityChangesAreTold) {
  StartHeadless({});
  HWND dlg = LoadTestDialog();
  HWND secret = WinWindowFromID(dlg, kSecret);
  // Without SWP_MOVE the zeros for the position are ignored. A new size is told as a move line
  // with the old position, 16 and 24.
  WinSetWindowPos(dlg, HWND_TOP, 0, 0, 450, 200, SWP_SIZE);
  RECTL r;
  WinQueryWindowRect(dlg, &r);
  EXPECT_EQ(r.xRight, 450);
  EXPECT_EQ(r.yTop, 200);
  WinSetWindowPos(secret, HWND_TOP, 0, 0, 0, 0, SWP_SHOW);
  EXPECT_TRUE(WinIsWindowVisible(secret));
  WinShowWindow(dlg, FALSE);
  EXPECT_FALSE(WinIsWindowVisible(secret));  // its dialog is hidden
  // The button itself is marked visible by now; it is the hidden parent that makes it out of
  // reach. Hiding the dialog leaves no line in the transcript.
  EXPECT_EQ(UserPress(dlg, kSecret), InputResult::Hidden);
  EXPECT_EQ(Transcript(), (std::vector<std::string>{"show 1000", "move 1000 16 24", "show 5"}));
}

TEST_F(DialogTest, DestroyingTheQueueDropsWhatWaits) {
  StartHeadless({});
  HWND dlg = LoadTestDialog();
  HMQ hmq = WinCreateMsgQueue(1, 0);
  WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(9), MPVOID);
  EXPECT_TRUE(WinDestroyMsgQueue(hmq));
  Received().clear();
  // Nothing waits; the poll finds the empty script and closes the dialog.
  QMSG q;
  // Had the command with 9 survived, it would come first; WM_CLOSE shows that the queue was empty
  // and the poll ran.
  ASSERT_TRUE(WinPeekMsg(1, &q, NULLHANDLE, 0, 0, PM_REMOVE));
  EXPECT_EQ(q.msg, ULONG(WM_CLOSE));
}

// A box without a Cancel button still needs an answer when it is closed: OK for MB_OK, No for
// MB_YESNO, Enter for MB_ENTER. The plain Backend, which asks nobody, answers its boxes in the
// same way.
TEST_F(DialogTest, TheDefaultBoxAnswerIsWhatClosingGives) {
  struct Case {
    ULONG style;
    ULONG yes, no;
  };
  const Case cases[] = {{MB_OK | MB_ERROR, MBID_OK, MBID_OK},
                        {MB_OKCANCEL | MB_WARNING, MBID_OK, MBID_CANCEL},
                        {MB_YESNO, MBID_YES, MBID_NO},
                        {MB_YESNOCANCEL, MBID_YES, MBID_CANCEL},
                        {MB_RETRYCANCEL, MBID_RETRY, MBID_CANCEL},
                        {MB_CANCEL, MBID_CANCEL, MBID_CANCEL},
                        {MB_ENTER, MBID_ENTER, MBID_ENTER}};
  Backend plain;
  for (const Case& c : cases) {
    EXPECT_EQ(BoxAnswer(c.style, true), c.yes) << c.style;
    EXPECT_EQ(BoxAnswer(c.style, false), c.no) << c.style;
    EXPECT_EQ(plain.RunMessageBox(HWND_DESKTOP, "t", "c", c.style), c.no) << c.style;
  }
}

}  // namespace
}  // namespace pm::testing
