/*
 * Sets up a dialog and an open install log over a scripted headless back end, so that a test can
 * run installer steps and read back what they showed and logged. Notifications pass through a
 * recorder to the headless back end, whose transcript file is reread on request. Mark() remembers
 * a line count, and Transcript() returns the lines after it.
 */
#include "tests/support/step_harness.h"

#include <string.h>

#include <fstream>
#include <stdexcept>

#include "app/installer_state.h"
#include "platform/pm/headless/headless.h"
#include "report/report.h"
#include "tests/support/files.h"
#include "tests/support/recording_backend.h"
#include "tests/support/reset.h"

namespace test_support {

// Passes everything on to the headless back end and remembers who owned
// each box, which the transcript does not say.
class OwnerRecorder : public ForwardingBackend {
 public:
  using ForwardingBackend::ForwardingBackend;
  ULONG RunMessageBox(HWND owner, std::string_view text, std::string_view caption,
                      ULONG style) override {
    owners.push_back(owner);
    return ForwardingBackend::RunMessageBox(owner, text, caption, style);
  }
  std::vector<HWND> owners;
};

namespace {

MRESULT MinimalDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) return 0;
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// A final newline adds no empty line, but inner ones count: "a\n\nb\n" gives "a", "", "b", and
// empty text gives nothing.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The installer's record and the window system exist once: one harness at a
// time.
static bool harnessAlive = false;

StepHarness::StepHarness(const std::vector<std::string>& script) {
  if (harnessAlive) throw std::logic_error("one StepHarness at a time");
  harnessAlive = true;
  ResetEverything();

  std::string scriptPath = system_.Base() + "/script";
  transcriptPath_ = system_.Base() + "/transcript";
  {
    // The inner scope closes the script, and so flushes it, before the back end is given its path.
    std::ofstream out(scriptPath, std::ios::binary);
    for (const std::string& line : script) out << line << "\n";
  }
  std::string error;
  headless_ = pm::MakeHeadlessBackend(scriptPath, transcriptPath_, 1024, 768, error);
  if (!headless_) throw std::runtime_error("headless back end: " + error);
  recorder_ = std::make_unique<OwnerRecorder>(*headless_);
  // Installed before the dialog loads, so that its creation already goes through the recorder.
  pm::SetBackendForTesting(recorder_.get());

  dialog_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, MinimalDialogProc, 0, 1000, nullptr);
  if (dialog_ == 0) throw std::runtime_error("dialog 1000 did not load: is the test bound?");

  MakeDir(kSourceDir);
  CopyText(installer.sourceDir, sizeof installer.sourceDir, kSourceDir);
  OpenInstallLog();
  if (!installer.InstallLog) throw std::runtime_error("the log did not open");
  // Leaves the lines written during setup out of the first Transcript().
  Mark();
}

StepHarness::~StepHarness() {
  // Uninstalls the back end before it is destroyed; the recorder then goes before the headless one
  // it refers to.
  ResetEverything();
  recorder_.reset();
  headless_.reset();
  harnessAlive = false;
}

std::vector<std::string> StepHarness::Transcript() const {
  std::vector<std::string> lines = SplitLines(ReadText(transcriptPath_));
  // With a mark of 3 and 5 lines in the file, the last 2 are returned; with nothing new, none.
  if (mark_ >= lines.size()) return {};
  return std::vector<std::string>(lines.begin() + static_cast<long>(mark_), lines.end());
}

void StepHarness::Mark() { mark_ = SplitLines(ReadText(transcriptPath_)).size(); }

const std::vector<HWND>& StepHarness::BoxOwners() const { return recorder_->owners; }

std::string StepHarness::Log() const {
  // Lines still in the stream's buffer would otherwise be absent from the file read below.
  if (installer.InstallLog) fflush(installer.InstallLog);
  return system_.ReadFile(std::string(kSourceDir) + "\\install.log");
}

std::vector<std::string> StepHarness::LogLines() const {
  std::vector<std::string> lines = SplitLines(Log());
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

void StepHarness::MakeDir(const std::string& os2Path) const {
  std::string partial;
  size_t at = 0;
  // Creates each level in turn, parents first: "C:\A\B" gives "C:", skipped as a bare drive, then
  // "C:\A" and "C:\A\B".
  while (at <= os2Path.size()) {
    size_t end = os2Path.find('\\', at);
    if (end == std::string::npos) end = os2Path.size();
    partial = os2Path.substr(0, end);
    if (partial.size() > 2) DosCreateDir(partial.c_str(), nullptr);  // an existing one is fine
    at = end + 1;
  }
}

}  // namespace test_support
