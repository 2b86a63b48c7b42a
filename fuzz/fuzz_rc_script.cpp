// Fuzz target: the resource script compiler on an arbitrary script, written
// to a scratch folder with one small data file beside it that statements may
// name. Any fault must come out as rc::Error.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/scratch.h"
#include "tools/rc/script.h"

namespace {

const std::string& ScratchDir() {
  // Never destroyed: the cleanup below runs at exit and still needs it.
  static const std::string& dir = *new std::string([] {
    std::string tmpl = fuzz_support::MakeScratchDir("rcfuzz");
    std::FILE* f = std::fopen((tmpl + "/data.bin").c_str(), "wb");
    if (f == nullptr) abort();
    std::fputs("ICO1", f);
    std::fclose(f);
    return tmpl;
  }());
  return dir;
}

struct Cleanup {
  ~Cleanup() {
    unlink((ScratchDir() + "/s.rc").c_str());
    unlink((ScratchDir() + "/data.bin").c_str());
    rmdir(ScratchDir().c_str());
  }
} cleanup;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = ScratchDir() + "/s.rc";
  fuzz_support::Overwrite(path, data, size);
  try {
    rc::Compiled compiled = rc::CompileScript(path, {ScratchDir()});
    (void)compiled;
  } catch (const rc::Error&) {
  }
  return 0;
}
