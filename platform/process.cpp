/*
 * Builds the process record on first use and puts most of its parts back to their starting state
 * between tests, each through that part's own reset function.
 */
#include "platform/process.h"

#include "common/temp_files.h"
#include "platform/cp/resources.h"
#include "platform/cp/system.h"
#include "platform/pm/backend.h"
#include "platform/pm/window.h"
#include "platform/process_state.h"

namespace os2 {

// Initialisation of the local static runs once, even when several threads call first.
Process& TheProcess() {
  static Process* process = new Process;  // never destroyed (see process_state.h)
  return *process;
}

void ResetProcessForTesting() {
  pm::ResetForTesting();
  pm::SetBackendForTesting(nullptr);
  res::ClearResourcesForTesting();
  ResetSystemForTesting();
  detail::ResetSemaphores();
  prf::CloseKeptConnection();
  prf::ResetDatabaseStateForTesting();
  temp_files::ForgetSweptFoldersForTesting();
}

}  // namespace os2
