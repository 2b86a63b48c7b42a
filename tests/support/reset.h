// Back to the state of a process that has just started: the installer's
// record zeroed (its open streams closed) and the platform's process record
// reset (platform/process.h): no back end, an empty window table, no test
// resources, and every platform cache (root, boot drive, current
// directories, search and semaphore handles, the kept profile connection,
// profile damage told, folders swept) forgotten, so that the next call reads
// the environment again. Test fixtures call it when they start and when
// they end.
#pragma once

namespace test_support {

void ResetEverything();

}  // namespace test_support
