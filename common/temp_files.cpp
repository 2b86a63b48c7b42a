/*
 * Makes temporary files whose names carry the writer's process id, and clears away those whose
 * writer has ended. The first Create in a folder sweeps it through RemoveLeftovers, which reads
 * the id back out of a name and asks the system whether that process still runs. A mutex-guarded
 * set remembers the swept folders for the whole process. TempFile wraps Create and unlinks its
 * file on destruction unless Rename has succeeded.
 */
#include "common/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string_view>

#include "common/host_path.h"
#include "common/open_files.h"
#include "common/unique_fd.h"

namespace temp_files {
namespace {

constexpr const char* kPrefixes[] = {kUnpackPrefix, kCopyPrefix};
constexpr size_t kUniquePart = 6;  // mkostemp's XXXXXX

// The writer's process id in a name of our making (prefix, digits, "-",
// six characters); 0 when the name is not one.
pid_t WriterOf(std::string_view name) {
  for (const char* prefix : kPrefixes) {
    std::string_view p(prefix);
    if (name.substr(0, p.size()) != p) continue;
    std::string_view rest = name.substr(p.size());
    size_t dash = rest.find('-');
    // For ".unpack-123-AbC123" rest is "123-AbC123": the dash is at 3 and the size is 3 + 1 + 6 =
    // 10, so the name passes.
    if (dash == 0 || dash == std::string_view::npos || rest.size() != dash + 1 + kUniquePart)
      return 0;
    long long pid = 0;
    for (char c : rest.substr(0, dash)) {
      if (c < '0' || c > '9' || pid > 0x7fffffff) return 0;
      pid = pid * 10 + (c - '0');
    }
    return static_cast<pid_t>(pid);
  }
  return 0;
}

// Signal 0 delivers nothing and only tests for the process; EPERM means it exists but may not be
// signalled.
bool Running(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// The folders swept by this process; never destroyed.
struct Swept {
  std::mutex mutex;
  std::set<std::string> folders;
};

Swept& TheSwept() {
  static Swept* swept = new Swept;
  return *swept;
}

}  // namespace

int RemoveLeftovers(const std::string& folder) {
  int removed = 0;
  UniqueDir dir(opendir(folder.c_str()));
  if (!dir) return 0;
  const pid_t self = getpid();
  while (const dirent* e = readdir(dir.get())) {
    pid_t writer = WriterOf(e->d_name);
    // Ids of 0 or below are dropped before Running, since kill would take them for process groups.
    if (writer <= 0 || writer == self || Running(writer)) continue;
    std::string path = host_path::Join(folder, e->d_name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (open_files::Unlink(path) == 0) ++removed;
  }
  return removed;
}

int Create(const std::string& folder, const char* prefix, std::string& path) {
  {
    Swept& swept = TheSwept();
    // Held through the sweep, so another thread's Create waits until it is done.
    std::lock_guard lock(swept.mutex);
    if (swept.folders.insert(folder).second) RemoveLeftovers(folder);
  }
  std::string name = std::string(prefix) + std::to_string(getpid()) + "-XXXXXX";
  std::string temp = host_path::Join(folder, name);
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  open_files::MarkOpen(fd, O_RDWR);  // mkostemp opens for reading and writing
  path = std::move(temp);
  return fd;
}

void ForgetSweptFoldersForTesting() {
  Swept& swept = TheSwept();
  std::lock_guard lock(swept.mutex);
  swept.folders.clear();
}

TempFile::~TempFile() {
  fd_.Reset();
  if (!path_.empty()) unlink(path_.c_str());
}

int TempFile::Create(const std::string& folder, const char* prefix) {
  std::string path;
  fd_.Reset(temp_files::Create(folder, prefix, path));
  if (!fd_) return errno;
  path_ = std::move(path);
  return 0;
}

int TempFile::Close() {
  if (!fd_) return 0;
  // Release gives up the descriptor first, so the destructor cannot close it a second time.
  return close(fd_.Release()) != 0 ? errno : 0;
}

int TempFile::Rename(const std::string& target, unsigned flags) {
  const int r = flags == 0 ? rename(path_.c_str(), target.c_str())
                           : renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), flags);
  if (r != 0) return errno;
  // Reached only on success: after a failure path_ stays set and the destructor removes the
  // temporary file.
  path_.clear();
  fd_.Reset();
  return 0;
}

}  // namespace temp_files
