// A fresh emulated system for one test: a temporary OS2_ROOT, the working
// directory inside it, every platform cache reset. Restores the previous
// environment and working directory and removes the folder when destroyed.
#pragma once

#include <string>
#include <vector>

namespace test_support {

class TempSystem {
 public:
  TempSystem();
  ~TempSystem();
  TempSystem(const TempSystem&) = delete;
  TempSystem& operator=(const TempSystem&) = delete;

  // The temporary folder (holds the root and scratch folders of the test).
  const std::string& Base() const { return base_; }
  // The system root ($OS2_ROOT), created on first use by the platform.
  const std::string& Root() const { return root_; }
  // Host path of drive C: (the seeded boot drive's folder).
  std::string DriveC() const;
  // Makes drive letter point at hostFolder (created when missing).
  void LinkDrive(char letter, const std::string& hostFolder);
  // Host path of an OS/2 path "X:\A\B" taken literally (no case folding).
  std::string Host(const std::string& os2Path) const;
  void WriteFile(const std::string& os2Path, const std::string& bytes) const;
  std::string ReadFile(const std::string& os2Path) const;
  bool Exists(const std::string& os2Path) const;
  // chdir to the host folder of this OS/2 directory.
  void ChangeDir(const std::string& os2Dir) const;

 private:
  std::string base_, root_, oldCwd_;
  std::string oldRoot_;
  bool hadRoot_ = false;
  std::vector<std::string> savedEnv_;  // the whole environment, "NAME=value"
};

}  // namespace test_support
