// The folder on the desktop and the five objects in it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/installer_state.h"
#include "install/desktop_objects.h"
#include "tests/support/step_harness.h"
#include "platform/wps/objects.h"

namespace {

using test_support::StepHarness;
using Lines = std::vector<std::string>;

// The labels of the step's table; the transcripts under tests/e2e hold
// their texts.
const char* Label(size_t i) { return kDesktopObjects[i].label; }

// An installed product in dir: the two documents the shadows stand for.
void SetUpInstall(StepHarness& world, const char* dir) {
  world.MakeDir(dir);
  // CreateDesktopObjects is given only the dialog handle, so the directory reaches it through this
  // global. It has to be set before the call.
  CopyText(installer.installDir, sizeof installer.installDir, dir);
  world.System().WriteFile(std::string(dir) + "\\CALDOMIR.DOC", "doc");
  world.System().WriteFile(std::string(dir) + "\\TORMILEX.DOC", "doc");
}

// The texts the step must pass for C:\VORBEX, written out here on purpose:
// the table's formats are checked against them, not against themselves.
struct Request {
  const char* className;
  const char* title;
  const char* setup;
  const char* location;
};

TEST(DesktopObjectsTest, CreatesTheSixObjectsInOrder) {
  StepHarness world;
  SetUpInstall(world, "C:\\VORBEX");
  EXPECT_EQ(CreateDesktopObjects(world.Dialog()), 1);

  const Request expected[] = {
      {"WPFolder", "Vorbex for OS/2", "OBJECTID=<VORBEXFOLD>", "<WP_DESKTOP>"},
      {"WPProgram", "Vorbex",
       "MINWIN=DESKTOP;CCVIEW=YES;PROGTYPE=PM;EXENAME=C:\\VORBEX\\VORBEX.EXE;OBJECTID=<VORBEX>;"
       "NOPRINT=YES;",
       "<VORBEXFOLD>"},
      {"WPProgram", "Using\nVorbex",
       "MINWIN=DESKTOP;CCVIEW=DEFAULT;PROGTYPE=PM;EXENAME=VIEW.EXE;PARAMETERS=C:\\VORBEX\\VORBEX.INF;",
       "<VORBEXFOLD>"},
      {"WPProgram", "Brentiva\nVorbex",
       "MINWIN=DESKTOP;CCVIEW=DEFAULT;PROGTYPE=PM;EXENAME=C:\\VORBEX\\BRENTIVA.EXE;"
       "STARTUPDIR=C:\\VORBEX;",
       "<VORBEXFOLD>"},
      {"WPShadow", "CALDOMIR.DOC", "SHADOWID=C:\\VORBEX\\CALDOMIR.DOC;", "<VORBEXFOLD>"},
      {"WPShadow", "TORMILEX.DOC", "SHADOWID=C:\\VORBEX\\TORMILEX.DOC;", "<VORBEXFOLD>"},
  };
  std::vector<os2::wps::StoredObject> objects = os2::wps::ListObjects();
  ASSERT_EQ(objects.size(), std::size(expected));
  ASSERT_EQ(std::size(expected), size_t{kDesktopObjectCount});
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(Label(i));
    EXPECT_EQ(objects[i].className, expected[i].className);
    EXPECT_EQ(objects[i].title, expected[i].title);
    EXPECT_EQ(objects[i].setup, expected[i].setup);
    EXPECT_EQ(objects[i].location, expected[i].location);
  }
  EXPECT_EQ(objects[0].objectId, "<VORBEXFOLD>");
  EXPECT_EQ(objects[1].objectId, "<VORBEX>");

  Lines log, transcript;
  for (const DesktopObject& object : kDesktopObjects) {
    const std::string label = object.label;
    log.push_back("Creating " + label + " object");
    transcript.push_back(std::string("text 1004 Creating ") + label + " object");
    transcript.push_back("sleep 500");
  }
  EXPECT_EQ(world.LogLines(), log);
  EXPECT_EQ(world.Transcript(), transcript);
}

// The step composes into the shared buffer: every row fits for the longest
// install directory, and a buffer one byte short is refused, not overrun.
TEST(DesktopObjectsTest, EverySetupFitsTheSharedBufferForTheLongestDirectory) {
  const std::string longest = "C:\\" + std::string(sizeof installer.installDir - 4, 'D');
  ASSERT_EQ(longest.size() + 1, sizeof installer.installDir);
  for (const DesktopObject& object : kDesktopObjects) {
    SCOPED_TRACE(object.label);
    char setup[sizeof installer.text];
    EXPECT_EQ(ComposeDesktopSetup(&object, longest.c_str(), setup, sizeof setup), 1);
    const size_t length = std::strlen(setup);
    std::vector<char> exact(length + 1, '#');
    EXPECT_EQ(ComposeDesktopSetup(&object, longest.c_str(), exact.data(), exact.size()), 1);
    EXPECT_STREQ(exact.data(), setup);
    std::vector<char> shorter(length, '#');
    EXPECT_EQ(ComposeDesktopSetup(&object, longest.c_str(), shorter.data(), shorter.size()), 0);
  }
}

TEST(DesktopObjectsTest, ADriveRootIsNotNormalised) {
  StepHarness world;
  world.System().LinkDrive('d', world.System().Base() + "/drive_d");
  SetUpInstall(world, "D:\\");
  CreateDesktopObjects(world.Dialog());
  std::vector<os2::wps::StoredObject> objects = os2::wps::ListObjects();
  // Index 3 is the highest one read below, so four objects are enough here.
  ASSERT_GE(objects.size(), 4u);
  EXPECT_EQ(objects[1].setup,
            "MINWIN=DESKTOP;CCVIEW=YES;PROGTYPE=PM;EXENAME=D:\\\\VORBEX.EXE;OBJECTID=<VORBEX>;"
            "NOPRINT=YES;");
  EXPECT_EQ(objects[3].setup,
            "MINWIN=DESKTOP;CCVIEW=DEFAULT;PROGTYPE=PM;EXENAME=D:\\\\BRENTIVA.EXE;STARTUPDIR=D:\\;");
}

TEST(DesktopObjectsTest, TheFirstFailureStopsTheRest) {
  struct Case {
    const char* what;
    bool blockFolder;      // a file stands where the folder would be made
    bool withCaldomir;
    size_t created;        // objects made before the failure
    size_t failing;        // index of the failing row
  };
  const Case cases[] = {
      {"folder", true, true, 0, 0},
      {"first shadow", false, false, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepHarness world({"answer ok"});
    SetUpInstall(world, "C:\\VORBEX");
    if (!c.withCaldomir) std::filesystem::remove(world.System().Host("C:\\VORBEX\\CALDOMIR.DOC"));
    if (c.blockFolder) {
      world.MakeDir("C:\\DESKTOP");
      world.System().WriteFile("C:\\DESKTOP\\" + os2::wps::FolderNameFromTitle("Vorbex for OS/2"),
                               "in the way");
    }
    EXPECT_EQ(CreateDesktopObjects(world.Dialog()), 0);
    EXPECT_EQ(os2::wps::ListObjects().size(), c.created);

    std::string failing = std::string("Creating ") + Label(c.failing) + " object";
    Lines log, transcript;
    for (size_t i = 0; i <= c.failing; ++i) {
      log.push_back(std::string("Creating ") + Label(i) + " object");
      transcript.push_back(std::string("text 1004 Creating ") + Label(i) + " object");
      transcript.push_back("sleep 500");
    }
    log.push_back("Error - " + failing + " failed");
    transcript.push_back(std::string("box error ") + Label(c.failing));
    transcript.push_back("boxtext Error @WinCreateObject - no idea why...");
    transcript.push_back("user answer ok");
    transcript.push_back("answer ok");
    EXPECT_EQ(world.LogLines(), log);
    EXPECT_EQ(world.Transcript(), transcript);
    EXPECT_EQ(world.BoxOwners(), (std::vector<HWND>{world.Dialog()}));
  }
}

TEST(DesktopObjectsTest, ASecondInstallUpdatesTheObjects) {
  StepHarness world;
  SetUpInstall(world, "C:\\VORBEX");
  ASSERT_EQ(CreateDesktopObjects(world.Dialog()), 1);
  std::vector<os2::wps::StoredObject> first = os2::wps::ListObjects();

  EXPECT_EQ(CreateDesktopObjects(world.Dialog()), 1);
  std::vector<os2::wps::StoredObject> second = os2::wps::ListObjects();
  // An equal count shows that the second run added no duplicates, including among the objects
  // without an id.
  ASSERT_EQ(second.size(), first.size());
  // The folder and the program, which carry object ids, are the same objects.
  int withIds = 0;
  for (const os2::wps::StoredObject& object : second) {
    // Without an id there is nothing to pair the object with in the first list.
    if (object.objectId.empty()) continue;
    ++withIds;
    bool same = false;
    for (const os2::wps::StoredObject& before : first)
      same = same || (before.objectId == object.objectId && before.handle == object.handle);
    EXPECT_TRUE(same) << object.objectId;
  }
  // Keeps the loop from passing with nothing compared.
  EXPECT_EQ(withIds, 2);
  // The log runs on across both installs, six lines each.
  EXPECT_EQ(world.LogLines().size(), 12u);
}

}  // namespace
