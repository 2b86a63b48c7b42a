/*
 * Gives the window system tests one dialog to work on, a backend driven by a script file, and a
 * record of what the dialog was told. SetUp installs the template, StartHeadless writes the script
 * and sets the backend, and LoadTestDialog, which comes after both, loads the dialog with
 * RecordingDialogProc. From then on its messages collect in Received(), while the transcript file
 * tells what the backend was asked to show. The record and the hook are statics that outlive a
 * test, so SetUp empties both.
 */
#include "platform/pm/tests/pm_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp/resources.h"
#include "platform/pm/headless/headless.h"
#include "platform/pm/window.h"
#include "tests/support/reset.h"

namespace pm::testing {
namespace {

TemplateItem Control(uint16_t classId, uint16_t id, uint32_t style, int16_t x, int16_t y,
                     int16_t cx, int16_t cy, std::string text) {
  TemplateItem item;
  item.classId = classId;
  item.id = id;
  item.style = style;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  item.text = std::move(text);
  return item;
}

constexpr uint16_t kButton = 0x0003, kStatic = 0x0005, kEntry = 0x0006, kListBox = 0x0007,
                   kMle = 0x000A;

}  // namespace

// No button here has BS_DEFAULT; a test that wants a default button adds the style before
// installing the template. kLater starts disabled and kSecret lacks WS_VISIBLE, which gives tests
// two buttons a user cannot press.
DialogTemplate TestTemplate(uint32_t frameStyle) {
  DialogTemplate dlg;
  dlg.frame.classId = 0x0001;
  dlg.frame.id = kDialogId;
  dlg.frame.style = frameStyle;
  dlg.frame.frameFlags = FCF_TITLEBAR | FCF_TASKLIST;
  dlg.frame.x = 8;
  dlg.frame.y = 12;
  dlg.frame.cx = 450;
  dlg.frame.cy = 166;
  dlg.frame.text = "Installation";
  auto& c = dlg.frame.children;
  TemplateItem heading = Control(kStatic, kHeading, SS_GROUPBOX | WS_GROUP | WS_VISIBLE, 4, 32,
                                 289, 114, "Installation Paths");
  heading.presParams.push_back({PP_FOREGROUNDCOLORINDEX, {10, 0, 0, 0}});
  // push_back copies the item, so the colour has to be on it by now.
  c.push_back(heading);
  c.push_back(Control(kStatic, kStatus, SS_TEXT | WS_GROUP | WS_VISIBLE, 50, 22, 260, 8,
                      "Waiting for Help Path"));
  c.push_back(Control(kEntry, kPath, ES_AUTOSCROLL | ES_MARGIN | WS_TABSTOP | WS_VISIBLE, 69, 126,
                      196, 8, ""));
  c.push_back(Control(kListBox, kList, LS_HORZSCROLL | WS_TABSTOP | WS_VISIBLE, 67, 38, 200, 40, ""));
  c.push_back(Control(kButton, kOk, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 6, 4, 80, 14, "Install"));
  c.push_back(Control(kButton, kCancel, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 89, 4, 80, 14,
                      "Cancel"));
  c.push_back(Control(kButton, kLater, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 172,
                      4, 80, 14, "Later"));
  c.push_back(Control(kButton, kSecret, BS_PUSHBUTTON | WS_TABSTOP, 255, 4, 40, 14, "Secret"));
  c.push_back(Control(kMle, kReadme,
                      MLS_WORDWRAP | MLS_BORDER | MLS_READONLY | WS_TABSTOP | WS_VISIBLE, 297, 32,
                      146, 117, ""));
  c.push_back(Control(kButton, kOption, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 324, 4, 120, 10,
                      "Update CONFIG.SYS"));
  return dlg;
}

// The template is stored in its encoded form, so loading the dialog exercises the decoding too.
void InstallTemplate(const DialogTemplate& dlg, ULONG id) {
  os2::res::AddResourceForTesting(RT_DIALOG, id, EncodeTemplate(dlg));
}

// GoogleTest finds this through the namespace of Msg. The stream is set back to decimal at the end
// because std::hex stays in force.
void PrintTo(const Msg& m, std::ostream* os) {
  *os << std::hex << "{msg 0x" << m.msg << ", mp1 0x" << m.mp1 << ", mp2 0x" << m.mp2 << "}"
      << std::dec;
}

std::vector<Msg>& Received() {
  static std::vector<Msg> received;
  return received;
}

void Mark() { Received().push_back({kMarker, 0, 0}); }

ReceiveHook& OnReceive() {
  static ReceiveHook hook;
  return hook;
}

MRESULT RecordingDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Recorded before the hook runs, so whatever the hook sends back to the dialog stands after its
  // cause.
  Received().push_back({msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
  if (OnReceive()) OnReceive()(hwnd, msg, mp1, mp2);
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_CANCEL) {
    WinDismissDlg(hwnd, DID_CANCEL);
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void BehaveLikeTheInstaller() {
  OnReceive() = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == kList && SHORT2FROMMP(mp1) == LN_SELECT) {
      WinEnableWindow(WinWindowFromID(hwnd, kOk), TRUE);
      WinSetDlgItemText(hwnd, kStatus, "Ready");
    }
  };
}

void PmTest::SetUp() {
  Received().clear();
  OnReceive() = nullptr;
  InstallTemplate(TestTemplate());
}

void PmTest::TearDown() {
  // The window system was given only a raw pointer by StartHeadless, so backend_ has to live until
  // everything has been reset.
  test_support::ResetEverything();
  OnReceive() = nullptr;
  backend_.reset();
}

void PmTest::WriteFile(const std::string& name, const std::string& content) const {
  std::ofstream out(Path(name), std::ios::binary);
  out << content;
}

void PmTest::StartHeadless(const std::vector<std::string>& script, int screenW, int screenH) {
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  WriteFile("script", text);
  std::string error;
  backend_ = MakeHeadlessBackend(Path("script"), Path("transcript"), screenW, screenH, error);
  // A failure here leaves only this function; the caller goes on without the backend being set.
  ASSERT_TRUE(backend_) << error;
  SetBackendForTesting(backend_.get());
}

HWND PmTest::LoadTestDialog(PVOID createParams) {
  return WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDialogProc, 0, kDialogId, createParams);
}

// Each round empties the queue, and further rounds catch messages that turn up once it was found
// empty. Peeking does not wait for a message as WinGetMsg would.
void PmTest::RunLoop(int rounds) {
  QMSG qmsg;
  for (int i = 0; i < rounds; ++i)
    while (WinPeekMsg(1, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(1, &qmsg);
}

std::vector<std::string> PmTest::Transcript() const {
  std::ifstream in(Path("transcript"), std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Starts at the first line equal to the given one, which drops what loading the dialog wrote
// before it. Without such a line the result is empty.
std::vector<std::string> PmTest::TranscriptFrom(const std::string& from) const {
  std::vector<std::string> all = Transcript();
  auto it = std::find(all.begin(), all.end(), from);
  return std::vector<std::string>(it, all.end());
}

}  // namespace pm::testing
