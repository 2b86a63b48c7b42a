// Reads and writes the user profile of the emulated system ($OS2_ROOT) for
// the end-to-end runs:
//   prf_tool get APP KEY         prints the value, or <unset> when none
//   prf_tool set APP KEY VALUE   stores the value
//   prf_tool hold SEMAPHORE      owns the named mutex semaphore, prints
//                                "held", and keeps it until it is killed
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/os2.h"

int main(int argc, char **argv) {
  if (argc == 4 && strcmp(argv[1], "get") == 0) {
    static const char kUnset[] = "<unset>";
    char value[4096];
    memset(value, 0, sizeof value);
    PrfQueryProfileString(HINI_USERPROFILE, argv[2], argv[3], kUnset, value, sizeof value);
    value[sizeof value - 1] = '\0';
    printf("%s\n", value);
    return 0;
  }
  if (argc == 5 && strcmp(argv[1], "set") == 0) {
    return PrfWriteProfileString(HINI_USERPROFILE, argv[2], argv[3], argv[4]) ? 0 : 1;
  }
  if (argc == 3 && strcmp(argv[1], "hold") == 0) {
    HMTX sem = 0;
    APIRET rc = DosCreateMutexSem(argv[2], &sem, DC_SEM_SHARED, FALSE);
    if (rc == ERROR_DUPLICATE_NAME) rc = DosOpenMutexSem(argv[2], &sem);
    if (rc == NO_ERROR) rc = DosRequestMutexSem(sem, SEM_INDEFINITE_WAIT);
    if (rc != NO_ERROR) return 1;
    printf("held\n");
    fflush(stdout);
    for (;;) pause();
  }
  fprintf(stderr, "usage: prf_tool get APP KEY | prf_tool set APP KEY VALUE | prf_tool hold SEMAPHORE\n");
  return 2;
}
