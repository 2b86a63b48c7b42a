// pack: makes a PACK file from host files.
//
//   pack [--dir DIR] [--as NAME] OUT FILE [[--dir DIR] [--as NAME] FILE]...
//
// Each FILE is stored as DIR\NAME: DIR from the last --dir before it (the
// root when none), NAME its host file name or the --as given just before it.
// The time stamp and the read-only attribute come from the host file. OUT is
// replaced atomically.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/codepage.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: pack [--dir DIR] [--as NAME] OUT FILE [[--dir DIR] [--as NAME] FILE]...\n"
    "  OUT        the pack file to write (replaced as a whole)\n"
    "  FILE       a host file, stored as DIR\\NAME with its time stamp and read-only attribute\n"
    "  --dir DIR  the stored directory of the files after it, e.g. '\\VORBEX' (default: the root)\n"
    "  --as NAME  the stored file name of the next FILE (default: its host file name)\n";

int Usage(const std::string& wrong) {
  std::fprintf(stderr, "pack: %s\n%s", wrong.c_str(), kUsageText);
  return kUsage;
}

// "\VORBEX", "VORBEX\", "/VORBEX" -> "\VORBEX"; "\" or "" -> "".
std::string StoredDirectory(std::string dir) {
  for (char& c : dir) {
    if (c == '/') c = '\\';
  }
  while (!dir.empty() && dir.back() == '\\') dir.pop_back();
  if (!dir.empty() && dir.front() != '\\') dir.insert(dir.begin(), '\\');
  return dir;
}

struct Input {
  std::string host;
  std::string stored;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsageText, stdout);
    return 0;
  }

  std::string out, dir, as;
  bool haveAs = false;
  std::vector<Input> inputs;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--dir" || a == "--as") {
      if (i + 1 == args.size()) return Usage(a + " needs a value");
      if (a == "--dir") {
        dir = StoredDirectory(args[++i]);
      } else {
        as = args[++i];
        haveAs = true;
      }
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return Usage("unknown option " + a);
    } else if (out.empty()) {
      out = a;
    } else {
      const size_t slash = a.find_last_of('/');
      const std::string name = haveAs ? as : (slash == std::string::npos ? a : a.substr(slash + 1));
      inputs.push_back({a, dir + "\\" + name});
      haveAs = false;
    }
  }
  if (out.empty()) return Usage("no pack file given");
  if (inputs.empty()) return Usage("no file to pack given");
  if (haveAs) return Usage("--as is not followed by a file");

  // Each file is read, encoded onto the end of the pack and dropped, so
  // that only the pack and one file are held at a time. Stored names are
  // compared ignoring case through a set of their folded forms.
  std::unordered_set<std::string> seen;
  seen.reserve(inputs.size());
  pack::PackBuilder builder;
  std::vector<uint8_t> contents;
  std::vector<uint8_t> bytes;
  try {
    for (const Input& in : inputs) {
      // Stored names are the system's: code-page text.
      std::string stored;
      if (!codepage::FromUtf8(in.stored, stored)) {
        std::fprintf(stderr, "pack: %s cannot be stored as %s: code page %u has no \"%s\"\n",
                     in.host.c_str(), in.stored.c_str(), codepage::Current(),
                     std::string(codepage::FirstUnconvertible(in.stored)).c_str());
        return kFailed;
      }
      std::vector<std::string> components;
      std::string why;
      if (!pack::CheckStoredPath(stored, components, why)) {
        std::fprintf(stderr, "pack: %s cannot be stored as %s: %s\n", in.host.c_str(),
                     in.stored.c_str(), codepage::ToUtf8(why).c_str());
        return kFailed;
      }
      if (!seen.insert(codepage::Uppered(stored)).second) {
        std::fprintf(stderr, "pack: two files would be stored as %s\n", in.stored.c_str());
        return kFailed;
      }

      struct stat st;
      if (stat(in.host.c_str(), &st) != 0) {
        std::fprintf(stderr, "pack: cannot read %s: %s\n", in.host.c_str(), std::strerror(errno));
        return kFailed;
      }
      if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "pack: %s is not a regular file\n", in.host.c_str());
        return kFailed;
      }
      if (int e = pack::ReadHostFile(in.host, contents)) {
        std::fprintf(stderr, "pack: cannot read %s: %s\n", in.host.c_str(), std::strerror(e));
        return kFailed;
      }
      pack::NewMember m;
      m.storedPath = stored;
      m.data = contents;
      pack::ToDosStamp(st.st_mtime, m.dosDate, m.dosTime);
      m.attributes = pack::kAttrArchived;
      if ((st.st_mode & S_IWUSR) == 0) m.attributes |= pack::kAttrReadOnly;
      builder.Add(m);
    }
    bytes = builder.Finish();
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "pack: %s\n", e.what());
    return kFailed;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "pack: not enough memory\n");
    return kFailed;
  }
  if (int e = pack::ReplaceFile(out, bytes, pack::FileStamp{})) {
    std::fprintf(stderr, "pack: cannot write %s: %s\n", out.c_str(), std::strerror(e));
    return kFailed;
  }
  return 0;
}
