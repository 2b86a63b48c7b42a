// run_command: runs one command line through the system's command
// interpreter (built-in unpack and del) on the emulated system that
// OS2_ROOT names, and exits with its return code. The benchmark times the
// built-in unpack with it.
//
//   run_command 'unpack C:\PACKS\TREE.PK@ C:'
#include <cstdio>

#include "platform/os2.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: run_command 'COMMAND LINE'\n", stderr);
    return 87;
  }
  return os2_system(argv[1]);
}
