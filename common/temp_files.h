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

// Removes from folder the temporary files of our naming whose writer is
// gone; returns how many.
int RemoveLeftovers(const std::string& folder);

}  // namespace temp_files
