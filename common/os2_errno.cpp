/*
 * Turns a host errno into the OS/2 return code that fits what the caller was doing. One constant
 * table holds it all: a row for each errno and a column for each context, with a last row for
 * errnos that have none of their own. Code looks up the row first and then lets the context choose
 * the column, while Rows hands out the whole table. Nothing here changes at run time, so calls may
 * come from any thread.
 */
#include "common/os2_errno.h"

#include <cerrno>

#include "common/os2_return_codes.h"

namespace os2_errno {
namespace {

// Short names for the codes of common/os2_return_codes.h, so that a row of
// the table reads across on one line.
constexpr uint32_t kBadHandle = ERROR_INVALID_HANDLE;
// Given for a name with bytes that cannot be converted (EILSEQ) in every column, but for EINVAL
// only when creating; elsewhere EINVAL is a bad parameter.
constexpr uint32_t kBadName = ERROR_INVALID_NAME;
constexpr uint32_t kBadParam = ERROR_INVALID_PARAMETER;
// Stands for EAGAIN, not for EBUSY: a file held open (EBUSY) is a sharing violation, kSharing.
constexpr uint32_t kBusy = ERROR_BUSY;
constexpr uint32_t kCantMake = ERROR_CANNOT_MAKE;
constexpr uint32_t kDenied = ERROR_ACCESS_DENIED;
// Also covers a used-up quota (EDQUOT) and a file grown past the host's limit (EFBIG).
constexpr uint32_t kDiskFull = ERROR_DISK_FULL;
// Not given when creating or claiming, where EEXIST becomes kDenied.
constexpr uint32_t kExists = ERROR_FILE_EXISTS;
// The answer for an errno without a row, except when creating, which gives kWriteFlt.
constexpr uint32_t kGenFail = ERROR_GEN_FAILURE;
constexpr uint32_t kNoFile = ERROR_FILE_NOT_FOUND;
constexpr uint32_t kNoMemory = ERROR_NOT_ENOUGH_MEMORY;
constexpr uint32_t kNoPath = ERROR_PATH_NOT_FOUND;
// Used in one cell only: ENOENT in the semaphore column.
constexpr uint32_t kNoSem = ERROR_SEM_NOT_FOUND;
constexpr uint32_t kNone = NO_ERROR;
constexpr uint32_t kNotEmpty = ERROR_DIR_NOT_EMPTY;
constexpr uint32_t kNotReady = ERROR_NOT_READY;
constexpr uint32_t kNotSupp = ERROR_NOT_SUPPORTED;
constexpr uint32_t kOtherDisk = ERROR_NOT_SAME_DEVICE;
constexpr uint32_t kPipe = ERROR_BROKEN_PIPE;
// EIO does not say which way the data went, so the reading column gives this code and the others
// give kWriteFlt.
constexpr uint32_t kReadFlt = ERROR_READ_FAULT;
constexpr uint32_t kSeek = ERROR_SEEK;
constexpr uint32_t kSharing = ERROR_SHARING_VIOLATION;
constexpr uint32_t kTooLong = ERROR_FILENAME_EXCED_RANGE;
constexpr uint32_t kTooMany = ERROR_TOO_MANY_OPEN_FILES;
constexpr uint32_t kWriteFlt = ERROR_WRITE_FAULT;
constexpr uint32_t kWriteProt = ERROR_WRITE_PROTECT;

// Where the columns differ, the creating column says what the system gives
// for a file or folder being made: its folder missing (3), an entry in the
// way (5, as the system refuses to make a folder that exists), a name the
// host refuses (123), and a write fault for whatever else goes wrong. The
// other columns each differ from the existing one in a single row.
// clang-format off
constexpr Row kTable[] = {
    //             existing    creating    reading     listing     claiming    semaphore
    {0,            kNone,      kNone,      kNone,      kNone,      kNone,      kNone},
    {ENOENT,       kNoFile,    kNoPath,    kNoFile,    kNoPath,    kNoFile,    kNoSem},
    {ENOTDIR,      kNoPath,    kNoPath,    kNoPath,    kNoPath,    kNoPath,    kNoPath},
    {ELOOP,        kNoPath,    kNoPath,    kNoPath,    kNoPath,    kNoPath,    kNoPath},
    {EACCES,       kDenied,    kDenied,    kDenied,    kDenied,    kDenied,    kDenied},
    {EPERM,        kDenied,    kDenied,    kDenied,    kDenied,    kDenied,    kDenied},
    {EISDIR,       kDenied,    kDenied,    kDenied,    kDenied,    kDenied,    kDenied},
    {EROFS,        kWriteProt, kWriteProt, kWriteProt, kWriteProt, kWriteProt, kWriteProt},
    {ENOSPC,       kDiskFull,  kDiskFull,  kDiskFull,  kDiskFull,  kDiskFull,  kDiskFull},
    {EDQUOT,       kDiskFull,  kDiskFull,  kDiskFull,  kDiskFull,  kDiskFull,  kDiskFull},
    {EFBIG,        kDiskFull,  kDiskFull,  kDiskFull,  kDiskFull,  kDiskFull,  kDiskFull},
    {EIO,          kWriteFlt,  kWriteFlt,  kReadFlt,   kWriteFlt,  kWriteFlt,  kWriteFlt},
    {EBUSY,        kSharing,   kSharing,   kSharing,   kSharing,   kSharing,   kSharing},
    {ETXTBSY,      kSharing,   kSharing,   kSharing,   kSharing,   kSharing,   kSharing},
    {EEXIST,       kExists,    kDenied,    kExists,    kExists,    kDenied,    kExists},
    {ENAMETOOLONG, kTooLong,   kTooLong,   kTooLong,   kTooLong,   kTooLong,   kTooLong},
    {EMFILE,       kTooMany,   kTooMany,   kTooMany,   kTooMany,   kTooMany,   kTooMany},
    {ENFILE,       kTooMany,   kTooMany,   kTooMany,   kTooMany,   kTooMany,   kTooMany},
    {ENOMEM,       kNoMemory,  kNoMemory,  kNoMemory,  kNoMemory,  kNoMemory,  kNoMemory},
    {EBADF,        kBadHandle, kBadHandle, kBadHandle, kBadHandle, kBadHandle, kBadHandle},
    {EINVAL,       kBadParam,  kBadName,   kBadParam,  kBadParam,  kBadParam,  kBadParam},
    {EFAULT,       kBadParam,  kBadParam,  kBadParam,  kBadParam,  kBadParam,  kBadParam},
    {ENOTEMPTY,    kNotEmpty,  kNotEmpty,  kNotEmpty,  kNotEmpty,  kNotEmpty,  kNotEmpty},
    {EXDEV,        kOtherDisk, kOtherDisk, kOtherDisk, kOtherDisk, kOtherDisk, kOtherDisk},
    {ENXIO,        kNotReady,  kNotReady,  kNotReady,  kNotReady,  kNotReady,  kNotReady},
    {ENODEV,       kNotReady,  kNotReady,  kNotReady,  kNotReady,  kNotReady,  kNotReady},
    {EAGAIN,       kBusy,      kBusy,      kBusy,      kBusy,      kBusy,      kBusy},
    {EILSEQ,       kBadName,   kBadName,   kBadName,   kBadName,   kBadName,   kBadName},
    {ENOTSUP,      kNotSupp,   kNotSupp,   kNotSupp,   kNotSupp,   kNotSupp,   kNotSupp},
    {ESPIPE,       kSeek,      kSeek,      kSeek,      kSeek,      kSeek,      kSeek},
    {EPIPE,        kPipe,      kPipe,      kPipe,      kPipe,      kPipe,      kPipe},
    {EMLINK,       kCantMake,  kCantMake,  kCantMake,  kCantMake,  kCantMake,  kCantMake},
    // any other errno
    {0,            kGenFail,   kWriteFlt,  kGenFail,   kGenFail,   kGenFail,   kGenFail},
};
// clang-format on

}  // namespace

// The span covers two rows whose err is 0: the first is success and the last is the catch-all, so
// a caller that walks them must tell the last by its position.
std::span<const Row> Rows() { return kTable; }

// The result depends on both arguments: ENOENT gives kNoFile for an existing file but kNoPath when
// creating, since a file being made can only lack its folder.
uint32_t Code(int err, Context context) {
  // Starts at the catch-all row, which stays chosen when the loop finds no match. It must remain
  // last in the table.
  const Row* row = &kTable[std::size(kTable) - 1];
  // The first match wins, so err 0 stops at the success row and never reaches the catch-all, which
  // also carries 0.
  for (const Row& r : kTable) {
    if (r.err == err) {
      row = &r;
      break;
    }
  }
  // Without a default label, a compiler that warns about unhandled enumerators can point here when
  // a context is added.
  switch (context) {
    case Context::kExisting: return row->existing;
    case Context::kCreating: return row->creating;
    case Context::kReading: return row->reading;
    case Context::kListing: return row->listing;
    case Context::kClaiming: return row->claiming;
    case Context::kSemaphore: return row->semaphore;
  }
  // Reached only by a context value that has no case above; it is then treated as kExisting.
  return row->existing;
}

}  // namespace os2_errno
