/*
 * Runs installer steps without a screen and hands tests what the steps left behind: the log file
 * and the back end's transcript. The constructor zeroes the shared installer record, writes the
 * scripted answers, hooks a recording wrapper around the headless back end, loads the dialog and
 * opens the log, in that order because the later parts use the earlier ones. Mark notes how long
 * the transcript is, and Transcript returns what was added since. The destructor closes and
 * unhooks all this so that another harness can follow.
 */
#include "install/tests/step_harness.h"

#include <string.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/installer_state.h"
#include "platform/cp/resources.h"
#include "platform/pm/headless/headless.h"
#include "platform/pm/window.h"
#include "report/report.h"

namespace steps::testing {
namespace {

// Shared by the whole process and not tied to a harness, so the constructor empties it; otherwise
// a test would see the boxes of the one before.
std::vector<HWND>& Owners() {
  static std::vector<HWND> owners;
  return owners;
}

// Passes everything on to the headless back end and remembers who owned
// each box, which the transcript does not say.
class RecordingBackend : public pm::Backend {
 public:
  // Keeps a reference, so the inner back end has to outlive this object.
  explicit RecordingBackend(pm::Backend& inner) : inner_(inner) {}
  int AvgCharWidth() const override { return inner_.AvgCharWidth(); }
  int CharHeight() const override { return inner_.CharHeight(); }
  int ScreenWidth() const override { return inner_.ScreenWidth(); }
  int ScreenHeight() const override { return inner_.ScreenHeight(); }
  void Created(const pm::Window& w) override { inner_.Created(w); }
  void Destroyed(const pm::Window& w) override { inner_.Destroyed(w); }
  void TextChanged(const pm::Window& w) override { inner_.TextChanged(w); }
  void EnableChanged(const pm::Window& w) override { inner_.EnableChanged(w); }
  void CheckChanged(const pm::Window& w) override { inner_.CheckChanged(w); }
  void ListCleared(const pm::Window& w) override { inner_.ListCleared(w); }
  void ListInserted(const pm::Window& w, int i) override { inner_.ListInserted(w, i); }
  void ListSelected(const pm::Window& w, int i) override { inner_.ListSelected(w, i); }
  void Moved(const pm::Window& w) override { inner_.Moved(w); }
  void Shown(const pm::Window& w) override { inner_.Shown(w); }
  void Hidden(const pm::Window& w) override { inner_.Hidden(w); }
  void Dismissed(const pm::Window& w, ULONG r) override { inner_.Dismissed(w, r); }
  void Slept(ULONG ms) override { inner_.Slept(ms); }
  void PollInput() override { inner_.PollInput(); }
  ULONG RunMessageBox(HWND owner, std::string_view text, std::string_view caption,
                      ULONG style) override {
    // Noted before the box runs, so the owner is on record even if the inner call does not return
    // normally.
    Owners().push_back(owner);
    return inner_.RunMessageBox(owner, text, caption, style);
  }
  void Exiting(int code) override { inner_.Exiting(code); }

 private:
  pm::Backend& inner_;
};

MRESULT MinimalDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Zero tells the window system that the procedure did not move the focus itself.
  if (msg == WM_INITDLG) return 0;
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// A file that cannot be opened gives an empty text, not an error. Binary mode keeps the carriage
// returns.
std::string ReadAll(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// A final line break adds no empty line: "a\nb" and "a\nb\n" both give two lines, "\n\n" gives two
// empty ones and an empty text none. A '\r' stays on its line.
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
  memset(&installer, 0, sizeof installer);
  Owners().clear();

  std::string scriptPath = system_.Base() + "/script";
  transcriptPath_ = system_.Base() + "/transcript";
  {
    // The inner scope closes the stream, so the script is completely on disk before the back end
    // is given its path.
    std::ofstream out(scriptPath, std::ios::binary);
    for (const std::string& line : script) out << line << "\n";
  }
  std::string error;
  headless_ = pm::MakeHeadlessBackend(scriptPath, transcriptPath_, 1024, 768, error);
  if (!headless_) throw std::runtime_error("headless back end: " + error);
  // The window system is handed a bare pointer to this object, which must therefore live until the
  // destructor unhooks it.
  recorder_ = std::make_unique<RecordingBackend>(*headless_);
  pm::SetBackendForTesting(recorder_.get());

  dialog_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, MinimalDialogProc, 0, 1000, nullptr);
  if (dialog_ == 0) throw std::runtime_error("dialog 1000 did not load: is the test bound?");

  // The log is opened in this directory, so it has to exist, and be named in the record, before
  // OpenInstallLog.
  MakeDir(kSourceDir);
  CopyText(installer.sourceDir, sizeof installer.sourceDir, kSourceDir);
  OpenInstallLog();
  if (!installer.InstallLog) throw std::runtime_error("the log did not open");
  // Leaves out what loading the dialog wrote, so a test's transcript starts empty.
  Mark();
}

StepHarness::~StepHarness() {
  // The files are closed before the record is zeroed, which would lose their handles.
  if (installer.config.scratchOut) fclose(installer.config.scratchOut);
  if (installer.config.workingIn) fclose(installer.config.workingIn);
  CloseInstallLog();
  memset(&installer, 0, sizeof installer);
  pm::ResetForTesting();
  // Unhooked first, then the recorder goes, then the headless back end it refers to; another order
  // would leave a dangling pointer or reference for a while.
  pm::SetBackendForTesting(nullptr);
  recorder_.reset();
  headless_.reset();
  os2::res::ClearResourcesForTesting();
  harnessAlive = false;
}

std::vector<std::string> StepHarness::Transcript() const {
  std::vector<std::string> lines = SplitLines(ReadAll(transcriptPath_));
  // With nothing added since the mark, this also keeps the iterator below from starting beyond the
  // end.
  if (mark_ >= lines.size()) return {};
  return std::vector<std::string>(lines.begin() + static_cast<long>(mark_), lines.end());
}

void StepHarness::Mark() { mark_ = SplitLines(ReadAll(transcriptPath_)).size(); }

const std::vector<HWND>& StepHarness::BoxOwners() const { return Owners(); }

std::string StepHarness::Log() const {
  // Lines may still sit in the stream's buffer, while ReadFile sees just the file. After the log
  // is closed there is nothing to flush.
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

// Makes the missing parents too, from the top down: "C:\MY PROGRAMS\VORBEX" leads to "C:\MY
// PROGRAMS" and then the full path. The prefix "C:" has two characters and is skipped.
void StepHarness::MakeDir(const std::string& os2Path) const {
  std::string partial;
  size_t at = 0;
  while (at <= os2Path.size()) {
    size_t end = os2Path.find('\\', at);
    if (end == std::string::npos) end = os2Path.size();
    partial = os2Path.substr(0, end);
    if (partial.size() > 2) DosCreateDir(partial.c_str(), nullptr);  // an existing one is fine
    at = end + 1;
  }
}

}  // namespace steps::testing
