// Open files, as the system sees them: a file that a process has open
// through the system's streams and file calls, or a running program's file,
// cannot be deleted or replaced. Each such descriptor holds a shared lock on
// the whole file on its own open file description (an OFD lock), which the
// host drops when the last descriptor of it closes, also when the process
// dies; a delete or replace first asks whether any lock is held, from this
// process or any other.
#pragma once

#include <string>

namespace open_files {

// Marks a descriptor as an open file for as long as it stays open; flags
// are the ones it was opened with (only the access mode counts). A lock that
// cannot be had (the host refuses it) leaves the file unmarked.
void MarkOpen(int fd, int flags);

// 0 when nobody holds the file at hostPath open; EBUSY when a process does.
// A symbolic link is never open itself, and a name that cannot be opened
// to look (missing, unreadable) is not open.
int CheckNotOpen(const std::string& hostPath);

// Deletes hostPath unless it is open: 0, EBUSY, or unlink's errno.
int Unlink(const std::string& hostPath);

}  // namespace open_files
