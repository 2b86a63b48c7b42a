/*
 * Closes the installer's streams, zeroes its record, then resets the window system and the
 * platform layers.
 */
#include "tests/support/reset.h"

#include <stdio.h>
#include <string.h>

#include "app/installer_state.h"
#include "platform/cp/resources.h"
#include "platform/cp/system.h"
#include "platform/pm/backend.h"
#include "platform/pm/window.h"
#include "platform/prf/profile_db.h"

namespace test_support {

void ResetEverything() {
  // Has to precede the memset, which wipes these pointers; null streams are skipped.
  for (FILE* stream :
       {installer.InstallLog, installer.config.workingIn, installer.config.scratchOut}) {
    if (stream) fclose(stream);
  }
  memset(&installer, 0, sizeof installer);
  pm::ResetForTesting();
  pm::SetBackendForTesting(nullptr);
  os2::res::ClearResourcesForTesting();
  os2::ResetSystemForTesting();
  os2::prf::CloseKeptConnection();
}

}  // namespace test_support
