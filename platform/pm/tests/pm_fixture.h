// Shared by the window system's tests: a small test dialog built in code, a
// dialog procedure that records what it receives, and a fixture that runs a
// headless back end with a script and reads back its transcript.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/dialog_template.h"
#include "platform/os2.h"
#include "platform/pm/backend.h"
#include "tests/support/scratch_dir.h"

namespace pm::testing {

// Ids of the test dialog's controls.
enum : ULONG {
  kDialogId = 1000,
  kOk = 1,
  kCancel = DID_CANCEL,
  kLater = 3,      // push button created disabled
  kSecret = 5,     // push button created hidden
  kList = 1002,
  kStatus = 1004,
  kReadme = 1001,  // read-only multi-line field
  kPath = 300,     // entry field
  kOption = 200,   // auto check box
  kHeading = 65535,
};

using formats::DialogTemplate;
using formats::EncodeTemplate;
using formats::TemplateItem;

// 450 x 166 dialog units at 8, 12; controls as listed above. frameStyle
// replaces the frame's style (WS_VISIBLE | FS_DLGBORDER by default).
DialogTemplate TestTemplate(uint32_t frameStyle = WS_VISIBLE | FS_DLGBORDER);
// Makes the template resource RT_DIALOG kDialogId of module 0.
void InstallTemplate(const DialogTemplate& dlg, ULONG id = kDialogId);

// One message a dialog procedure received, parameters as 32-bit values.
struct Msg {
  ULONG msg;
  ULONG mp1;
  ULONG mp2;
  bool operator==(const Msg&) const = default;
};
// A marker a test puts into the record (for "before it returned").
inline constexpr ULONG kMarker = 0xFFFFFFFFu;
void PrintTo(const Msg& m, std::ostream* os);

// What the recording procedure received since the last Clear. It handles
// WM_COMMAND DID_CANCEL by dismissing with 2, as a dialog's Cancel would,
// and passes everything else on to WinDefDlgProc after recording it.
std::vector<Msg>& Received();
void Mark();
// Called by the recording procedure after recording each message.
using ReceiveHook = std::function<void(HWND, ULONG, MPARAM, MPARAM)>;
ReceiveHook& OnReceive();
MRESULT RecordingDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Sets OnReceive to what the installer's dialog does with a selection in the
// list: Install (kOk) enabled, the status "Ready".
void BehaveLikeTheInstaller();

class PmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a headless back end with this script (lines joined with "\n").
  void StartHeadless(const std::vector<std::string>& script, int screenW = 1024,
                     int screenH = 768);
  // Loads the installed test template with RecordingDialogProc.
  HWND LoadTestDialog(PVOID createParams = nullptr);
  // Polls and dispatches as the program's loop does, at most `rounds` times
  // round the loop (each round drains the queue).
  void RunLoop(int rounds);
  std::vector<std::string> Transcript() const;
  // The transcript lines from the first that equals `from` on.
  std::vector<std::string> TranscriptFrom(const std::string& from) const;
  std::string Path(const std::string& name) const { return dir_ / name; }
  void WriteFile(const std::string& name, const std::string& content) const;

  std::unique_ptr<Backend> backend_;

 private:
  test_support::ScratchDir dir_{"pm-test"};
};

}  // namespace pm::testing
