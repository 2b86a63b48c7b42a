/* The OS/2 return codes this system gives, defined once, in plain C:
   platform/os2.h hands them to the installer's logic, common/os2_errno.cpp
   maps host errno values onto them, and pack/ exits with them. */
#ifndef OS2_RETURN_CODES_H
#define OS2_RETURN_CODES_H

#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_ACCESS 12
#define ERROR_INVALID_DATA 13
#define ERROR_INVALID_DRIVE 15
#define ERROR_CURRENT_DIRECTORY 16
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_NO_MORE_FILES 18
#define ERROR_WRITE_PROTECT 19
#define ERROR_NOT_READY 21
#define ERROR_CRC 23
#define ERROR_SEEK 25
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_LOCK_VIOLATION 33
#define ERROR_HANDLE_EOF 38
#define ERROR_NOT_SUPPORTED 50
#define ERROR_FILE_EXISTS 80
#define ERROR_CANNOT_MAKE 82
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DEVICE_IN_USE 99
#define ERROR_DRIVE_LOCKED 108
#define ERROR_BROKEN_PIPE 109
#define ERROR_OPEN_FAILED 110
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_INVALID_NAME 123
#define ERROR_INVALID_LEVEL 124
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_PATH_BUSY 148
#define ERROR_BUSY 170
#define ERROR_SEM_OWNER_DIED 105
#define ERROR_SEM_NOT_FOUND 187
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_DUPLICATE_NAME 285
#define ERROR_NOT_OWNER 288
#define ERROR_TIMEOUT 640
#define ERROR_MR_MSG_TOO_LONG 316
#define ERROR_MR_MID_NOT_FOUND 317
#define ERROR_MR_UN_ACC_MSGF 318
#define ERROR_MR_INV_MSGF_FORMAT 319
/* DosQueryCp: the list given cannot hold every code page. */
#define ERROR_CPLIST_TOO_SMALL 473
/* The command interpreter: a command that is neither built in nor found. */
#define ERROR_COMMAND_NOT_RECOGNIZED 1041

#endif
