// The process's state as a whole (the record is platform/process_state.h).
#pragma once

namespace os2 {

// Puts the whole process state back as it was at the start, for tests that
// start afresh: no windows, queued messages or back end, no test resources,
// the system root and drives found again, no open searches or semaphore
// handles, no kept profile connection, profile damage told again, and the
// folders swept for leftover temporary files swept again.
void ResetProcessForTesting();

}  // namespace os2
