// unpack: the PACK utility on host paths.
//
//   unpack [--root FOLDER] [--quiet] PACKFILE [TARGET] [/N:name] [/SHOW]
//
// As the system's unpack command, with host paths. A bare drive TARGET
// ("C:") stands for the root of that drive, which a host does not have: it
// is refused unless --root names the folder that stands for it.
#include <cstdio>
#include <string>
#include <vector>

#include "pack/host_place.h"
#include "pack/unpack.h"

namespace {

const char kHostNotes[] =
    "  --root FOLDER  the folder that a drive TARGET (C:) stands for; each member is\n"
    "                 written at its stored path under it, missing directories made\n"
    "  --quiet        print nothing but errors\n"
    "Exit codes are OS/2 return codes: 0 success, 2 pack or member not found, 3 target\n"
    "missing, 13 damaged pack, 50 another PACK variant, 87 usage, 123 refused name,\n"
    "5, 29 or 112 when a file cannot be written.\n";

void PrintUsage(std::FILE* to) {
  std::fputs("usage: unpack [--root FOLDER] [--quiet] PACKFILE [TARGET] [/N:name] [/SHOW]\n", to);
  std::fputs(pack::UnpackArgumentsHelp(), to);
  std::fputs(kHostNotes, to);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string root;
  pack::UnpackOutput output;
  output.verbose = true;
  output.hostText = true;  // names as UTF-8, the host's
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h" || a == "/?") {
      PrintUsage(stdout);
      return 0;
    }
    if (a == "--root") {
      if (i + 1 == args.size()) {
        std::fputs("unpack: --root needs a folder\n", stderr);
        PrintUsage(stderr);
        return pack::rc::kInvalidParameter;
      }
      root = args[++i];
    } else if (a == "--quiet") {
      output.verbose = false;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "unpack: unknown option %s\n", a.c_str());
      PrintUsage(stderr);
      return pack::rc::kInvalidParameter;
    } else {
      break;
    }
  }
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
  pack::HostPlace place(root);
  return pack::RunUnpack(args, place, output);
}
