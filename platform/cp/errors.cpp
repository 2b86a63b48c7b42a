// The errno tables: a host errno to the OS/2 return code, and back for the C
// library's calls.
#include "platform/cp/system.h"

#include <cerrno>

#include "platform/cp/internal.h"

namespace os2 {

namespace detail {

int ErrnoFromApiret(APIRET rc) {
  switch (rc) {
    case NO_ERROR: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    default: return EIO;
  }
}

}  // namespace detail

APIRET ApiretFromErrno(int err) {
  struct Entry {
    int err;
    APIRET rc;
  };
  static constexpr Entry kTable[] = {
      {0, NO_ERROR},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {ELOOP, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},
      {EROFS, ERROR_WRITE_PROTECT},
      {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL},
      {EFBIG, ERROR_DISK_FULL},
      {EIO, ERROR_WRITE_FAULT},
      {EBUSY, ERROR_SHARING_VIOLATION},
      {ETXTBSY, ERROR_SHARING_VIOLATION},
      {EEXIST, ERROR_FILE_EXISTS},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EBADF, ERROR_INVALID_HANDLE},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {EFAULT, ERROR_INVALID_PARAMETER},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {EXDEV, ERROR_NOT_SAME_DEVICE},
      {ENXIO, ERROR_NOT_READY},
      {ENODEV, ERROR_NOT_READY},
      {EAGAIN, ERROR_BUSY},
      {EILSEQ, ERROR_INVALID_NAME},
      {ENOTSUP, ERROR_NOT_SUPPORTED},
      {ESPIPE, ERROR_SEEK},
      {EPIPE, ERROR_BROKEN_PIPE},
      {EMLINK, ERROR_CANNOT_MAKE},
  };
  for (const Entry& e : kTable) {
    if (e.err == err) return e.rc;
  }
  return ERROR_GEN_FAILURE;
}

}  // namespace os2
