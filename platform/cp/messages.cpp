// The system message file "OSO001.MSG": a text of our own for each return
// code the platform can produce, handed out by DosGetMessage the way the
// system does, as "SYSnnnn: text".
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ascii.h"
#include "platform/cp/internal.h"
#include "platform/cp/system.h"

namespace os2 {
namespace {

// Turns a return code into message text from a table compiled into the program, so no message file
// is ever opened. DosGetMessage checks its arguments, compares the base name of the file asked
// for, looks the code up through MessageText and lets Insert fill the placeholders. An unknown
// file or code still yields readable text, built on the spot, along with an error code. All three
// outcomes meet in one copy step that cuts the text to the caller's buffer. Nothing here is
// modified after start-up, so the calls need no lock and no order.
struct Message {
  ULONG code;
  const char* text;
};

// The lookup is a linear scan, so rows may stand in any order; if a code were listed twice, the
// first row would win. In a text, % followed by a digit from 1 to 9 is a placeholder.
constexpr Message kMessages[] = {
    {ERROR_INVALID_FUNCTION, "The function requested is not supported."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file: too many files are open."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory available to process this command."},
    {ERROR_INVALID_ACCESS, "The access code is not valid."},
    {ERROR_INVALID_DATA, "The data is not valid."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The drive is not ready."},
    {ERROR_CRC, "A data error occurred: the data failed its check."},
    {ERROR_SEEK, "The drive cannot find the requested area of the disk."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of it."},
    {ERROR_HANDLE_EOF, "The end of the file was reached."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file already exists."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DEVICE_IN_USE, "The device is already in use."},
    {ERROR_DRIVE_LOCKED, "The disk is in use or locked by another process."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
    {ERROR_SEM_OWNER_DIED, "The previous owner of the semaphore ended without releasing it."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long for the buffer given."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INVALID_NAME, "The file name, directory name or volume label syntax is incorrect."},
    {ERROR_INVALID_LEVEL, "The system call level is not correct."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_PATH_BUSY, "The path specified cannot be used at this time."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_SEM_NOT_FOUND, "The specified system semaphore name was not found."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name or extension is too long."},
    {ERROR_DUPLICATE_NAME, "The semaphore name is already in use."},
    {ERROR_NOT_OWNER, "The caller does not own the semaphore."},
    {ERROR_MR_MSG_TOO_LONG, "The message is too long for the buffer given."},
    {ERROR_MR_MID_NOT_FOUND, "The system cannot find the message in the message file."},
    {ERROR_MR_UN_ACC_MSGF, "The system cannot find the message file."},
    {ERROR_MR_INV_MSGF_FORMAT, "The message file is not in the correct format."},
    {ERROR_CPLIST_TOO_SMALL, "The code page list is too small for the code pages."},
    {ERROR_TIMEOUT, "The time-out period expired."},
    {ERROR_COMMAND_NOT_RECOGNIZED,
     "The name specified is not recognized as an internal or external command, operable program or "
     "batch file."},
};

constexpr std::string_view kMessageFile = "OSO001.MSG";

// The last component of a file name given with or without its folder.
std::string_view BaseName(std::string_view file) {
  // The colon counts as a separator too, so C:OSO001.MSG gives OSO001.MSG just as
  // C:\OS2\OSO001.MSG does. A name ending in a separator gives an empty view.
  size_t cut = file.find_last_of("\\/:");
  return cut == std::string_view::npos ? file : file.substr(cut + 1);
}

// Replaces %1 ... %9 with the insertion texts; a missing one stays as written.
std::string Insert(std::string_view text, PCHAR* table, ULONG count) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      ULONG n = static_cast<ULONG>(text[i + 1] - '1');
      // The bound is tested first, so table may be null when count is 0. With count 1, %2 gives n
      // = 1 and fails the test; the % and then the 2 are copied as plain characters.
      if (n < count && table[n] != nullptr) {
        out += table[n];
        // Skips the digit, while the loop's own step skips the %. The inserted text is not scanned
        // again, so a %1 inside it stays literal.
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

// Returns a string literal that lives as long as the program and must not be freed, or null for a
// code without a row.
const char* MessageText(ULONG code) {
  for (const Message& m : kMessages) {
    if (m.code == code) return m.text;
  }
  return nullptr;
}

}  // namespace os2

using namespace os2;

extern "C" APIRET DosGetMessage(PCHAR* pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf, ULONG msgnum,
                                PCSZ pszFile, PULONG pcbMsg) {
  if (pBuf == nullptr || pcbMsg == nullptr || pszFile == nullptr) return ERROR_INVALID_PARAMETER;
  // Nine is the limit because a placeholder has a single digit.
  if (cTable > 9 || (cTable > 0 && pTable == nullptr)) return ERROR_INVALID_PARAMETER;
  *pcbMsg = 0;

  APIRET rc = NO_ERROR;
  // Holds the longest case exactly: SYS, ten digits of a 32-bit number, colon, space and
  // terminator make 16. The width 04 is only a minimum, so longer codes print in full.
  char head[16];
  std::string text;
  if (!ascii::EqualIgnoreCase(BaseName(pszFile), kMessageFile)) {
    rc = ERROR_MR_UN_ACC_MSGF;
    std::snprintf(head, sizeof head, "SYS%04u: ", static_cast<unsigned>(rc));
    text = std::string(head) + "The system cannot find the message file " +
           std::string(BaseName(pszFile)) + ".";
  } else if (const char* found = MessageText(msgnum); found == nullptr) {
    // The prefix carries this error's own number; the code asked for appears within the sentence.
    rc = ERROR_MR_MID_NOT_FOUND;
    std::snprintf(head, sizeof head, "SYS%04u: ", static_cast<unsigned>(rc));
    char number[16];
    std::snprintf(number, sizeof number, "%04u", static_cast<unsigned>(msgnum));
    text = std::string(head) + "The system cannot find message " + number + " in message file " +
           std::string(kMessageFile) + ".";
  } else {
    std::snprintf(head, sizeof head, "SYS%04u: ", static_cast<unsigned>(msgnum));
    text = std::string(head) + Insert(found, pTable, cTable);
  }

  // As the system does: at most cbBuf bytes, no terminator added.
  size_t n = text.size();
  // SYS0005: Access is denied. has 26 bytes; with cbBuf 10 the caller gets the first 10, a length
  // of 10 and ERROR_MR_MSG_TOO_LONG.
  if (n > cbBuf) {
    n = cbBuf;
    // An earlier lookup error outranks the truncation and is kept.
    if (rc == NO_ERROR) rc = ERROR_MR_MSG_TOO_LONG;
  }
  std::memcpy(pBuf, text.data(), n);
  *pcbMsg = static_cast<ULONG>(n);
  return rc;
}
