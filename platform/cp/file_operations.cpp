// File operations: making a directory, copying and deleting files, and the
// C library's remove and rename by OS/2 path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/host_path.h"
#include "common/open_files.h"
#include "common/temp_files.h"
#include "common/unique_fd.h"
#include "platform/cp/internal.h"
#include "platform/cp/system.h"

namespace os2 {
namespace {

APIRET CopyContent(int from, int to) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = read(from, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ApiretFromErrno(errno, os2_errno::Context::kReading);
    if (n == 0) return NO_ERROR;
    if (APIRET rc = detail::WriteAll(to, buf.data(), static_cast<size_t>(n)); rc != NO_ERROR)
      return rc;
  }
}

}  // namespace
}  // namespace os2

using namespace os2;
using os2::detail::ResolveForCrt;

extern "C" {

APIRET DosCreateDir(PCSZ pszDirName, PVOID peaop2) {
  if (pszDirName == nullptr || peaop2 != nullptr) return ERROR_INVALID_PARAMETER;
  ResolvedPath path;
  if (APIRET rc = ResolvePath(pszDirName, Lookup::ParentExists, path); rc != NO_ERROR) return rc;
  if (path.exists) return ERROR_ACCESS_DENIED;  // as the system answers for an existing entry
  if (mkdir(path.host.c_str(), 0777) != 0)
    return ApiretFromErrno(errno, os2_errno::Context::kCreating);
  return NO_ERROR;
}

APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOptions) {
  if (pszSource == nullptr || pszTarget == nullptr) return ERROR_INVALID_PARAMETER;
  if ((ulOptions & ~(DCPY_EXISTING | DCPY_APPEND | DCPY_FAILEAS)) != 0)
    return ERROR_INVALID_PARAMETER;
  ResolvedPath src, dst;
  if (APIRET rc = ResolvePath(pszSource, Lookup::Existing, src); rc != NO_ERROR) return rc;
  if (APIRET rc = ResolvePath(pszTarget, Lookup::ParentExists, dst); rc != NO_ERROR) return rc;

  // Opened without waiting, so that a pipe is refused rather than waited on.
  UniqueFd in(open(src.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in) return ApiretFromErrno(errno);
  struct stat srcSt;
  if (fstat(in.get(), &srcSt) != 0) return ApiretFromErrno(errno);
  // Only a file is copied: a device or a pipe has no end to copy up to.
  if (!S_ISREG(srcSt.st_mode)) return ERROR_ACCESS_DENIED;

  bool append = (ulOptions & DCPY_APPEND) != 0;
  // A target that is a symbolic link stays one: the file it names is
  // replaced, beside itself. A link that leads nowhere is not followed into
  // the unknown; the copy fails and the link stays.
  std::string target = dst.host;
  struct stat linkSt;
  if (lstat(target.c_str(), &linkSt) == 0 && S_ISLNK(linkSt.st_mode)) {
    char real[PATH_MAX];
    if (realpath(target.c_str(), real) == nullptr) return ApiretFromErrno(errno);
    target = real;
  }
  struct stat dstSt;
  bool dstExists = stat(target.c_str(), &dstSt) == 0;
  if (dstExists) {
    if (!S_ISREG(dstSt.st_mode)) return ERROR_ACCESS_DENIED;  // a folder, device or pipe stays
    if (dstSt.st_dev == srcSt.st_dev && dstSt.st_ino == srcSt.st_ino)
      return ERROR_SHARING_VIOLATION;
    if (!append && !(ulOptions & DCPY_EXISTING)) return ERROR_ACCESS_DENIED;
    if ((dstSt.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;  // a read-only target stays
    if (open_files::CheckNotOpen(target) != 0) return ERROR_SHARING_VIOLATION;
  }

  // The new content goes to a hidden temporary file beside the target, which
  // then takes the target's name in one rename: readers see the old file or
  // the new one, never a part.
  temp_files::TempFile temp;
  if (int e = temp.Create(host_path::Parent(target), temp_files::kCopyPrefix))
    return ApiretFromErrno(e);
  const int out = temp.fd();
  if (append && dstExists) {
    UniqueFd old(open(target.c_str(), O_RDONLY | O_CLOEXEC));
    if (!old) return ApiretFromErrno(errno);
    if (APIRET rc = CopyContent(old.get(), out); rc != NO_ERROR) return rc;
  }
  if (APIRET rc = CopyContent(in.get(), out); rc != NO_ERROR) return rc;
  if (!append) {
    struct timespec times[2] = {srcSt.st_atim, srcSt.st_mtim};
    if (futimens(out, times) != 0) return ApiretFromErrno(errno);
  }
  mode_t mode = (append && dstExists ? dstSt.st_mode : srcSt.st_mode) & 07777 &
                ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if (fchmod(out, mode) != 0) return ApiretFromErrno(errno);
  if (fsync(out) != 0) return ApiretFromErrno(errno);
  if (int e = temp.Close()) return ApiretFromErrno(e);
  // Without DCPY_EXISTING a file that appeared meanwhile is never replaced.
  if (!append && !(ulOptions & DCPY_EXISTING)) {
    if (int e = temp.Rename(target, RENAME_NOREPLACE))
      return ApiretFromErrno(e, os2_errno::Context::kClaiming);
  } else if (int e = temp.Rename(target)) {
    return ApiretFromErrno(e);
  }
  // The new name on disk too, before the caller goes on: a backup made
  // first is there before the file it saves is replaced. A folder that
  // cannot be flushed holds the copy all the same.
  UniqueFd folder(open(host_path::Parent(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) fsync(folder.get());
  return NO_ERROR;
}

APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions) {
  if (pszPathName == nullptr || pInfoBuf == nullptr || flOptions != 0)
    return ERROR_INVALID_PARAMETER;
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  FILESTATUS3 info;
  std::memcpy(&info, pInfoBuf, sizeof info);
  if (info.fdateCreation.value || info.ftimeCreation.value || info.fdateLastAccess.value ||
      info.ftimeLastAccess.value || info.fdateLastWrite.value || info.ftimeLastWrite.value)
    return ERROR_NOT_SUPPORTED;
  // Hidden and system files have no host form; a directory keeps its own.
  if ((info.attrFile & ~(FILE_READONLY | FILE_ARCHIVED)) != 0) return ERROR_ACCESS_DENIED;
  ResolvedPath path;
  if (APIRET rc = ResolvePath(pszPathName, Lookup::Existing, path); rc != NO_ERROR) return rc;
  struct stat st;
  if (stat(path.host.c_str(), &st) != 0) return ApiretFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
  mode_t mode = st.st_mode & 07777;
  if (info.attrFile & FILE_READONLY) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;  // the owner's write bit is what the attribute stands for
  }
  if (mode != (st.st_mode & 07777) && chmod(path.host.c_str(), mode) != 0)
    return ApiretFromErrno(errno);
  return NO_ERROR;
}

APIRET DosDelete(PCSZ pszFile) {
  if (pszFile == nullptr) return ERROR_INVALID_PARAMETER;
  ResolvedPath path;
  if (APIRET rc = ResolvePath(pszFile, Lookup::Existing, path); rc != NO_ERROR) return rc;
  struct stat st;
  if (lstat(path.host.c_str(), &st) != 0) return ApiretFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  // A read-only file is refused, as the system does, until its attribute is cleared.
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
  // An open file stays, whoever has it open.
  if (int e = open_files::Unlink(path.host)) return ApiretFromErrno(e);
  return NO_ERROR;
}

int os2_remove(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  APIRET rc = DosDelete(path);
  if (rc != NO_ERROR) {
    errno = detail::ErrnoFromApiret(rc);
    return -1;
  }
  return 0;
}

int os2_rename(const char* oldPath, const char* newPath) {
  if (oldPath == nullptr || newPath == nullptr) {
    errno = EINVAL;
    return -1;
  }
  ResolvedPath from, to;
  if (!ResolveForCrt(oldPath, Lookup::Existing, from)) return -1;
  if (!ResolveForCrt(newPath, Lookup::ParentExists, to)) return -1;
  if (from.full[0] != to.full[0]) {
    errno = detail::ErrnoFromApiret(ERROR_NOT_SAME_DEVICE);
    return -1;
  }
  if (from.name.empty() || to.name.empty()) {  // a drive's root
    errno = EACCES;
    return -1;
  }
  // An open file is neither renamed nor replaced.
  if (open_files::CheckNotOpen(from.host) != 0 ||
      (to.exists && to.host != from.host && open_files::CheckNotOpen(to.host) != 0)) {
    errno = EBUSY;
    return -1;
  }
  std::string target = to.host;
  if (to.exists && to.host == from.host) {
    // The same entry named in another case: a rename that changes the case.
    std::string_view given(newPath);
    size_t cut = given.find_last_of("\\/:");
    if (cut != std::string_view::npos) given.remove_prefix(cut + 1);
    size_t slash = target.find_last_of('/');
    if (ValidComponent(given) && slash != std::string::npos) {
      target = target.substr(0, slash + 1) + std::string(given);
    }
  }
  // The host's rename replaces an existing target in one step.
  return ::rename(from.host.c_str(), target.c_str());
}

}  // extern "C"
