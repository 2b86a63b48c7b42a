// The message file: texts for the platform's return codes and the buffer
// rules of DosGetMessage.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/os2_errno.h"
#include "platform/cp/system.h"
#include "platform/os2.h"

namespace {

// Lists the codes by hand, so it also covers codes that a call returns without going through an
// errno. The two tests after it walk the errno table instead. A new code returned directly by a
// call has to be added here to be checked.
TEST(Messages, EveryCodeThePlatformProducesHasAText) {
  const ULONG codes[] = {
      ERROR_FILE_NOT_FOUND,   ERROR_PATH_NOT_FOUND,    ERROR_TOO_MANY_OPEN_FILES, ERROR_ACCESS_DENIED,
      ERROR_INVALID_HANDLE,   ERROR_NOT_ENOUGH_MEMORY, ERROR_INVALID_DRIVE,       ERROR_NOT_SAME_DEVICE,
      ERROR_NO_MORE_FILES,    ERROR_WRITE_PROTECT,     ERROR_NOT_READY,           ERROR_CRC,
      ERROR_SEEK,             ERROR_WRITE_FAULT,       ERROR_READ_FAULT,          ERROR_GEN_FAILURE,
      ERROR_SHARING_VIOLATION, ERROR_NOT_SUPPORTED,    ERROR_FILE_EXISTS,         ERROR_CANNOT_MAKE,
      ERROR_INVALID_PARAMETER, ERROR_BROKEN_PIPE,      ERROR_BUFFER_OVERFLOW,     ERROR_DISK_FULL,
      ERROR_INVALID_NAME,     ERROR_INVALID_LEVEL,     ERROR_DIR_NOT_EMPTY,       ERROR_BUSY,
      ERROR_FILENAME_EXCED_RANGE, ERROR_MR_MID_NOT_FOUND, ERROR_MR_UN_ACC_MSGF,   ERROR_COMMAND_NOT_RECOGNIZED,
      // The named semaphores'.
      ERROR_SEM_NOT_FOUND, ERROR_DUPLICATE_NAME, ERROR_TIMEOUT, ERROR_SEM_OWNER_DIED, ERROR_NOT_OWNER,
  };
  for (ULONG code : codes) {
    const char* text = os2::MessageText(code);
    // Stops the test at a null text, because the strlen below would read through it. The length
    // check leaves the text at most 140 characters: 140 + 9 + 10 = 159, one under the limit.
    ASSERT_NE(text, nullptr) << code;
    // With "SYSnnnn: " and the " rc = nnnn" the caller adds, it fits 160 bytes.
    EXPECT_LT(std::strlen(text) + 9 + 10, 160u) << code;
  }
  EXPECT_STREQ(os2::MessageText(2), "The system cannot find the file specified.");
  EXPECT_STREQ(os2::MessageText(82), "The directory or file cannot be created.");
  EXPECT_STREQ(os2::MessageText(1041),
               "The name specified is not recognized as an internal or external command, operable program or "
               "batch file.");
  // A number without a message gives null, not an empty text, so a caller has to test the pointer
  // before using it. Zero, the code of success, has no text either.
  EXPECT_EQ(os2::MessageText(4242), nullptr);
  EXPECT_EQ(os2::MessageText(0), nullptr);
}

// Walks the errno table itself, so that a row added with a code the message
// file lacks fails here.
TEST(Messages, EveryCodeTheErrnoTableGivesHasAText) {
  for (const os2_errno::Row& row : os2_errno::Rows()) {
    for (uint32_t code : {row.existing, row.creating}) {
      // Success has no text, so the lookup is skipped for it. The check inside keeps a real errno
      // from being mapped to NO_ERROR, which would report a failed call as a success.
      if (code == NO_ERROR) {
        EXPECT_EQ(row.err, 0) << "only the row of no error gives NO_ERROR";
        continue;
      }
      EXPECT_NE(os2::MessageText(code), nullptr) << "errno " << row.err << " gives " << code;
    }
  }
  // Both contexts of an errno the table does not name give a code with a text.
  for (auto context : {os2_errno::Context::kExisting, os2_errno::Context::kCreating}) {
    // EHOSTDOWN stands for an errno without a row, so this reaches the fallback code of each
    // context.
    EXPECT_NE(os2::MessageText(os2::ApiretFromErrno(EHOSTDOWN, context)), nullptr);
  }
}

// The columns of single call sites (reading, listing, renaming onto a free
// name, opening a semaphore) give codes the message file must know too.
TEST(Messages, EveryCodeOfTheCallSiteColumnsHasAText) {
  for (const os2_errno::Row& row : os2_errno::Rows()) {
    for (uint32_t code : {row.reading, row.listing, row.claiming, row.semaphore}) {
      // The same rule as for the two main columns: a zero in one of these columns is accepted only
      // where the errno is zero too.
      if (code == NO_ERROR) {
        EXPECT_EQ(row.err, 0) << "only the row of no error gives NO_ERROR";
        continue;
      }
      EXPECT_NE(os2::MessageText(code), nullptr) << "errno " << row.err << " gives " << code;
    }
  }
}

// The number is printed with four digits, and the file is matched without regard to case or
// folder. A text that does not fit is cut and reported: with 12 bytes, "SYS0002: The" fills the
// buffer exactly. A missing message or file still fills the buffer, with message 317 or 318, while
// the return code tells the failure.
TEST(Messages, GetMessageFillsTheBufferAsTheSystemDoes) {
  struct Case {
    ULONG msgnum;
    const char* file;
    ULONG cbBuf;
    APIRET rc;
    std::string text;
  } cases[] = {
      {2, "OSO001.MSG", 160, NO_ERROR, "SYS0002: The system cannot find the file specified."},
      {82, "oso001.msg", 160, NO_ERROR, "SYS0082: The directory or file cannot be created."},
      {1041, "C:\\OS2\\SYSTEM\\OSO001.MSG", 160, NO_ERROR,
       "SYS1041: The name specified is not recognized as an internal or external command, operable program or "
       "batch file."},
      {2, "OSO001.MSG", 12, ERROR_MR_MSG_TOO_LONG, "SYS0002: The"},
      {2, "OSO001.MSG", 0, ERROR_MR_MSG_TOO_LONG, ""},
      {4242, "OSO001.MSG", 160, ERROR_MR_MID_NOT_FOUND,
       "SYS0317: The system cannot find message 4242 in message file OSO001.MSG."},
      {2, "OTHER.MSG", 160, ERROR_MR_UN_ACC_MSGF, "SYS0318: The system cannot find the message file OTHER.MSG."},
  };
  for (const Case& c : cases) {
    char buf[200];
    // The filler makes a terminator or an overrun visible. The array is 40 bytes longer than the
    // largest size passed, so looking at the byte after the text stays inside it.
    std::memset(buf, '#', sizeof buf);
    // A start value no case expects shows that the length is written on the failing paths too,
    // including the one with a buffer size of 0.
    ULONG len = 9999;
    EXPECT_EQ(DosGetMessage(nullptr, 0, buf, c.cbBuf, c.msgnum, c.file, &len), c.rc) << c.msgnum;
    EXPECT_EQ(len, c.text.size()) << c.msgnum;
    EXPECT_EQ(std::string(buf, len), c.text);
    EXPECT_EQ(buf[len], '#') << "not zero-terminated, nothing past the text";
  }
}

// A null buffer, length pointer or file name is refused, and so is a count of 1 without a table. A
// table that is given is accepted even when the message has no place for an insert, and the text
// stays as it is.
TEST(Messages, GetMessageArguments) {
  char buf[160];
  ULONG len = 0;
  EXPECT_EQ(DosGetMessage(nullptr, 0, nullptr, 160, 2, "OSO001.MSG", &len), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosGetMessage(nullptr, 0, buf, 160, 2, "OSO001.MSG", nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosGetMessage(nullptr, 0, buf, 160, 2, nullptr, &len), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosGetMessage(nullptr, 1, buf, 160, 2, "OSO001.MSG", &len), ERROR_INVALID_PARAMETER);
  char insert[] = "unused";
  PCHAR table[1] = {insert};
  EXPECT_EQ(DosGetMessage(table, 1, buf, 160, 2, "OSO001.MSG", &len), NO_ERROR);
  EXPECT_EQ(std::string(buf, len), "SYS0002: The system cannot find the file specified.");
}

}  // namespace
