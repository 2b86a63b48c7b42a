// What pack, unpack and rc share on their command lines: --version, and
// the option getopt_long stopped at. The version is the project's (VERSION
// in the top-level CMakeLists.txt), given by the build.
#pragma once

#include <getopt.h>

#include <cstdio>
#include <string>

#ifndef VORBEX_VERSION
#error "VORBEX_VERSION is defined by the build (tools/CMakeLists.txt)"
#endif

namespace tools {

inline int PrintVersion(const char* program) {
  std::printf("%s (Vorbex Install) %s\n", program, VORBEX_VERSION);
  return 0;
}

// After getopt_long returned '?' or ':': the option as written ("-x" for
// a short one, else the whole word, "--fast" or "--fast=1").
inline std::string OptionInError(char** argv) {
  if (optopt > 0 && optopt < 128) return std::string("-") + char(optopt);
  return argv[optind - 1];
}

}  // namespace tools
