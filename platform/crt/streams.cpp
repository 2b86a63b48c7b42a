// C runtime streams with OS/2 semantics, opened by OS/2 path. A text stream
// is an ordinary FILE* made with fopencookie over a host file descriptor;
// its cookie translates line ends: "\n" is written as CR LF, CR LF is read
// as "\n", a lone CR is kept, and a Ctrl-Z that is the file's last byte ends
// the input. Binary streams are plain host streams.
//
// Positions in a text stream count the bytes of the file. Seeking to the
// start or the end is exact; ftell in the middle of a text stream that has
// dropped CRs is not, as the C standard allows for text streams.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/host_io.h"
#include "common/open_files.h"
#include "common/unique_fd.h"
#include "platform/cp/internal.h"
#include "platform/cp/system.h"

namespace os2 {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kCtrlZ = '\x1a';

class TextFile {
 public:
  explicit TextFile(UniqueFd fd) : fd_(std::move(fd)) {}
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  ssize_t Read(char* out, size_t size) {
    size_t produced = 0;
    while (produced < size) {
      if (pos_ == len_) {
        if (!Fill() || pos_ == len_) break;  // a read error, or the end of the file
      }
      char c = raw_[pos_];
      if (c == kCR || c == kCtrlZ) {
        // Both depend on the byte after them: make sure it is here, or that
        // the file ends there.
        if (pos_ + 1 == len_ && !eof_) {
          if (!Fill()) break;
          continue;
        }
        bool last = pos_ + 1 == len_;
        if (c == kCR) {
          if (!last && raw_[pos_ + 1] == kLF) {
            out[produced++] = kLF;
            pos_ += 2;
          } else {
            out[produced++] = kCR;
            ++pos_;
          }
        } else if (last) {
          ++pos_;  // the final Ctrl-Z ends the input and is not delivered
        } else {
          out[produced++] = kCtrlZ;
          ++pos_;
        }
        continue;
      }
      out[produced++] = c;
      ++pos_;
    }
    if (produced == 0 && error_) {
      error_ = false;
      errno = savedErrno_;
      return -1;
    }
    return static_cast<ssize_t>(produced);
  }

  ssize_t Write(const char* in, size_t size) {
    std::array<char, 8192> chunk;
    size_t consumed = 0;
    while (consumed < size) {
      size_t n = 0;
      size_t taken = 0;
      while (consumed + taken < size && n + 2 <= chunk.size()) {
        char c = in[consumed + taken++];
        if (c == kLF) chunk[n++] = kCR;
        chunk[n++] = c;
      }
      if (host_io::WriteAll(fd_.get(), chunk.data(), n) != 0) {
        return static_cast<ssize_t>(consumed);  // an error: glibc marks the stream
      }
      consumed += taken;
    }
    return static_cast<ssize_t>(consumed);
  }

  int Seek(off64_t* offset, int whence) {
    off64_t target;
    if (whence == SEEK_CUR) {
      off64_t here = ::lseek64(fd_.get(), 0, SEEK_CUR);
      if (here < 0) return -1;
      target = here - static_cast<off64_t>(len_ - pos_) + *offset;
      target = ::lseek64(fd_.get(), target, SEEK_SET);
    } else {
      target = ::lseek64(fd_.get(), *offset, whence);
    }
    if (target < 0) return -1;
    pos_ = len_ = 0;
    eof_ = false;
    *offset = target;
    return 0;
  }

  int Close() {
    int rc = ::close(fd_.Release());
    return rc == 0 ? 0 : EOF;
  }

 private:
  // Reads more raw bytes after the unread ones. False on a read error;
  // eof_ tells whether this read found the end of the file.
  bool Fill() {
    if (pos_ > 0) {
      std::memmove(raw_.data(), raw_.data() + pos_, len_ - pos_);
      len_ -= pos_;
      pos_ = 0;
    }
    for (;;) {
      ssize_t n = ::read(fd_.get(), raw_.data() + len_, raw_.size() - len_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error_ = true;
        savedErrno_ = errno;
        return false;
      }
      eof_ = n == 0;
      len_ += static_cast<size_t>(n);
      return true;
    }
  }

  UniqueFd fd_;
  std::array<char, 8192> raw_{};
  size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  bool error_ = false;
  int savedErrno_ = 0;
};

ssize_t CookieRead(void* cookie, char* buf, size_t size) {
  return static_cast<TextFile*>(cookie)->Read(buf, size);
}
ssize_t CookieWrite(void* cookie, const char* buf, size_t size) {
  return static_cast<TextFile*>(cookie)->Write(buf, size);
}
int CookieSeek(void* cookie, off64_t* offset, int whence) {
  return static_cast<TextFile*>(cookie)->Seek(offset, whence);
}
int CookieClose(void* cookie) {
  std::unique_ptr<TextFile> file(static_cast<TextFile*>(cookie));
  return file->Close();
}

struct ModeInfo {
  std::string_view mode;
  int flags;
  bool binary;
  const char* stdioMode;  // the mode for fopencookie or fdopen
};

constexpr ModeInfo kModes[] = {
    {"r", O_RDONLY, false, "r"},
    {"w", O_WRONLY | O_CREAT | O_TRUNC, false, "w"},
    {"a", O_WRONLY | O_CREAT | O_APPEND, false, "a"},
    {"r+", O_RDWR, false, "r+"},
    {"w+", O_RDWR | O_CREAT | O_TRUNC, false, "w+"},
    {"a+", O_RDWR | O_CREAT | O_APPEND, false, "a+"},
    {"rb", O_RDONLY, true, "r"},
    {"wb", O_WRONLY | O_CREAT | O_TRUNC, true, "w"},
    {"ab", O_WRONLY | O_CREAT | O_APPEND, true, "a"},
    {"r+b", O_RDWR, true, "r+"},
    {"rb+", O_RDWR, true, "r+"},
    {"w+b", O_RDWR | O_CREAT | O_TRUNC, true, "w+"},
    {"wb+", O_RDWR | O_CREAT | O_TRUNC, true, "w+"},
    {"a+b", O_RDWR | O_CREAT | O_APPEND, true, "a+"},
    {"ab+", O_RDWR | O_CREAT | O_APPEND, true, "a+"},
};

const ModeInfo* FindMode(std::string_view mode) {
  for (const ModeInfo& m : kModes) {
    if (m.mode == mode) return &m;
  }
  return nullptr;
}

UniqueFd OpenExisting(const std::string& host, int flags) {
  return UniqueFd(::open(host.c_str(), flags | O_CLOEXEC, 0666));
}

// Opens a file for a mode that may create it. A symbolic link at the last
// component is replaced by a new file, never written through: the name is
// this program's, the file the link names may be anyone's (folders on the
// way are followed, as a linked folder is a mounted one). A truncating mode
// empties the file only once it holds the file alone: the open, the check
// that no other stream has it open and the truncation are one step, so two
// processes that open one file for writing at the same moment cannot both
// empty it and write into each other's text; the later one is refused
// (EBUSY) as if it had come after.
UniqueFd OpenCreating(const std::string& host, int flags) {
  bool truncates = (flags & O_TRUNC) != 0;
  int base = (flags & ~O_TRUNC) | O_CLOEXEC | O_NOFOLLOW;
  UniqueFd fd;
  // A link put back between the removal and the open is met again: a few
  // rounds, then the open fails as it found it.
  for (int round = 0; round < 4 && !fd; ++round) {
    fd.Reset(::open(host.c_str(), base, 0666));
    if (fd || errno != ELOOP) break;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      errno = ELOOP;
      break;
    }
    if (::unlink(host.c_str()) != 0 && errno != ENOENT) return UniqueFd();
    fd.Reset(::open(host.c_str(), base | O_EXCL, 0666));
    if (!fd && errno != EEXIST) return UniqueFd();
  }
  if (!fd) {
    if (errno == EEXIST) errno = ELOOP;
    return UniqueFd();
  }
  if (!truncates) return fd;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return fd;  // a device is never emptied
  // Emptying a file that another stream has open would replace its content
  // under it: refused, as a replace is. A host that has no locks for this
  // file system leaves only the truncation.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd.get(), F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES)) {
    errno = EBUSY;
    return UniqueFd();
  }
  if (ftruncate(fd.get(), 0) != 0) return UniqueFd();
  return fd;
}

}  // namespace
}  // namespace os2

using namespace os2;
using os2::detail::ResolveForCrt;

extern "C" {

FILE* os2_fopen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const ModeInfo* m = FindMode(mode);
  if (m == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  bool creates = (m->flags & O_CREAT) != 0;
  ResolvedPath resolved;
  if (!ResolveForCrt(path, creates ? Lookup::ParentExists : Lookup::Existing, resolved))
    return nullptr;
  if (resolved.name.empty()) {  // the root of a drive
    errno = EISDIR;
    return nullptr;
  }
  struct stat entry;
  bool isLink = resolved.exists && lstat(resolved.host.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
  if ((m->flags & O_ACCMODE) != O_RDONLY && resolved.exists && !(creates && isLink)) {
    // A read-only file is not opened for writing, whoever asks (the
    // host's super-user would be let through).
    struct stat st;
    if (stat(resolved.host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
        (st.st_mode & S_IWUSR) == 0) {
      errno = EACCES;
      return nullptr;
    }
  }
  UniqueFd fd = creates ? OpenCreating(resolved.host, m->flags) : OpenExisting(resolved.host, m->flags);
  if (!fd) return nullptr;
  struct stat st;
  if (fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fd.Reset();
    errno = EISDIR;
    return nullptr;
  }
  open_files::MarkOpen(fd.get(), m->flags);
  if (m->binary) {
    FILE* f = fdopen(fd.get(), m->stdioMode);
    if (f == nullptr) {
      int err = errno;
      fd.Reset();
      errno = err;
      return nullptr;
    }
    fd.Release();  // the stream owns it now
    return f;
  }
  auto file = std::make_unique<TextFile>(std::move(fd));
  cookie_io_functions_t io{CookieRead, CookieWrite, CookieSeek, CookieClose};
  FILE* f = fopencookie(file.get(), m->stdioMode, io);
  if (f == nullptr) return nullptr;  // the cookie closes its descriptor
  file.release();
  return f;
}

APIRET os2_errno_code(int errnum) { return ApiretFromErrno(errnum, os2_errno::Context::kCreating); }

}  // extern "C"
