// rc: compiles a resource script and binds its resources to an executable.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp/resources.h"
#include "tools/rc/bind.h"
#include "tools/rc/script.h"

namespace {

const char kUsage[] =
    "usage: rc [-I DIR]... [--depfile FILE] SCRIPT.rc IN_EXE OUT_EXE\n"
    "       rc --list EXE\n"
    "\n"
    "Compiles the resource script and writes OUT_EXE: IN_EXE with the script's\n"
    "resources bound to it (resources IN_EXE already carries are replaced).\n"
    "Files named in the script are looked up beside the script, then in each\n"
    "-I DIR in order. OUT_EXE is written whole or not at all.\n"
    "\n"
    "  -I DIR          also look for files in DIR\n"
    "  --depfile FILE  write the files read, as a make rule for OUT_EXE\n"
    "  --list EXE      print the resources bound to EXE\n"
    "  --help          print this text\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "rc: %s\n%s", problem, kUsage);
  return 2;
}

std::string MakeEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

int List(const std::string& path) {
  std::vector<uint8_t> bytes = rc::ReadWholeFile(path);
  os2::res::BoundTable table;
  switch (os2::res::ReadTable(bytes, table)) {
    case os2::res::TableStatus::None: std::printf("%s: no resources\n", path.c_str()); return 0;
    case os2::res::TableStatus::Damaged:
      std::fprintf(stderr, "rc: %s: the resource table is damaged\n", path.c_str());
      return 1;
    case os2::res::TableStatus::Valid: break;
  }
  int bad = 0;
  std::printf("%-6s %-6s %10s %10s  %s\n", "type", "id", "offset", "size", "checksum");
  for (const auto& e : table.entries) {
    bool good = os2::res::Crc32({bytes.data() + e.offset, e.size}) == e.checksum;
    if (!good) ++bad;
    std::printf("%-6u %-6u %10llu %10u  %08x%s\n", e.type, e.id, (unsigned long long)e.offset, e.size,
                e.checksum, good ? "" : " DAMAGED");
  }
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> includeDirs, files;
  std::string depfile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    try {
      if (a == "--list") {
        if (i + 2 != argc) return Usage("--list takes one executable");
        return List(argv[i + 1]);
      }
    } catch (const rc::Error& e) {
      std::fprintf(stderr, "rc: %s\n", e.what());
      return 1;
    }
    if (a == "-I") {
      if (++i == argc) return Usage("-I needs a directory");
      includeDirs.push_back(argv[i]);
    } else if (a.rfind("-I", 0) == 0) {
      includeDirs.push_back(a.substr(2));
    } else if (a == "--depfile") {
      if (++i == argc) return Usage("--depfile needs a file");
      depfile = argv[i];
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 3) return Usage("expected SCRIPT.rc IN_EXE OUT_EXE");
  const std::string &script = files[0], &inExe = files[1], &outExe = files[2];
  try {
    // Everything is read and checked before anything is written.
    rc::Compiled compiled = rc::CompileScript(script, includeDirs);
    std::vector<uint8_t> exe = rc::ReadWholeFile(inExe);
    std::vector<uint8_t> bound;
    try {
      bound = rc::Bind(exe, compiled.resources);
    } catch (const rc::Error& e) {
      throw rc::Error(inExe + ": " + e.what());
    }
    struct stat st;
    unsigned mode = ::stat(inExe.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
    mode |= 0111 & ((mode & 0444) >> 2);  // executable wherever readable
    rc::WriteFileAtomically(outExe, bound, mode);
    if (!depfile.empty()) {
      std::string rule = MakeEscape(outExe) + ":";
      for (const auto& f : compiled.inputs) rule += " " + MakeEscape(f);
      rule += " " + MakeEscape(inExe) + "\n";
      rc::WriteFileAtomically(depfile, {reinterpret_cast<const uint8_t*>(rule.data()), rule.size()}, 0644);
    }
  } catch (const rc::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
