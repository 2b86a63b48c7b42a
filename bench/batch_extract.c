/* A durable extractor of a gzip'd tar file, the fair peer of the install's
 * unpacking (bench/ratios.sh): every file is written under a hidden name,
 * write-back is started for each as soon as it is written, then all are
 * flushed, all renamed into place, and each folder flushed once (the
 * "batch" order). Only what the benchmarks pack is handled: regular files
 * and folders in ustar form.
 *
 *   batch_extract ARCHIVE.tgz DIR
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

enum { kBlock = 512, kMaxFiles = 65536, kPathSize = 4096 };

struct placed {
  int fd;
  char *temp;
  char *final;
};

static struct placed files[kMaxFiles];
static size_t nfiles;
static char *folders[kMaxFiles];
static size_t nfolders;

static void die(const char *what, const char *name) {
  fprintf(stderr, "batch_extract: %s %s: %s\n", what, name, strerror(errno));
  exit(1);
}

static void read_full(gzFile in, void *buf, size_t n) {
  if (gzread(in, buf, (unsigned)n) != (int)n) {
    fprintf(stderr, "batch_extract: the archive ends early\n");
    exit(1);
  }
}

/* Makes every folder of path (its last component excluded). */
static void make_parents(char *path) {
  for (char *p = path + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    if (mkdir(path, 0755) != 0 && errno != EEXIST) die("mkdir", path);
    *p = '/';
  }
}

static void note_folder(const char *path) {
  const char *slash = strrchr(path, '/');
  size_t len = slash ? (size_t)(slash - path) : 1;
  for (size_t i = nfolders; i-- > 0;)
    if (strlen(folders[i]) == len && strncmp(folders[i], path, len) == 0) return;
  folders[nfolders++] = strndup(slash ? path : ".", len);
}

static unsigned long long octal(const char *field, size_t n) {
  unsigned long long v = 0;
  for (size_t i = 0; i < n && field[i] >= '0' && field[i] <= '7'; ++i) v = v * 8 + (unsigned)(field[i] - '0');
  return v;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: batch_extract ARCHIVE.tgz DIR\n");
    return 2;
  }
  gzFile in = gzopen(argv[1], "rb");
  if (!in) die("open", argv[1]);
  gzbuffer(in, 1 << 17);
  static char buf[1 << 17];
  char header[kBlock];
  for (;;) {
    read_full(in, header, kBlock);
    if (header[0] == '\0') break;
    char name[kPathSize];
    if (header[345])
      snprintf(name, sizeof name, "%s/%.155s/%.100s", argv[2], header + 345, header);
    else
      snprintf(name, sizeof name, "%s/%.100s", argv[2], header);
    unsigned long long size = octal(header + 124, 12);
    unsigned mode = (unsigned)octal(header + 100, 8) & 0777;
    char type = header[156];
    if (type == '5') {
      make_parents(name);
      if (mkdir(name, mode | 0700) != 0 && errno != EEXIST) die("mkdir", name);
      continue;
    }
    if (type != '0' && type != '\0') {
      fprintf(stderr, "batch_extract: %s is not a file or a folder\n", name);
      return 1;
    }
    if (nfiles == kMaxFiles) {
      fprintf(stderr, "batch_extract: more than %d files\n", kMaxFiles);
      return 1;
    }
    make_parents(name);
    const char *base = strrchr(name, '/') + 1;
    char temp[kPathSize];
    snprintf(temp, sizeof temp, "%.*s.%s.tmp", (int)(base - name), name, base);
    int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) die("create", temp);
    for (unsigned long long left = size; left > 0;) {
      size_t n = left < sizeof buf ? (size_t)left : sizeof buf;
      read_full(in, buf, n);
      if (write(fd, buf, n) != (ssize_t)n) die("write", temp);
      left -= n;
    }
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    size_t pad = (size_t)((kBlock - size % kBlock) % kBlock);
    if (pad) read_full(in, buf, pad);
    files[nfiles++] = (struct placed){fd, strdup(temp), strdup(name)};
  }
  gzclose(in);
  for (size_t i = 0; i < nfiles; ++i) {
    if (fsync(files[i].fd) != 0) die("fsync", files[i].temp);
    if (close(files[i].fd) != 0) die("close", files[i].temp);
  }
  for (size_t i = 0; i < nfiles; ++i) {
    if (rename(files[i].temp, files[i].final) != 0) die("rename", files[i].temp);
    note_folder(files[i].final);
  }
  for (size_t i = 0; i < nfolders; ++i) {
    int fd = open(folders[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) die("flush folder", folders[i]);
    close(fd);
  }
  return 0;
}
