// The transcript layer over a back end that shows the dialog: the window
// system's lines as under headless, the person's actions as user lines in
// the script's words, written before what they cause, and every
// notification passed on.
#include "platform/pm/tests/pm_fixture.h"
#include "platform/pm/transcript.h"
#include "platform/pm/window.h"

namespace pm::testing {
namespace {

// Stands for a window or a terminal: counts what reaches it, and its person
// answers every box with Cancel.
struct ShowingBackend : Backend {
  int texts = 0, shown = 0, boxes = 0, exits = 0;
  void TextChanged(const Window&) override { ++texts; }
  void Shown(const Window&) override { ++shown; }
  ULONG RunMessageBox(HWND, std::string_view, std::string_view, ULONG) override {
    ++boxes;
    return MBID_CANCEL;
  }
  void Exiting(int) override { ++exits; }
};

class TranscriptLayerTest : public PmTest {
 protected:
  void StartLayer() {
    auto inner = std::make_unique<ShowingBackend>();
    inner_ = inner.get();
    std::string error;
    std::shared_ptr<pm::Transcript> transcript = OpenTranscript(Path("transcript"), error);
    ASSERT_TRUE(transcript) << error;
    backend_ = WithTranscript(std::move(inner), transcript);
    SetBackendForTesting(backend_.get());
  }
  HWND LoadFilled() {
    HWND dlg = LoadTestDialog();
    EXPECT_NE(dlg, NULLHANDLE);
    for (const char* item : {"D:\\TOOLS\\HELP", "C:\\OS2\\HELP"})
      WinSendDlgItemMsg(dlg, kList, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(item));
    return dlg;
  }
  ShowingBackend* inner_ = nullptr;
};

TEST_F(TranscriptLayerTest, APersonsActionsAreUserLinesWrittenBeforeWhatTheyCause) {
  StartLayer();
  BehaveLikeTheInstaller();
  HWND dlg = LoadFilled();
  WinEnableWindow(WinWindowFromID(dlg, kOk), FALSE);
  // As the window and the terminal report them: a list entry by its index,
  // a typed text, a check box clicked, a push button.
  EXPECT_EQ(UserSelectIndex(WinWindowFromID(dlg, kList), 1), InputResult::Done);
  EXPECT_EQ(UserType(dlg, kPath, "C:\\VORBEX"), InputResult::Done);
  EXPECT_EQ(UserCheck(dlg, kOption, true), InputResult::Done);
  EXPECT_EQ(UserPress(dlg, kOk), InputResult::Done);
  RunLoop(4);
  const std::vector<std::string> expected = {
      "show 1000",
      "list 1002 insert 0 D:\\TOOLS\\HELP",
      "list 1002 insert 0 C:\\OS2\\HELP",
      "enable 1 0",
      "user select 1002 D:\\TOOLS\\HELP",
      "list 1002 select 1",
      "enable 1 1",
      "text 1004 Ready",
      "user type 300 C:\\VORBEX",
      "text 300 C:\\VORBEX",
      "user check 200 1",
      "check 200 1",
      "user press 1",
      "dismiss 1000 1",
  };
  EXPECT_EQ(Transcript(), expected);
  EXPECT_EQ(inner_->shown, 1);
  EXPECT_EQ(inner_->texts, 2) << "the notifications reach the back end under the layer";
}

TEST_F(TranscriptLayerTest, ARefusedActionWritesNothing) {
  StartLayer();
  HWND dlg = LoadFilled();
  WinEnableWindow(WinWindowFromID(dlg, kOk), FALSE);
  EXPECT_EQ(UserPress(dlg, kOk), InputResult::Disabled);
  EXPECT_EQ(UserPress(dlg, kSecret), InputResult::Hidden);
  for (const std::string& line : Transcript()) EXPECT_NE(line.rfind("user ", 0), 0u) << line;
}

TEST_F(TranscriptLayerTest, ABoxAnsweredOnTheScreenGetsItsUserLineAndTheExitIsLast) {
  StartLayer();
  HWND dlg = LoadFilled();
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, dlg, "Are You Sure ?", "Confirm delete C:\\VORBEX", 0,
                          MB_OKCANCEL | MB_WARNING),
            ULONG(MBID_CANCEL));
  backend_->Exiting(2);
  EXPECT_EQ(
      TranscriptFrom("box warning Confirm delete C:\\VORBEX"),
      (std::vector<std::string>{"box warning Confirm delete C:\\VORBEX", "boxtext Are You Sure ?",
                                "user answer cancel", "answer cancel", "exit 2"}));
  EXPECT_EQ(inner_->boxes, 1);
  EXPECT_EQ(inner_->exits, 1);
}

TEST_F(TranscriptLayerTest, ScriptedBackEndsWriteTheirOwnUserLines) {
  StartHeadless({"press 1"});
  HWND dlg = LoadFilled();
  EXPECT_EQ(UserPress(dlg, kOk), InputResult::Done);  // not from the script
  for (const std::string& line : Transcript()) EXPECT_NE(line, "user press 1");
}

}  // namespace
}  // namespace pm::testing
