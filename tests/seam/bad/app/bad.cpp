// Fixture of the include check: one allowed include of each kind, then two
// that break the rule. Kept in this order (the test names the lines).
// clang-format off
#include "app/installer_state.h"
#include "platform/os2.h"
#include <stdio.h>
#include <vector>
#include "platform/pm/window.h"
// clang-format on
