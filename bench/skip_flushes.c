/* A diagnosis only, never a way to run: preloaded into the installer, makes
 * every flush to disk return at once without flushing, so that timing an
 * install with and without it shows what its flushes cost on the disk at
 * hand (bench/ratios.sh). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <unistd.h>

int fsync(int fd) {
  (void)fd;
  return 0;
}

int fdatasync(int fd) {
  (void)fd;
  return 0;
}

int sync_file_range(int fd, off_t offset, off_t nbytes, unsigned int flags) {
  (void)fd;
  (void)offset;
  (void)nbytes;
  (void)flags;
  return 0;
}
