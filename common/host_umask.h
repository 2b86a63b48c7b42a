// The process's file mode creation mask, for giving a file made under a
// temporary name (which starts owner-only) the mode that creating it
// under its own name would have given.
#pragma once

#include <sys/stat.h>

namespace host_umask {

// Read once: the host has no call that reads the mask without setting it,
// and setting it twice races with any thread creating a file meanwhile.
inline mode_t Current() {
  static const mode_t mask = [] {
    mode_t m = umask(022);
    umask(m);
    return m;
  }();
  return mask;
}

}  // namespace host_umask
