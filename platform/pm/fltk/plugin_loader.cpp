// The FLTK back end as the program carries it: a shared object inside the
// program's own file (plugin_image.cpp), written to an anonymous memory file
// and opened with dlopen when the window is chosen. So the program starts
// with the C library alone, and X11, Xft and fontconfig are loaded only for
// a window; where they are missing the message names the one that is.
//
// One C++ runtime: the object is linked without one and takes the program's
// (the program exports what the object uses, see plugin_imports.sh), so that
// strings, allocations and exceptions are the same on both sides.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/host_io.h"
#include "common/unique_fd.h"
#include "platform/pm/backend.h"
#include "platform/pm/fltk/plugin_image.h"

namespace pm {
namespace {

using CreateFunction = Backend* (*)(std::string& whyNot);

// Opens the image as a shared object: from a memory file through /proc
// where both are there, else from a temporary file in a private folder,
// both removed as soon as it is open. Null with whyNot filled when neither works.
void* OpenImage(std::string& whyNot) {
  const unsigned char* image = vorbex_fltk_plugin_start;
  const size_t size = static_cast<size_t>(vorbex_fltk_plugin_end - vorbex_fltk_plugin_start);

  UniqueFd memory(memfd_create("vorbex-fltk", MFD_CLOEXEC));
  if (memory.get() >= 0 && host_io::WriteAll(memory.get(), image, size) == 0) {
    std::string path = "/proc/self/fd/" + std::to_string(memory.get());
    if (access(path.c_str(), R_OK) == 0) {
      void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) whyNot = dlerror();
      return handle;  // the mapping keeps the memory file alive
    }
  }

  // No memory file: a file in a folder of our own (mkdtemp makes it 0700),
  // so that nobody else can put another object in its place between the
  // write and the open, whatever the permissions of TMPDIR. Both go as soon
  // as the object is open.
  const char* tmp = getenv("TMPDIR");
  const std::string base = tmp && *tmp ? tmp : "/tmp";
  std::string dir = base + "/vorbex-fltk-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    whyNot = "cannot make a private folder for the window back end in " + base + ": " + strerror(errno);
    return nullptr;
  }
  const std::string path = dir + "/vorbex-fltk.so";
  void* handle = nullptr;
  UniqueFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0500));
  int error = file.get() < 0 ? errno : host_io::WriteAll(file.get(), image, size);
  if (error == 0 && close(file.Release()) != 0) error = errno;
  if (error != 0) {
    whyNot = "cannot write the window back end to " + path + ": " + strerror(error);
  } else {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) whyNot = dlerror();
  }
  unlink(path.c_str());
  rmdir(dir.c_str());
  return handle;
}

// dlerror's text for a library that is not there reads
// "NAME: cannot open shared object file: ..."; say it so that the user
// knows what to install.
std::string Explain(const std::string& error) {
  const std::string marker = ": cannot open shared object file";
  size_t at = error.find(marker);
  if (at == std::string::npos) return "its libraries cannot be loaded: " + error;
  size_t start = error.rfind(": ", at == 0 ? 0 : at - 1);
  start = start == std::string::npos ? 0 : start + 2;
  return "the library " + error.substr(start, at - start) +
         " is missing (install the X11 client libraries, on Debian libx11-6, libxft2 "
         "and libfontconfig1; or choose PM_UI=headless)";
}

Backend* LoadFltk(std::string& whyNot) {
  static CreateFunction create = nullptr;
  if (!create) {
    std::string error;
    void* handle = OpenImage(error);
    if (!handle) {
      whyNot = Explain(error);
      return nullptr;
    }
    create = reinterpret_cast<CreateFunction>(dlsym(handle, "vorbex_fltk_backend_create"));
    if (!create) {
      whyNot = "the window back end in this file is damaged (no entry point)";
      return nullptr;
    }
  }
  return create(whyNot);
}

const BackendRegistration registration("fltk", LoadFltk);

}  // namespace
}  // namespace pm
