// A fresh world for running one installer step: a temporary emulated
// system, the installer's record zeroed, a headless back end writing its
// transcript to a file, dialog 1000 loaded from the executable's own
// template (test programs are bound with the installer's resources) with a
// minimal dialog procedure, and the progress log open in the source
// directory. The test calls a step and compares the transcript and the log
// with what it expects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/os2.h"
#include "platform/pm/backend.h"
#include "tests/support/temp_system.h"

namespace test_support {

// The directory the log is written to (the installer's "Copy From").
inline constexpr const char* kSourceDir = "C:\\INSTALL";

class OwnerRecorder;

// One at a time: the installer's record and the window system are the
// process's own.
class StepHarness {
 public:
  // script: the headless back end's script lines, typically one
  // "answer ok" per box the step is expected to show.
  explicit StepHarness(const std::vector<std::string>& script = {});
  ~StepHarness();
  StepHarness(const StepHarness&) = delete;
  StepHarness& operator=(const StepHarness&) = delete;

  test_support::TempSystem& System() { return system_; }
  HWND Dialog() const { return dialog_; }

  // Transcript lines written since the dialog was shown (or since the last
  // Mark).
  std::vector<std::string> Transcript() const;
  void Mark();
  // The owners of the message boxes shown so far, in order.
  const std::vector<HWND>& BoxOwners() const;

  // The log's bytes so far (the stream is flushed, not closed).
  std::string Log() const;
  // The log's lines so far, each without its CR LF; a last text without a
  // line end is a line too.
  std::vector<std::string> LogLines() const;

  // Makes an OS/2 directory (and its parents) on the emulated system.
  void MakeDir(const std::string& os2Path) const;

 private:
  test_support::TempSystem system_;
  std::string transcriptPath_;
  std::unique_ptr<pm::Backend> headless_;
  std::unique_ptr<OwnerRecorder> recorder_;
  HWND dialog_ = 0;
  size_t mark_ = 0;
};

// Splits text at "\n" (a final line end brings no empty line).
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace test_support
