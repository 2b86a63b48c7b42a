// The hidden temporary files a new file is written to before it takes its
// name (unpack's members, DosCopy's targets). A writer that is killed leaves
// its temporary file behind; the next writer into the same folder removes
// it. A leftover is known by its name and by its writer being gone: the
// name holds the writer's process id (prefix, pid, "-", six characters),
// and the writer holds an open-file lock on it while it writes. A file is
// removed only when no process of that id runs and nobody holds it open,
// so neither a writer at work nor a file of anyone else's naming is ever
// touched.
#pragma once

#include <string>

#include "common/unique_fd.h"

namespace temp_files {

// Our prefixes.
inline constexpr const char* kUnpackPrefix = ".unpack-";
inline constexpr const char* kCopyPrefix = ".~copy";

// Creates a temporary file in folder named after prefix and this process,
// open for reading and writing, close-on-exec, and held open (locked) for
// as long as it stays open. First, once per process and folder, removes the
// leftovers of writers that are gone. The descriptor, or -1 with errno;
// path receives the file's path.
int Create(const std::string& folder, const char* prefix, std::string& path);

// Forgets which folders were swept, so that the next Create in each sweeps
// it again; for tests that start afresh (the platform's process reset
// calls it).
void ForgetSweptFoldersForTesting();

// Removes from folder the temporary files of our naming whose writer is
// gone; returns how many.
int RemoveLeftovers(const std::string& folder);

// A temporary file made by Create, removed when it is dropped before it
// took its name, so that no partial file is left posing as anything.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // Create in folder; 0 or an errno value.
  int Create(const std::string& folder, const char* prefix);
  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  // Closes the file (it keeps its temporary name until Rename); 0 or the
  // errno of the close, for a caller that must know the data was taken.
  int Close();
  // Renames the file over target with renameat2's flags (0: replacing what
  // is there, RENAME_NOREPLACE: only onto a free name), then closes it: it
  // stays held (and so is not taken for a killed writer's) until it has its
  // name. From then on it is the target's and is not removed. 0 or an errno
  // value.
  int Rename(const std::string& target, unsigned flags = 0);

 private:
  UniqueFd fd_;
  std::string path_;
};

}  // namespace temp_files
