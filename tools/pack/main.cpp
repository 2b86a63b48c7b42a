// pack: makes a PACK file from host files.
//
//   pack [--dir DIR] [--as NAME] OUT FILE [[--dir DIR] [--as NAME] FILE]...
//
// Each FILE is stored as DIR\NAME: DIR from the last --dir before it (the
// root when none), NAME its host file name or the --as given just before it.
// The time stamp and the read-only attribute come from the host file; with
// SOURCE_DATE_EPOCH set, no stamp is later than it and stamps are in UTC.
// OUT is replaced atomically.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/codepage.h"
#include "common/unique_fd.h"
#include "pack/pack.h"
#include "pack/unpack.h"
#include "tools/common/tool_cli.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

// A member's size is a 32-bit field.
constexpr uint64_t kMaxInput = 0xFFFFFFFFu;

const char kUsageText[] =
    "usage: pack [--dir DIR] [--as NAME] OUT FILE [[--dir DIR] [--as NAME] FILE]...\n"
    "  OUT          the pack file to write (replaced as a whole)\n"
    "  FILE         a regular host file, stored as DIR\\NAME with its time stamp and\n"
    "               read-only attribute\n"
    "  --dir DIR    the stored directory of the files after it, e.g. '\\VORBEX'\n"
    "               (default: the root)\n"
    "  --as NAME    the stored file name of the next FILE (default: its host file name)\n"
    "  --           every argument after it is OUT or a FILE\n"
    "  --help       print this text\n"
    "  --version    print the version\n"
    "Options may also be written --dir=DIR and --as=NAME. With SOURCE_DATE_EPOCH\n"
    "set, no stored time is later than it and times are stored in UTC.\n"
    "Exit status: 0 the pack was written; 1 a file could not be read or stored, or\n"
    "the pack could not be written; 2 a usage error.\n";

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

// SOURCE_DATE_EPOCH: absent, or a count of seconds; false when malformed.
bool SourceDateEpoch(std::optional<std::time_t>& epoch) {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == 0) return true;
  char* end;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != 0 || text[0] < '0' || text[0] > '9' ||
      v > static_cast<unsigned long long>(INT64_MAX))
    return false;
  epoch = static_cast<std::time_t>(v);
  return true;
}

// A file that changed while it was read: its size or time stamp after the
// reading is not what it was before, or it held more or fewer bytes than its
// size. Packing it would store a mix of old and new content.
constexpr int kChanged = -1;

// Files are read in pieces of this size.
constexpr size_t kPiece = size_t{128} << 10;

// Reads the host file in pieces into a new member stored as stored: 0, an
// errno value (the kinds ReadHostFile gives, ReadHostFileError words them)
// or kChanged.
int PackFile(const std::string& host, const std::string& stored,
             const std::optional<std::time_t>& epoch, std::vector<uint8_t>& piece,
             pack::PackFileWriter& writer) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  UniqueFd fd(open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return errno;
  struct stat before;
  if (fstat(fd.get(), &before) != 0) return errno;
  if (S_ISDIR(before.st_mode)) return EISDIR;
  if (!S_ISREG(before.st_mode)) return pack::kNotRegularFile;
  if (static_cast<uint64_t>(before.st_size) > kMaxInput) return EFBIG;
  posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  std::time_t when = before.st_mtime;
  if (epoch && when > *epoch) when = *epoch;
  pack::NewMember m;
  m.storedPath = stored;
  pack::ToDosStamp(when, m.dosDate, m.dosTime);
  m.attributes = pack::kAttrArchived;
  if ((before.st_mode & S_IWUSR) == 0) m.attributes |= pack::kAttrReadOnly;
  const uint64_t size = static_cast<uint64_t>(before.st_size);
  writer.BeginMember(m, size);
  uint64_t have = 0;
  for (;;) {
    // One byte more than the file should still hold, so that growth is seen.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - std::min(have, size) + 1));
    const ssize_t r = read(fd.get(), piece.data(), want);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) break;
    have += static_cast<uint64_t>(r);
    if (have > size) return kChanged;
    writer.AddData(std::span<const uint8_t>(piece.data(), static_cast<size_t>(r)));
  }
  struct stat after;
  if (fstat(fd.get(), &after) != 0) return errno;
  if (have != size || after.st_size != before.st_size ||
      after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
      after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
    return kChanged;
  writer.EndMember();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  enum { kDir = 1000, kAs, kHelp, kVersion };
  static const option kOptions[] = {{"dir", required_argument, nullptr, kDir},
                                    {"as", required_argument, nullptr, kAs},
                                    {"help", no_argument, nullptr, kHelp},
                                    {"version", no_argument, nullptr, kVersion},
                                    {nullptr, 0, nullptr, 0}};

  std::string out, dir, as;
  bool haveAs = false;
  std::vector<Input> inputs;
  const auto positional = [&](const std::string& a) {
    if (out.empty()) {
      out = a;
      return;
    }
    const size_t slash = a.find_last_of('/');
    const std::string name = haveAs ? as : (slash == std::string::npos ? a : a.substr(slash + 1));
    inputs.push_back({a, dir + "\\" + name});
    haveAs = false;
  };
  // "-": the arguments come in order (--dir and --as act on the files
  // after them); ":": a missing value is told apart from an unknown option.
  opterr = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, "-:h", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 1: positional(optarg); break;
      case kDir: dir = StoredDirectory(optarg); break;
      case kAs:
        as = optarg;
        haveAs = true;
        break;
      case 'h':
      case kHelp: std::fputs(kUsageText, stdout); return 0;
      case kVersion: return tools::PrintVersion("pack");
      case ':': return Usage(tools::OptionInError(argv) + " needs a value");
      default: return Usage("unknown option " + tools::OptionInError(argv));
    }
  }
  for (int i = optind; i < argc; ++i) positional(argv[i]);
  if (out.empty()) return Usage("no pack file given");
  if (inputs.empty()) return Usage("no file to pack given");
  if (haveAs) return Usage("--as is not followed by a file");

  std::optional<std::time_t> epoch;
  if (!SourceDateEpoch(epoch)) {
    std::fprintf(stderr, "pack: SOURCE_DATE_EPOCH is not a number of seconds: %s\n",
                 std::getenv("SOURCE_DATE_EPOCH"));
    return kFailed;
  }
  // A reproducible stamp does not depend on the zone of the machine.
  if (epoch) {
    setenv("TZ", "UTC0", 1);
    tzset();
  }

  // Each file is read in pieces, each piece encoded onto the pack, and the
  // pack goes to its file through a fixed buffer: memory stays the same
  // whatever the sizes. Stored names are compared ignoring case through a
  // set of their folded forms.
  std::unordered_set<std::string> seen;
  seen.reserve(inputs.size());
  pack::PackFileWriter writer;
  if (int e = writer.Create(out)) {
    std::fprintf(stderr, "pack: cannot write %s: %s\n", out.c_str(), std::strerror(e));
    return kFailed;
  }
  std::vector<uint8_t> piece(kPiece);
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
      if (int e = PackFile(in.host, stored, epoch, piece, writer)) {
        std::fprintf(stderr, "pack: cannot read %s: %s\n", in.host.c_str(),
                     e == kChanged ? "it changed while it was read"
                                   : pack::ReadHostFileError(e, kMaxInput).c_str());
        return kFailed;
      }
      if (writer.error() != 0) break;
    }
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "pack: %s\n", e.what());
    return kFailed;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "pack: not enough memory\n");
    return kFailed;
  }
  if (int e = writer.Commit()) {
    std::fprintf(stderr, "pack: cannot write %s: %s\n", out.c_str(), std::strerror(e));
    return kFailed;
  }
  return 0;
}
