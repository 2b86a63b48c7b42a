#include "common/os2_errno.h"

#include <cerrno>

namespace os2_errno {
namespace {

// The system's return codes, by the names os2.h gives them.
enum : uint32_t {
  kNoError = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kNotSameDevice = 17,
  kWriteProtect = 19,
  kNotReady = 21,
  kSeek = 25,
  kWriteFault = 29,
  kGenFailure = 31,
  kSharingViolation = 32,
  kNotSupported = 50,
  kFileExists = 80,
  kCannotMake = 82,
  kInvalidParameter = 87,
  kBrokenPipe = 109,
  kDiskFull = 112,
  kInvalidName = 123,
  kDirNotEmpty = 145,
  kBusy = 170,
  kFilenameExcedRange = 206,
};

// Where the columns differ, the creating column says what the system gives
// for a file or folder being made: its folder missing (3), an entry in the
// way (5, as the system refuses to make a folder that exists), a name the
// host refuses (123), and a write fault for whatever else goes wrong.
constexpr Row kTable[] = {
    {0, kNoError, kNoError},
    {ENOENT, kFileNotFound, kPathNotFound},
    {ENOTDIR, kPathNotFound, kPathNotFound},
    {ELOOP, kPathNotFound, kPathNotFound},
    {EACCES, kAccessDenied, kAccessDenied},
    {EPERM, kAccessDenied, kAccessDenied},
    {EISDIR, kAccessDenied, kAccessDenied},
    {EROFS, kWriteProtect, kWriteProtect},
    {ENOSPC, kDiskFull, kDiskFull},
    {EDQUOT, kDiskFull, kDiskFull},
    {EFBIG, kDiskFull, kDiskFull},
    {EIO, kWriteFault, kWriteFault},
    {EBUSY, kSharingViolation, kSharingViolation},
    {ETXTBSY, kSharingViolation, kSharingViolation},
    {EEXIST, kFileExists, kAccessDenied},
    {ENAMETOOLONG, kFilenameExcedRange, kFilenameExcedRange},
    {EMFILE, kTooManyOpenFiles, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles, kTooManyOpenFiles},
    {ENOMEM, kNotEnoughMemory, kNotEnoughMemory},
    {EBADF, kInvalidHandle, kInvalidHandle},
    {EINVAL, kInvalidParameter, kInvalidName},
    {EFAULT, kInvalidParameter, kInvalidParameter},
    {ENOTEMPTY, kDirNotEmpty, kDirNotEmpty},
    {EXDEV, kNotSameDevice, kNotSameDevice},
    {ENXIO, kNotReady, kNotReady},
    {ENODEV, kNotReady, kNotReady},
    {EAGAIN, kBusy, kBusy},
    {EILSEQ, kInvalidName, kInvalidName},
    {ENOTSUP, kNotSupported, kNotSupported},
    {ESPIPE, kSeek, kSeek},
    {EPIPE, kBrokenPipe, kBrokenPipe},
    {EMLINK, kCannotMake, kCannotMake},
    {0, kGenFailure, kWriteFault},  // any other errno
};

}  // namespace

std::span<const Row> Rows() { return kTable; }

uint32_t Code(int err, Context context) {
  const Row* row = &kTable[std::size(kTable) - 1];
  for (const Row& r : kTable) {
    if (r.err == err) {
      row = &r;
      break;
    }
  }
  return context == Context::kCreating ? row->creating : row->existing;
}

}  // namespace os2_errno
