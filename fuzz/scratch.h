// Scratch files of a target, made to cost as little as possible.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzz_support {

// A new private folder named prefix-XXXXXX, in memory where the machine has
// a writable /dev/shm, else under TMPDIR or /tmp. A target that makes and
// removes files on every run spends more on a disk's file system than on
// the code under test.
inline std::string MakeScratchDir(const char* prefix) {
  struct stat shm {};
  const bool inMemory =
      stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0;
  const char* tmp = getenv("TMPDIR");
  std::string t = std::string(inMemory ? "/dev/shm" : tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                  "/" + prefix + "-XXXXXX";
  if (mkdtemp(t.data()) == nullptr) abort();
  return t;
}

// Makes the host file hold exactly these bytes, written over the old ones in
// place. Neither truncating a file to nothing nor making a new one: on ext4
// the first flushes the file when it is closed and the second searches the
// inode bitmaps, and either cost more than the rest of an execution.
inline void Overwrite(const std::string& host, const uint8_t* data, size_t size) {
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) abort();
  for (size_t at = 0; at < size;) {
    const ssize_t n = pwrite(fd, data + at, size - at, static_cast<off_t>(at));
    if (n <= 0) abort();
    at += static_cast<size_t>(n);
  }
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 || close(fd) != 0) abort();
}

}  // namespace fuzz_support
