/*
 * Closes the installer's open streams, zeroes its record, then resets the platform.
 */
#include "tests/support/reset.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "app/installer_state.h"
#include "platform/process.h"

namespace test_support {

void ResetEverything() {
  for (FILE* stream :
       {installer.InstallLog, installer.config.workingIn, installer.config.scratchOut}) {
    if (stream) fclose(stream);
  }
  // Comes after the closes because it nulls the stream pointers; a second call then skips them.
  memset(&installer, 0, sizeof installer);
  os2::ResetProcessForTesting();
}

}  // namespace test_support
