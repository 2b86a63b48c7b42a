// EnsureDirectory: an existing directory is found however it is typed, a
// missing one is created, and a failure shows one box captioned with the path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/install_sequence.h"
#include "tests/support/step_harness.h"

namespace {

using test_support::StepHarness;

struct Case {
  const char* path;
  int result;
  const char* created;  // OS/2 directory that must exist afterwards, or null
};

TEST(EnsureDirectoryTest, ExistingDirectoriesDriveRootsAndNewDirectories) {
  const Case cases[] = {
      {"C:\\VORBEX", 1, "C:\\VORBEX"},
      {"C:\\VORBEX\\", 1, "C:\\VORBEX"},
      {"C:\\vorbex\\\\", 1, "C:\\VORBEX"},
      {"C:\\", 1, nullptr},
      {"c:\\", 1, nullptr},
      {"D:\\", 1, nullptr},
      {"\\", 1, nullptr},
      {"C:\\NEW\\", 1, "C:\\NEW"},
      {"D:\\TOOLS", 1, "D:\\TOOLS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    StepHarness world;
    world.System().LinkDrive('d', world.System().Base() + "/ddisk");
    world.MakeDir("C:\\VORBEX");
    EXPECT_EQ(EnsureDirectory(world.Dialog(), c.path), c.result);
    EXPECT_EQ(world.Transcript(), std::vector<std::string>{}) << "no box";
    if (c.created) {
      EXPECT_TRUE(world.System().Exists(c.created));
    }
  }
}

TEST(EnsureDirectoryTest, RootOfAMissingDriveIsReportedWithItsPath) {
  StepHarness world({"answer ok"});
  EXPECT_EQ(EnsureDirectory(world.Dialog(), "Q:\\"), 0);
  std::vector<std::string> lines = world.Transcript();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "box error Q:\\");
}

}  // namespace
