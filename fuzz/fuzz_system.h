// The one emulated system of a fuzzing run: made by the first call, with the
// target's own setup, and removed when the fuzzer exits normally.
#pragma once

#include <unistd.h>

#include <cstdlib>

#include "tests/support/temp_system.h"

namespace fuzz_support {

// Where the host's working directory stays once the system is made.
enum class WorkingDir {
  kEmulated,  // inside the system, as the setup leaves it
  kHost,      // where it was, so that libFuzzer's relative paths keep working
};

struct EmulatedSystem {
  test_support::TempSystem* system = nullptr;
  ~EmulatedSystem() { delete system; }
};
inline EmulatedSystem emulated;

template <typename Setup>
test_support::TempSystem& System(WorkingDir workingDir, Setup setup) {
  if (emulated.system == nullptr) {
    char old[4096];
    if (workingDir == WorkingDir::kHost && getcwd(old, sizeof old) == nullptr) abort();
    auto* s = new test_support::TempSystem;
    setup(*s);
    if (workingDir == WorkingDir::kHost && chdir(old) != 0) abort();
    emulated.system = s;
  }
  return *emulated.system;
}

}  // namespace fuzz_support
