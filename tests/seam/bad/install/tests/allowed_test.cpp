// Fixture of the include check: tests are not looked at.
#include <gtest/gtest.h>
