// The one table from a host errno to the OS/2 return code, for the platform,
// the command interpreter's built-in unpack and the standalone tools alike.
// One errno can stand for different codes: a missing entry is a missing file
// (2) when the entry itself was named, but a missing folder (3) when it was
// being made or written, since then only its folder can be missing. Each
// such difference is a column of the one table: a call site names what it
// was doing, never maps an errno by hand. The codes are those of
// common/os2_return_codes.h.
#pragma once

#include <cstdint>
#include <span>

namespace os2_errno {

// What the call that failed was doing.
enum class Context {
  kExisting,  // using an entry that should be there: open, read, list, remove, rename
  kCreating,  // making or writing an entry in a folder that should be there
  kReading,   // reading the bytes of an open file: a failing device is a read fault
  kListing,   // opening a folder to look into it: a missing one is a missing path
  kClaiming,  // renaming onto a name that must still be free: a taken one is refused
  kSemaphore, // opening a named semaphore's file: a missing one is a missing semaphore
};

struct Row {
  int err;             // 0 for the row of an errno the table does not name
  uint32_t existing;   // the code under Context::kExisting
  uint32_t creating;   // the code under Context::kCreating
  uint32_t reading;    // the code under Context::kReading
  uint32_t listing;    // the code under Context::kListing
  uint32_t claiming;   // the code under Context::kClaiming
  uint32_t semaphore;  // the code under Context::kSemaphore
};

// Every row, the last one for an errno the table does not name.
std::span<const Row> Rows();

uint32_t Code(int err, Context context = Context::kExisting);

}  // namespace os2_errno
