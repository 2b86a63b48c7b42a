// Named mutex semaphores (\SEM32\...), shared by every process that uses
// the same system: each is a file in the system root's sem32 folder. A
// handle is an open file description of it: it holds a shared lock on byte
// 1 while open (so a creator can tell that others have it open), and its
// owner holds the exclusive lock on byte 0. The host drops both when the
// process ends, however it ends; the owner's process id, kept in the file
// while it owns it, tells the next owner that the last one died owning it.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "common/ascii.h"
#include "common/host_path.h"
#include "common/unique_fd.h"
#include "platform/cp/internal.h"
#include "platform/cp/system.h"
#include "platform/os2.h"
#include "platform/process_state.h"

namespace os2 {
namespace {

constexpr off_t kOwnerByte = 0;
constexpr off_t kOpenByte = 1;
constexpr off_t kOwnerPid = 8;  // where the owner's process id is kept
constexpr int kPollMs = 10;

using Handle = detail::SemaphoreHandle;

detail::SemaphoreTable& H() { return TheProcess().semaphores; }

bool Lock(int fd, short type, off_t at, int command) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return fcntl(fd, command, &lock) == 0;
}

// Whether another open file description holds a lock on byte at.
bool OthersHold(int fd, off_t at) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// The semaphore's file: "\SEM32\A\B" is sem32/A_B in the system root,
// the name's letters A-Z in upper case.
APIRET SemaphoreFile(PCSZ name, std::string& path) {
  if (name == nullptr) return ERROR_INVALID_NAME;
  std::string_view n(name);
  constexpr std::string_view kPrefix = "\\SEM32\\";
  if (n.size() <= kPrefix.size() || n.size() > CCHMAXPATH - 1) return ERROR_INVALID_NAME;
  std::string rest;
  for (size_t i = 0; i < n.size(); ++i) {
    char c = ascii::Upper(n[i]);
    if (i < kPrefix.size()) {
      if (c != kPrefix[i]) return ERROR_INVALID_NAME;
      continue;
    }
    if (c == '\\') c = '_';
    if (static_cast<unsigned char>(c) < 0x20 || c == '/') return ERROR_INVALID_NAME;
    rest += c;
  }
  if (APIRET rc = EnsureSystem(); rc != NO_ERROR) return rc;
  std::string folder = host_path::Join(RootDir(), "sem32");
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return ApiretFromErrno(errno);
  path = host_path::Join(folder, rest);
  return NO_ERROR;
}

APIRET OpenHandle(PCSZ name, bool create, HMTX* phmtx) {
  if (phmtx == nullptr) return ERROR_INVALID_PARAMETER;
  std::string path;
  if (APIRET rc = SemaphoreFile(name, path); rc != NO_ERROR) return rc;
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666));
  if (!fd) return ApiretFromErrno(errno, os2_errno::Context::kSemaphore);
  // A semaphore that another process has open exists already.
  if (create && OthersHold(fd.get(), kOpenByte)) return ERROR_DUPLICATE_NAME;
  if (!create && !OthersHold(fd.get(), kOpenByte)) return ERROR_SEM_NOT_FOUND;
  if (!Lock(fd.get(), F_RDLCK, kOpenByte, F_OFD_SETLK)) return ApiretFromErrno(errno);
  std::lock_guard lock(H().mutex);
  HMTX h = H().next++;
  H().all[h] = Handle{fd.Release(), 0};
  *phmtx = h;
  return NO_ERROR;
}

// The handle's descriptor, -1 for no handle; owned receives its count of
// requests not yet released.
int FdOf(HMTX h, ULONG& owned) {
  std::lock_guard lock(H().mutex);
  auto it = H().all.find(h);
  if (it == H().all.end()) return -1;
  owned = it->second.owned;
  return it->second.fd;
}

void SetOwned(HMTX h, ULONG owned) {
  std::lock_guard lock(H().mutex);
  if (auto it = H().all.find(h); it != H().all.end()) it->second.owned = owned;
}

}  // namespace

void detail::ResetSemaphores() {
  std::lock_guard lock(H().mutex);
  for (auto& [handle, h] : H().all) close(h.fd);  // drops both locks
  H().all.clear();
  H().next = 1;
}

}  // namespace os2

using namespace os2;

extern "C" {

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState) {
  if (pszName == nullptr || fState) return ERROR_INVALID_PARAMETER;  // unnamed or owned: not here
  (void)flAttr;  // a named semaphore is shared whatever the flags say
  return OpenHandle(pszName, true, phmtx);
}

APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx) { return OpenHandle(pszName, false, phmtx); }

APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout) {
  ULONG owned = 0;
  int fd = FdOf(hmtx, owned);
  if (fd < 0) return ERROR_INVALID_HANDLE;
  // The owner asking again: one more request to release, not a death (the
  // process id kept in the file is its own).
  if (owned > 0) {
    SetOwned(hmtx, owned + 1);
    return NO_ERROR;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ulTimeout);
  while (!Lock(fd, F_WRLCK, kOwnerByte, F_OFD_SETLK)) {
    if (errno != EAGAIN && errno != EACCES) return ApiretFromErrno(errno);
    if (ulTimeout != SEM_INDEFINITE_WAIT && std::chrono::steady_clock::now() >= deadline)
      return ERROR_TIMEOUT;
    struct timespec pause = {0, kPollMs * 1000000L};
    nanosleep(&pause, nullptr);
  }
  int32_t last = 0;
  bool ownerDied = pread(fd, &last, sizeof last, kOwnerPid) == sizeof last && last != 0;
  int32_t self = static_cast<int32_t>(getpid());
  if (pwrite(fd, &self, sizeof self, kOwnerPid) != sizeof self) {
    int e = errno;
    Lock(fd, F_UNLCK, kOwnerByte, F_OFD_SETLK);
    return ApiretFromErrno(e);
  }
  SetOwned(hmtx, 1);
  return ownerDied ? ERROR_SEM_OWNER_DIED : NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
  ULONG owned = 0;
  int fd = FdOf(hmtx, owned);
  if (fd < 0) return ERROR_INVALID_HANDLE;
  // A handle that does not own it must not clear the real owner's process
  // id, which tells the next owner whether that one died owning it.
  if (owned == 0) return ERROR_NOT_OWNER;
  if (owned > 1) {
    SetOwned(hmtx, owned - 1);
    return NO_ERROR;
  }
  int32_t none = 0;
  if (pwrite(fd, &none, sizeof none, kOwnerPid) != sizeof none) return ApiretFromErrno(errno);
  if (!Lock(fd, F_UNLCK, kOwnerByte, F_OFD_SETLK)) return ApiretFromErrno(errno);
  SetOwned(hmtx, 0);
  return NO_ERROR;
}

APIRET DosCloseMutexSem(HMTX hmtx) {
  int fd;
  {
    std::lock_guard lock(H().mutex);
    auto it = H().all.find(hmtx);
    if (it == H().all.end()) return ERROR_INVALID_HANDLE;
    fd = it->second.fd;
    H().all.erase(it);
  }
  close(fd);  // drops both locks
  return NO_ERROR;
}

}  // extern "C"
