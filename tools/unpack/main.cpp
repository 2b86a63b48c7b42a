// unpack: the PACK utility on host paths.
//
//   unpack [--root FOLDER] [--quiet] PACKFILE [TARGET] [/N:name] [/SHOW]
//
// As the system's unpack command, with host paths. A bare drive TARGET
// ("C:") stands for the root of that drive, which a host does not have: it
// is refused unless --root names the folder that stands for it. The exit
// status is the command's OS/2 return code.
#include <getopt.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "pack/host_place.h"
#include "pack/unpack.h"
#include "tools/common/tool_cli.h"

namespace {

const char kHostNotes[] =
    "  --root FOLDER  the folder that a drive TARGET (C:) stands for; each member is\n"
    "                 written at its stored path under it, missing directories made\n"
    "  --quiet        print nothing but errors\n"
    "  --             every argument after it is the command's (PACKFILE, TARGET,\n"
    "                 /N:name, /SHOW), even one that starts with - or looks like an\n"
    "                 unknown switch\n"
    "  --help, /?     print this text\n"
    "  --version      print the version\n"
    "Options may come anywhere; --root=FOLDER also works.\n"
    "Exit status: the OS/2 return code of the command:\n"
    "    0  success\n"
    "    2  the pack or the member was not found\n"
    "    3  the target directory (or the --root folder) is missing\n"
    "    5  access denied: a read-only file in the way, or a pack that is no file\n"
    "    8  not enough memory\n"
    "   13  the pack is damaged\n"
    "   19  the target is on a read-only file system\n"
    "   29  a file could not be written\n"
    "   32  a file in the way is open in a program\n"
    "   50  the pack is of another PACK variant\n"
    "   87  a usage error\n"
    "  112  the disk is full\n"
    "  123  a member's name is refused\n"
    "  206  a name is too long\n"
    "  Any other value is the OS/2 code of the host error that stopped it.\n";

void PrintUsage(std::FILE* to) {
  std::fputs("usage: unpack [--root FOLDER] [--quiet] PACKFILE [TARGET] [/N:name] [/SHOW]\n", to);
  std::fputs(pack::UnpackArgumentsHelp(), to);
  std::fputs(kHostNotes, to);
}

int Usage(const std::string& wrong) {
  std::fprintf(stderr, "unpack: %s\n", wrong.c_str());
  PrintUsage(stderr);
  return pack::rc::kInvalidParameter;
}

// A word written as a switch of the command (/X, no further slash) that
// is neither one of its switches nor anything on the host.
bool UnknownSwitch(const std::string& word) {
  if (word.size() < 2 || word[0] != '/' || word.find('/', 1) != std::string::npos) return false;
  if (ascii::StartsWithIgnoreCase(word, "/n:") || ascii::EqualIgnoreCase(word, "/show"))
    return false;
  struct stat st;
  return lstat(word.c_str(), &st) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  enum { kRoot = 1000, kQuiet, kHelp, kVersion };
  static const option kOptions[] = {{"root", required_argument, nullptr, kRoot},
                                    {"quiet", no_argument, nullptr, kQuiet},
                                    {"help", no_argument, nullptr, kHelp},
                                    {"version", no_argument, nullptr, kVersion},
                                    {nullptr, 0, nullptr, 0}};
  std::string root;
  pack::UnpackOutput output;
  output.verbose = true;
  output.hostText = true;  // names as UTF-8, the host's
  std::vector<std::string> args;
  // "-": the command's own words (/N:, /SHOW, the paths) stay in order.
  opterr = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, "-:h", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 1: {
        const std::string word = optarg;
        if (word == "/?") {
          PrintUsage(stdout);
          return 0;
        }
        if (UnknownSwitch(word)) return Usage("unknown option " + word);
        args.push_back(word);
        break;
      }
      case kRoot: root = optarg; break;
      case kQuiet: output.verbose = false; break;
      case 'h':
      case kHelp: PrintUsage(stdout); return 0;
      case kVersion: return tools::PrintVersion("unpack");
      case ':': return Usage(tools::OptionInError(argv) + " needs a folder");
      default: return Usage("unknown option " + tools::OptionInError(argv));
    }
  }
  args.insert(args.end(), argv + optind, argv + argc);
  pack::HostPlace place(root);
  return pack::RunUnpack(args, place, output);
}
