// The unpack command, shared by the standalone tool (host paths) and the
// command interpreter's built-in (OS/2 paths):
//
//   unpack PACKFILE [TARGET] [/N:name] [/SHOW]
//
// TARGET a directory: every member goes there under the last component of
// its stored path. TARGET a bare drive ("C:"): every member goes to its
// stored path on that drive, missing directories made. No TARGET: the
// current directory. /N:name (either case) takes only the members whose
// file name equals name, ignoring case; /SHOW lists and writes nothing.
//
// The whole pack is checked (member chain, the stored paths of the chosen
// members) before anything is written. Each member is then written to a
// hidden temporary file beside its target; in batches, the complete files
// are flushed to disk together, renamed over their targets in pack order and
// their directories flushed. The first failure stops the command with every
// earlier member complete and no torn or temporary file left. The pack is
// read as it is needed and a member is decoded through a window of 4 MiB, so
// memory stays the same whatever the size of the pack or its members. A
// member that fits in the window is decoded in full before its place is
// made; in a pack of many, worker threads decode members ahead (a bounded
// number) and write and flush their files while the command places the
// next ones in order, so in a tree the directories of a few later members may
// already be made when a file's write fails. A larger member is written a
// window at a time, so in a tree its directories may already be made when
// damage in its data is found.
//
// Exit codes are OS/2 return codes: 0 success; 2 pack file not found, or no
// member matches /N:; 3 target directory missing; 13 damaged pack; 50 another
// PACK variant; 87 usage; 123 a stored path refused; a write failure gives
// the code of its errno (5 access denied, 112 disk full, 29 otherwise ...).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/os2_return_codes.h"

namespace pack {

// The exit codes, by the names the command's code uses; the values are
// those of common/os2_return_codes.h.
namespace rc {
constexpr int kOk = NO_ERROR;
constexpr int kFileNotFound = ERROR_FILE_NOT_FOUND;
constexpr int kPathNotFound = ERROR_PATH_NOT_FOUND;
constexpr int kAccessDenied = ERROR_ACCESS_DENIED;
constexpr int kNotEnoughMemory = ERROR_NOT_ENOUGH_MEMORY;
constexpr int kInvalidData = ERROR_INVALID_DATA;
constexpr int kWriteProtect = ERROR_WRITE_PROTECT;
constexpr int kWriteFault = ERROR_WRITE_FAULT;
constexpr int kReadFault = ERROR_READ_FAULT;
constexpr int kNotSupported = ERROR_NOT_SUPPORTED;
constexpr int kInvalidParameter = ERROR_INVALID_PARAMETER;
constexpr int kDiskFull = ERROR_DISK_FULL;
constexpr int kInvalidName = ERROR_INVALID_NAME;
constexpr int kNameTooLong = ERROR_FILENAME_EXCED_RANGE;
}  // namespace rc

// A failure: the OS/2 return code and a message in plain words.
struct Failure {
  int code = 0;
  std::string message;
};

// Reads a whole host file; 0 or an errno value. Only a regular file is
// read: a directory gives EISDIR, any other kind (a FIFO, a device, a
// socket) kNotRegularFile, without waiting on it. A file larger than limit
// gives EFBIG. ReadHostFileError words any of them.
constexpr int kNotRegularFile = EMEDIUMTYPE;
int ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t limit = UINT64_MAX);
// "is a directory", "is not a regular file", "is larger than N bytes" or
// the system's text of e.
std::string ReadHostFileError(int e, uint64_t limit = UINT64_MAX);

struct FileStamp {
  uint16_t dosDate = 0;  // both 0: leave the time stamp as the write sets it
  uint16_t dosTime = 0;
  uint8_t attributes = 0;  // read-only is kept; the other bits have no host form
};

// Replaces hostPath with bytes: writes and flushes a hidden temporary file
// beside it, gives it the stamp, and renames it over the target. On any
// failure the temporary file is removed and the target is untouched.
// Returns 0 or an errno value.
int ReplaceFile(const std::string& hostPath, std::span<const uint8_t> bytes,
                const FileStamp& stamp);

// Where the command's paths lead.
class UnpackPlace {
 public:
  virtual ~UnpackPlace() = default;
  // The host path of the pack file as named on the command line.
  virtual bool FindPack(const std::string& name, std::string& host, Failure& failure) = 0;
  // Takes the TARGET word (empty when none was given); tree is set when the
  // members go to their stored paths (a bare drive).
  virtual bool OpenTarget(const std::string& target, bool& tree, Failure& failure) = 0;
  // The host path for a member whose checked stored path has these
  // components; in a directory target only the last counts. In a tree it
  // makes the missing directories on the way (and the last component too
  // when makeDirectory is set). display is the path as a user names it.
  virtual bool PlaceMember(const std::vector<std::string>& components, bool makeDirectory,
                           std::string& host, std::string& display, Failure& failure) = 0;
};

struct UnpackOutput {
  std::FILE* out = stdout;  // the /SHOW listing; with verbose, one line a file
  std::FILE* err = stderr;  // messages, each starting with "unpack: "
  bool verbose = false;
  // Stored names are printed, and /N:name is taken, as UTF-8 (the host's
  // tool); else as they are, code-page text (the system's command).
  bool hostText = false;
};

// The usage text, and its lines after the first (each ends with a line break).
const char* UnpackUsage();
const char* UnpackArgumentsHelp();

// True for a TARGET that is a bare drive ("C:", either case).
bool IsBareDrive(const std::string& target);

// Runs the command with the words after its name; returns the exit code.
int RunUnpack(const std::vector<std::string>& args, UnpackPlace& place,
              const UnpackOutput& output = {});

}  // namespace pack
