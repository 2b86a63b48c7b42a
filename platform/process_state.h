// The process record: every piece of state the platform keeps for the
// process, in one place. Each member's type is declared by the part that
// uses it (in that part's internal header), and each part reaches its member
// through one accessor of its own. The record is made on first use and never
// destroyed, so that exit handlers (the back end's, the profile's checkpoint)
// and threads still running at exit find it whole. It lives in the program:
// a back end loaded as a shared object takes the window system, and so this
// record, from the program, so there is one copy.
//
// Only the platform's own sources include this; tests reset it through
// platform/process.h.
#pragma once

#include "platform/cp/internal.h"
#include "platform/pm/internal.h"
#include "platform/prf/connection.h"
#include "platform/prf/profile_db.h"

namespace os2 {

struct Process {
  detail::SystemState system;          // cp/system_root.cpp
  detail::SearchTable searches;        // cp/searches.cpp
  detail::SemaphoreTable semaphores;   // cp/semaphores.cpp
  detail::SleepHooks sleep;            // cp/sleep.cpp
  detail::ResourceState resources;     // cp/resources.cpp
  prf::KeptConnectionState profileConnection;  // prf/connection.cpp
  prf::DatabaseState profile;          // prf/profile_db.cpp
  pm::internal::WindowSystemState windowSystem;  // pm/
};

// The one record of the process.
Process& TheProcess();

}  // namespace os2
