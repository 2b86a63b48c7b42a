#include "pack/unpack.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string_view>

#include "pack/pack.h"

namespace pack {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view LastComponent(std::string_view stored) {
  size_t slash = stored.find_last_of('\\');
  return slash == std::string_view::npos ? stored : stored.substr(slash + 1);
}

mode_t CurrentUmask() {
  static const mode_t mask = [] {
    mode_t m = umask(022);
    umask(m);
    return m;
  }();
  return mask;
}

int WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n > (1u << 30) ? (1u << 30) : n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

struct Options {
  std::string pack;
  std::string target;
  std::string member;
  bool haveMember = false;
  bool show = false;
};

// Returns an empty text on success, else what was wrong.
std::string ParseArgs(const std::vector<std::string>& args, Options& o) {
  size_t positional = 0;
  for (const std::string& word : args) {
    if (word.size() >= 3 && word[0] == '/' && (word[1] == 'n' || word[1] == 'N') && word[2] == ':') {
      if (o.haveMember) return "/N: is given twice";
      o.member = word.substr(3);
      if (o.member.empty()) return "/N: needs a file name";
      o.haveMember = true;
    } else if (EqualIgnoringCase(word, "/show")) {
      o.show = true;
    } else if (positional == 0) {
      o.pack = word;
      ++positional;
    } else if (positional == 1) {
      o.target = word;
      ++positional;
    } else {
      return "too many arguments (" + word + ")";
    }
  }
  if (positional == 0) return "no pack file given";
  if (o.pack.empty()) return "the pack file name is empty";
  return {};
}

std::string AttributeText(uint8_t a) {
  std::string t = "-----";
  if (a & kAttrReadOnly) t[0] = 'R';
  if (a & kAttrHidden) t[1] = 'H';
  if (a & kAttrSystem) t[2] = 'S';
  if (a & kAttrDirectory) t[3] = 'D';
  if (a & kAttrArchived) t[4] = 'A';
  return t;
}

void ShowMember(std::FILE* out, const Member& m) {
  char size[16];
  if (m.SizeKnown()) {
    std::snprintf(size, sizeof size, "%10u", static_cast<unsigned>(m.statedSize));
  } else {
    std::snprintf(size, sizeof size, "%10s", "?");
  }
  char when[24] = "                   ";
  if (m.HasTimeStamp()) {
    std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + (m.dosDate >> 9),
                  (m.dosDate >> 5) & 15u, m.dosDate & 31u, static_cast<unsigned>(m.dosTime >> 11),
                  (m.dosTime >> 5) & 63u, (m.dosTime & 31u) * 2);
  }
  std::fprintf(out, "%s  %s  %s  %s\n", size, when, AttributeText(m.attributes).c_str(),
               m.storedPath.c_str());
}

int Fail(const UnpackOutput& output, int code, const std::string& message) {
  std::fprintf(output.err, "unpack: %s\n", message.c_str());
  return code;
}

int FailFormat(const UnpackOutput& output, const std::string& pack, const FormatError& e) {
  return Fail(output, e.kind() == ErrorKind::Unsupported ? rc::kNotSupported : rc::kInvalidData,
              pack + ": " + e.what());
}

}  // namespace

int CodeFromErrno(int err) {
  switch (err) {
    case 0: return rc::kOk;
    case ENOENT: return rc::kPathNotFound;
    case ENOTDIR: return rc::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST: return rc::kAccessDenied;
    case EROFS: return rc::kWriteProtect;
    case ENOSPC:
    case EDQUOT: return rc::kDiskFull;
    case ENAMETOOLONG: return rc::kNameTooLong;
    case EINVAL: return rc::kInvalidName;
    default: return rc::kWriteFault;
  }
}

int ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    return e;
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    return EISDIR;
  }
  // Read straight into a buffer of the file's size; should the file have
  // grown meanwhile, the rest is appended.
  size_t have = 0;
  bytes.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
  uint8_t more[1 << 16];
  for (;;) {
    const bool full = have == bytes.size();
    ssize_t r = full ? read(fd, more, sizeof more) : read(fd, bytes.data() + have, bytes.size() - have);
    if (r < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      bytes.clear();
      return e;
    }
    if (r == 0) break;
    if (full) bytes.insert(bytes.end(), more, more + r);
    have += static_cast<size_t>(r);
  }
  bytes.resize(have);
  close(fd);
  return 0;
}

int ReplaceFile(const std::string& hostPath, std::span<const uint8_t> bytes,
                const FileStamp& stamp) {
  const size_t slash = hostPath.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash + 1);
  // Hidden (a leading dot), so that a directory listing never shows it.
  std::string temp = (slash == std::string::npos ? std::string() : dir) + ".unpack-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  auto abandon = [&](int e) {
    close(fd);
    unlink(temp.c_str());
    return e;
  };
  if (int e = WriteAll(fd, bytes.data(), bytes.size())) return abandon(e);
  const mode_t mode = ((stamp.attributes & kAttrReadOnly) ? 0444 : 0666) & ~CurrentUmask();
  if (fchmod(fd, mode) != 0) return abandon(errno);
  std::time_t when;
  if (FromDosStamp(stamp.dosDate, stamp.dosTime, when)) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    if (futimens(fd, times) != 0) return abandon(errno);
  }
  if (fsync(fd) != 0) return abandon(errno);
  if (close(fd) != 0) {
    int e = errno;
    unlink(temp.c_str());
    return e;
  }
  if (rename(temp.c_str(), hostPath.c_str()) != 0) {
    int e = errno;
    unlink(temp.c_str());
    return e;
  }
  return 0;
}

const char* UnpackArgumentsHelp() {
  return "  TARGET   a directory, into which every member is written under its file name,\n"
         "           or a drive such as C:, on which every member goes to its stored path;\n"
         "           the current directory when left out\n"
         "  /N:name  unpack only the member of that file name (case is ignored)\n"
         "  /SHOW    list the members (size, date and time, attributes, stored path)\n";
}

const char* UnpackUsage() {
  static const std::string text =
      std::string("usage: unpack PACKFILE [TARGET] [/N:name] [/SHOW]\n") + UnpackArgumentsHelp();
  return text.c_str();
}

int RunUnpack(const std::vector<std::string>& args, UnpackPlace& place,
              const UnpackOutput& output) {
  Options options;
  if (std::string wrong = ParseArgs(args, options); !wrong.empty()) {
    std::fprintf(output.err, "unpack: %s\n%s", wrong.c_str(), UnpackUsage());
    return rc::kInvalidParameter;
  }

  Failure failure;
  std::string packHost;
  if (!place.FindPack(options.pack, packHost, failure)) {
    return Fail(output, failure.code, failure.message);
  }
  std::vector<uint8_t> bytes;
  if (int e = ReadHostFile(packHost, bytes)) {
    return Fail(output, e == ENOENT ? rc::kFileNotFound : place.CodeFromErrno(e),
                "cannot read the pack file " + options.pack + ": " + std::strerror(e));
  }

  try {
    Reader reader(bytes);
    std::vector<const Member*> chosen;
    for (const Member& m : reader.members()) {
      if (!options.haveMember || EqualIgnoringCase(LastComponent(m.storedPath), options.member)) {
        chosen.push_back(&m);
      }
    }
    if (chosen.empty() && options.haveMember) {
      return Fail(output, rc::kFileNotFound,
                  "the pack " + options.pack + " holds no member named " + options.member);
    }
    if (options.show) {
      for (const Member* m : chosen) ShowMember(output.out, *m);
      return rc::kOk;
    }

    std::vector<std::vector<std::string>> paths(chosen.size());
    for (size_t i = 0; i < chosen.size(); ++i) {
      std::string why;
      if (!CheckStoredPath(chosen[i]->storedPath, paths[i], why)) {
        return Fail(output, rc::kInvalidName,
                    options.pack + ": the member \"" + chosen[i]->storedPath + "\" is refused: " +
                        why + "; nothing was unpacked");
      }
    }

    bool tree = false;
    if (!place.OpenTarget(options.target, tree, failure)) {
      return Fail(output, failure.code, failure.message);
    }

    std::vector<uint8_t> data;
    for (size_t i = 0; i < chosen.size(); ++i) {
      const Member& m = *chosen[i];
      std::string host, display;
      if (m.attributes & kAttrDirectory) {
        // A directory entry: made in a tree, nothing to do in one directory.
        if (tree && !place.PlaceMember(paths[i], true, host, display, failure)) {
          return Fail(output, failure.code, failure.message);
        }
        continue;
      }
      reader.ReadData(m, data);
      if (!place.PlaceMember(paths[i], false, host, display, failure)) {
        return Fail(output, failure.code, failure.message);
      }
      FileStamp stamp{m.dosDate, m.dosTime, m.attributes};
      if (int e = ReplaceFile(host, data, stamp)) {
        return Fail(output, place.CodeFromErrno(e),
                    "cannot write " + display + ": " + std::strerror(e));
      }
      if (output.verbose) std::fprintf(output.out, "%s -> %s\n", m.storedPath.c_str(), display.c_str());
    }
  } catch (const FormatError& e) {
    return FailFormat(output, options.pack, e);
  } catch (const std::bad_alloc&) {
    return Fail(output, rc::kNotEnoughMemory, options.pack + ": not enough memory to unpack it");
  }
  return rc::kOk;
}

}  // namespace pack
