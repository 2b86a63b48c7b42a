#include "common/open_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace open_files {

void MarkOpen(int fd, int flags) {
  struct flock lock = {};
  // A write-only descriptor cannot hold a read lock; either kind blocks
  // the exclusive one a delete asks about.
  lock.l_type = (flags & O_ACCMODE) == O_WRONLY ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_SETLK, &lock);
}

int CheckNotOpen(const std::string& hostPath) {
  struct stat st;
  // Only a file can be open in our sense; a device node is never opened
  // just to ask (opening one can act on the device).
  if (lstat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int rc = fcntl(fd, F_OFD_GETLK, &lock);
  close(fd);
  return rc == 0 && lock.l_type != F_UNLCK ? EBUSY : 0;
}

int Unlink(const std::string& hostPath) {
  if (int e = CheckNotOpen(hostPath)) return e;
  return unlink(hostPath.c_str()) == 0 ? 0 : errno;
}

}  // namespace open_files
