// SQLite's SQL maths functions (acos() ... trunc()) are the only reason the
// program would need the C library's maths part, libm, at start, and the
// profile never calls them. Its static library cannot be linked into a
// program that uses the shared C library (its variants are chosen through
// the loader's private CPU table), so these definitions stand in: each
// opens libm on its first call and forwards to the real function. A
// program that never calls one never loads libm.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "common/diagnostics.h"

namespace {

void* Resolve(const char* name) {
  static void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  void* f = libm ? dlsym(libm, name) : nullptr;
  if (!f) {
    diag::Say("the C library's maths functions (libm.so.6) cannot be loaded: %s", dlerror());
    abort();
  }
  return f;
}

}  // namespace

#define VORBEX_MATHS1(name)                                                  \
  extern "C" double name(double x) {                                         \
    static auto real = reinterpret_cast<double (*)(double)>(Resolve(#name)); \
    return real(x);                                                          \
  }
#define VORBEX_MATHS2(name)                                                          \
  extern "C" double name(double x, double y) {                                       \
    static auto real = reinterpret_cast<double (*)(double, double)>(Resolve(#name)); \
    return real(x, y);                                                               \
  }

VORBEX_MATHS1(acos)
VORBEX_MATHS1(acosh)
VORBEX_MATHS1(asin)
VORBEX_MATHS1(asinh)
VORBEX_MATHS1(atan)
VORBEX_MATHS1(atanh)
VORBEX_MATHS1(cos)
VORBEX_MATHS1(cosh)
VORBEX_MATHS1(exp)
VORBEX_MATHS1(log)
VORBEX_MATHS1(sin)
VORBEX_MATHS1(sinh)
VORBEX_MATHS1(sqrt)
VORBEX_MATHS1(tan)
VORBEX_MATHS1(tanh)
VORBEX_MATHS1(trunc)
VORBEX_MATHS2(atan2)
VORBEX_MATHS2(fmod)
VORBEX_MATHS2(pow)
