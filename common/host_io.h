// Host descriptor I/O that goes on where a single system call stops short.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace host_io {

// Writes all of size bytes, going on after a partial write or an
// interruption. 0 when all is written, else the errno of the write that
// failed (EIO for a write that took nothing).
inline int WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size > (size_t{1} << 30) ? (size_t{1} << 30) : size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace host_io
