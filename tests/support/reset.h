// Back to the state of a process that has just started: the installer's
// record zeroed (its open streams closed), no back end, an empty window
// table, no test resources, and every platform cache (root, boot drive,
// current directories, search handles, the kept profile connection)
// forgotten, so that the next call reads the environment again. Test
// fixtures call it when they start and when they end.
#pragma once

namespace test_support {

void ResetEverything();

}  // namespace test_support
