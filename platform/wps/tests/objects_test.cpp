// Workplace Shell objects: folders on the desktop, the installer's six
// requests, updating, replacing, and the requests that must fail.
#include "platform/wps/objects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "install/desktop_objects.h"
#include "platform/cp/system.h"
#include "platform/os2.h"
#include "platform/prf/profile_db.h"
#include "tests/support/temp_system.h"

namespace {

using os2::wps::StoredObject;

// Runs WinCreateObject against an emulated system and checks the outcome from three sides: the
// handle returned, the rows ListObjects reads back and the directories on the host's disk. The
// fixture builds a new system_ for each test, and Create puts the error text of the latest request
// into said_, so said_ must be looked at before the next Create. The installer's requests take
// another path: InstallerRequests composes them and RunRequests sends them in order, without
// capturing the error text. The two tests at the end need no system, as they check only the text
// functions for folder names and setup strings.
class ObjectsTest : public ::testing::Test {
 protected:
  // system_ is already constructed when this runs. A failed ASSERT here keeps the test body from
  // running at all.
  void SetUp() override { ASSERT_EQ(os2::EnsureSystem(), NO_ERROR); }

  // False means either that nothing is there or that the name belongs to something other than a
  // directory. Callers that need to tell the two apart check the file's content as well.
  bool IsDir(const std::string& os2Path) const {
    struct stat info;
    return stat(system_.Host(os2Path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  // Creates an object and keeps what was said on standard error.
  HOBJECT Create(PCSZ cls, PCSZ title, PCSZ setup, PCSZ location, ULONG flags = CO_UPDATEIFEXISTS) {
    // Google Test allows one capture of standard error at a time, so each start needs its matching
    // GetCapturedStderr before the next Create.
    testing::internal::CaptureStderr();
    HOBJECT handle = WinCreateObject(cls, title, setup, location, flags);
    // Replaced on each call, also by an empty text. In ASSERT_NE(Create(...), 0u) << said_ the
    // call is made before the message is put together, so the text belongs to that same request.
    said_ = testing::internal::GetCapturedStderr();
    return handle;
  }

  test_support::TempSystem system_;
  std::string said_;
};

// The installer's six requests, composed as it composes them.
struct Request {
  // The strings own their text, because the setup is composed in a local buffer that lasts for one
  // pass of the loop only.
  std::string cls, title, setup, location;
};

std::vector<Request> InstallerRequests(const std::string& installDir) {
  std::vector<Request> requests;
  for (const DesktopObject& object : kDesktopObjects) {
    char setup[1024];
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a vector.
    EXPECT_EQ(ComposeDesktopSetup(&object, installDir.c_str(), setup, sizeof setup), 1);
    requests.push_back({object.className, object.title, setup, object.location});
  }
  return requests;
}

// The result has one handle per request at the same index, with 0 kept for a failed one, so
// callers can name the failing row. The order matters: the first request makes the folder that the
// later ones lie in.
std::vector<HOBJECT> RunRequests(const std::vector<Request>& requests) {
  std::vector<HOBJECT> handles;
  for (const Request& r : requests) {
    handles.push_back(WinCreateObject(r.cls.c_str(), r.title.c_str(), r.setup.c_str(),
                                      r.location.c_str(), CO_UPDATEIFEXISTS));
  }
  return handles;
}

TEST_F(ObjectsTest, AFolderOnTheDesktopIsARealFolder) {
  HOBJECT folder = Create("WPFolder", "Vorbex for OS/2", "OBJECTID=<VORBEXFOLD>", "<WP_DESKTOP>");
  ASSERT_NE(folder, 0u) << said_;
  // The slash is refused in a file name, so OS/2 becomes OS_2 on the disk.
  EXPECT_TRUE(IsDir("C:\\DESKTOP\\Vorbex for OS_2"));
  std::vector<StoredObject> objects = os2::wps::ListObjects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].handle, folder);
  EXPECT_EQ(objects[0].folder, "C:\\DESKTOP");
  EXPECT_EQ(objects[0].physicalPath, "C:\\DESKTOP\\Vorbex for OS_2");

  // A folder inside it, by object id and by path.
  HOBJECT inner = Create("WPFolder", "Inner\nTwo lines", "", "<VORBEXFOLD>");
  ASSERT_NE(inner, 0u) << said_;
  // The line end in the title becomes a single blank in the directory's name.
  EXPECT_TRUE(IsDir("C:\\DESKTOP\\Vorbex for OS_2\\Inner Two lines"));
  // The path differs in case from the stored one, on purpose: a location given as a path is
  // matched ignoring case.
  HOBJECT byPath = Create("WPFolder", "By path", "", "c:\\desktop\\VORBEX FOR OS_2");
  ASSERT_NE(byPath, 0u) << said_;
  EXPECT_TRUE(IsDir("C:\\DESKTOP\\Vorbex for OS_2\\By path"));
}

TEST_F(ObjectsTest, AnExistingFolderOfTheNameIsReused) {
  system_.WriteFile("C:\\DESKTOP\\My Tools\\note.txt", "mine");
  ASSERT_NE(Create("WPFolder", "My Tools", "", "<WP_DESKTOP>"), 0u) << said_;
  // The note still being there shows that the directory was taken over as it was, neither emptied
  // nor made anew.
  EXPECT_EQ(system_.ReadFile("C:\\DESKTOP\\My Tools\\note.txt"), "mine");
  // A name held by a file cannot become a folder.
  system_.WriteFile("C:\\DESKTOP\\Plain", "a file");
  EXPECT_EQ(Create("WPFolder", "Plain", "", "<WP_DESKTOP>"), 0u);
  EXPECT_EQ(system_.ReadFile("C:\\DESKTOP\\Plain"), "a file");
  EXPECT_FALSE(said_.empty());
}

TEST_F(ObjectsTest, TheInstallersSixRequestsAreKeptWithTheirExactTexts) {
  // Both documents must exist before the requests run, since a shadow of a missing file is
  // refused.
  system_.WriteFile("C:\\VORBEX\\CALDOMIR.DOC", "doc");
  system_.WriteFile("C:\\VORBEX\\TORMILEX.DOC", "doc");
  std::vector<Request> requests = InstallerRequests("C:\\VORBEX");
  std::vector<HOBJECT> handles = RunRequests(requests);
  for (size_t i = 0; i < handles.size(); ++i) EXPECT_NE(handles[i], 0u) << "row " << i + 1;

  std::vector<StoredObject> objects = os2::wps::ListObjects();
  // ASSERT, because the loop below uses one index for objects, requests, handles and ids. A
  // shorter list would be read past its end.
  ASSERT_EQ(objects.size(), requests.size());
  // Only the first two rows carry an object id. The other four have to be recognised by class,
  // title and folder when the installer runs again.
  const char* ids[] = {"<VORBEXFOLD>", "<VORBEX>", "", "", "", ""};
  const std::string folder = "C:\\DESKTOP\\Vorbex for OS_2";
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(objects[i].handle, handles[i]);
    EXPECT_EQ(objects[i].className, requests[i].cls);
    EXPECT_EQ(objects[i].title, requests[i].title);
    EXPECT_EQ(objects[i].setup, requests[i].setup);
    EXPECT_EQ(objects[i].location, requests[i].location);
    EXPECT_EQ(objects[i].objectId, ids[i]);
    // The first object is the installer's folder itself and lies on the desktop; the others lie
    // inside it.
    EXPECT_EQ(objects[i].folder, i == 0 ? std::string("C:\\DESKTOP") : folder);
  }
  EXPECT_EQ(objects[1].setup,
            "MINWIN=DESKTOP;CCVIEW=YES;PROGTYPE=PM;EXENAME=C:\\VORBEX\\VORBEX.EXE;"
            "OBJECTID=<VORBEX>;NOPRINT=YES;");
  EXPECT_EQ(objects[0].physicalPath, folder);
  EXPECT_EQ(objects[1].physicalPath, "");
  EXPECT_EQ(objects[4].physicalPath, "C:\\VORBEX\\CALDOMIR.DOC");
  EXPECT_EQ(objects[5].physicalPath, "C:\\VORBEX\\TORMILEX.DOC");

  // A second install updates every object: the same handles, no new rows.
  std::vector<HOBJECT> again = RunRequests(requests);
  // Compares handle by handle, so it covers both ways of finding an existing object: by id for the
  // first two rows, by class, title and folder for the rest.
  EXPECT_EQ(again, handles);
  EXPECT_EQ(os2::wps::ListObjects().size(), requests.size());
}

TEST_F(ObjectsTest, AnInstallDirectoryAtADriveRootIsKeptAsGiven) {
  system_.WriteFile("C:\\CALDOMIR.DOC", "doc");
  system_.WriteFile("C:\\TORMILEX.DOC", "doc");
  std::vector<Request> requests = InstallerRequests("C:\\");
  std::vector<HOBJECT> handles = RunRequests(requests);
  for (size_t i = 0; i < handles.size(); ++i) EXPECT_NE(handles[i], 0u) << "row " << i + 1;
  std::vector<StoredObject> objects = os2::wps::ListObjects();
  ASSERT_EQ(objects.size(), 6u);
  EXPECT_EQ(objects[3].setup,
            "MINWIN=DESKTOP;CCVIEW=DEFAULT;PROGTYPE=PM;EXENAME=C:\\\\BRENTIVA.EXE;"
            "STARTUPDIR=C:\\;");
  // Unlike the setup text, the path a shadow stands for is kept with a single backslash.
  EXPECT_EQ(objects[4].physicalPath, "C:\\CALDOMIR.DOC");
}

TEST_F(ObjectsTest, UpdateKeepsTheHandleAndTakesTheNewTitleAndSetup) {
  ASSERT_NE(Create("WPFolder", "Vorbex for OS/2", "OBJECTID=<VORBEXFOLD>", "<WP_DESKTOP>"), 0u);
  HOBJECT first =
      Create("WPProgram", "Vorbex", "EXENAME=C:\\A\\VORBEX.EXE;OBJECTID=<VORBEX>;", "<VORBEXFOLD>");
  ASSERT_NE(first, 0u) << said_;
  HOBJECT second = Create("WPProgram", "Vorbex 2", "EXENAME=D:\\B\\VORBEX.EXE;OBJECTID=<vorbex>;",
                          "<VORBEXFOLD>");
  // The second request spells the id in lower case and still finds the first object, so ids are
  // compared ignoring case.
  EXPECT_EQ(second, first) << said_;
  std::vector<StoredObject> objects = os2::wps::ListObjects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1].title, "Vorbex 2");
  EXPECT_EQ(objects[1].setup, "EXENAME=D:\\B\\VORBEX.EXE;OBJECTID=<vorbex>;");
  // The id keeps the spelling of the first request, although the setup stored beside it now has
  // the lower case one.
  EXPECT_EQ(objects[1].objectId, "<VORBEX>");

  // The same object id on another class is not this object.
  EXPECT_EQ(Create("WPFolder", "Vorbex", "OBJECTID=<VORBEX>", "<WP_DESKTOP>"), 0u);
  EXPECT_FALSE(said_.empty());
}

TEST_F(ObjectsTest, ExistingObjectsFollowTheFlags) {
  HOBJECT folder = Create("WPFolder", "Tools", "OBJECTID=<TOOLS>", "<WP_DESKTOP>");
  ASSERT_NE(folder, 0u) << said_;
  HOBJECT program = Create("WPProgram", "Editor", "EXENAME=E.EXE;OBJECTID=<EDIT>", "<TOOLS>");
  ASSERT_NE(program, 0u) << said_;

  EXPECT_EQ(
      Create("WPProgram", "Editor", "EXENAME=F.EXE;OBJECTID=<EDIT>", "<TOOLS>", CO_FAILIFEXISTS),
      0u);
  EXPECT_NE(said_.find("exists"), std::string::npos) << said_;
  // The last row is the program, still with E.EXE: the refused request changed nothing.
  EXPECT_EQ(os2::wps::ListObjects().back().setup, "EXENAME=E.EXE;OBJECTID=<EDIT>");

  HOBJECT replaced = Create("WPProgram", "New editor", "EXENAME=G.EXE;OBJECTID=<EDIT>", "<TOOLS>",
                            CO_REPLACEIFEXISTS);
  ASSERT_NE(replaced, 0u) << said_;
  // Replacing makes a new row, and the handle comes from the row id, so a handle held from before
  // no longer names the object. Updating, in contrast, keeps the handle.
  EXPECT_NE(replaced, program);
  std::vector<StoredObject> objects = os2::wps::ListObjects();
  // Still two rows, the folder and the new program, so the replaced one is gone.
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1].handle, replaced);
  EXPECT_EQ(objects[1].title, "New editor");
  EXPECT_EQ(objects[1].setup, "EXENAME=G.EXE;OBJECTID=<EDIT>");

  // A new id with FAILIFEXISTS is simply created.
  EXPECT_NE(Create("WPProgram", "Other", "OBJECTID=<OTHER>", "<TOOLS>", CO_FAILIFEXISTS), 0u);
  // 7 is none of the CO_ values used here, and the request is refused.
  EXPECT_EQ(Create("WPProgram", "Other", "", "<TOOLS>", 7), 0u);
}

TEST_F(ObjectsTest, ObjectsWithoutAnIdAreKnownByClassTitleAndFolder) {
  ASSERT_NE(Create("WPFolder", "Tools", "OBJECTID=<TOOLS>", "<WP_DESKTOP>"), 0u);
  HOBJECT first = Create("WPProgram", "Viewer", "EXENAME=VIEW.EXE;", "<TOOLS>");
  ASSERT_NE(first, 0u) << said_;
  // The same folder named by its path is the same folder.
  HOBJECT again =
      Create("WPProgram", "Viewer", "EXENAME=VIEW.EXE;PARAMETERS=X;", "C:\\DESKTOP\\tools");
  EXPECT_EQ(again, first) << said_;
  EXPECT_EQ(os2::wps::ListObjects().back().setup, "EXENAME=VIEW.EXE;PARAMETERS=X;");
  // Another title, class or folder is another object.
  HOBJECT otherTitle = Create("WPProgram", "Viewer 2", "EXENAME=VIEW.EXE;", "<TOOLS>");
  HOBJECT otherFolder = Create("WPProgram", "Viewer", "EXENAME=VIEW.EXE;", "<WP_DESKTOP>");
  EXPECT_NE(otherTitle, 0u);
  EXPECT_NE(otherFolder, 0u);
  EXPECT_NE(otherTitle, first);
  EXPECT_NE(otherFolder, first);
  // Four rows: the folder, the first Viewer, Viewer 2 and the Viewer on the desktop. The request
  // that named the folder by its path added none.
  EXPECT_EQ(os2::wps::ListObjects().size(), 4u);
}

TEST_F(ObjectsTest, RequestsThatMustFail) {
  // Used twice: as a location that exists but is a file, and at the end as the target of a shadow
  // that succeeds.
  system_.WriteFile("C:\\VORBEX\\CALDOMIR.DOC", "doc");
  ASSERT_NE(Create("WPFolder", "Vorbex for OS/2", "OBJECTID=<VORBEXFOLD>", "<WP_DESKTOP>"), 0u);
  // Gives the "not a folder" case an id that is known but belongs to a program.
  ASSERT_NE(Create("WPProgram", "Vorbex", "OBJECTID=<VORBEX>", "<VORBEXFOLD>"), 0u);
  struct Case {
    const char* cls;
    const char* title;
    const char* setup;
    const char* location;
    // A part of the expected error text, compared with its case. It catches a request that fails
    // for some other reason than the one meant.
    const char* why;
  };
  // Class names are compared with their case, so wpfolder is refused, although object ids and
  // paths are not. The desktop's own id cannot be claimed by a new folder either.
  const Case cases[] = {
      {"WPNoSuchClass", "X", "", "<WP_DESKTOP>", "object class"},
      {"wpfolder", "X", "", "<WP_DESKTOP>", "class"},
      {"WPProgram", "X", "EXENAME=X.EXE;", "<NOSUCHFOLDER>", "location"},
      {"WPProgram", "X", "EXENAME=X.EXE;", "C:\\NOWHERE", "location"},
      {"WPProgram", "X", "EXENAME=X.EXE;", "C:\\VORBEX\\CALDOMIR.DOC", "location"},
      {"WPProgram", "X", "EXENAME=X.EXE;", "<VORBEX>", "not a folder"},
      {"WPShadow", "MISSING.DOC", "SHADOWID=C:\\VORBEX\\MISSING.DOC;", "<VORBEXFOLD>",
       "does not exist"},
      {"WPShadow", "X", "SHADOWID=C:\\NODIR\\X.DOC;", "<VORBEXFOLD>", "does not exist"},
      {"WPShadow", "X", "", "<VORBEXFOLD>", "SHADOWID"},
      {"WPShadow", "X", "SHADOWID=<NOSUCH>", "<VORBEXFOLD>", "id"},
      {"WPProgram", "X", "OBJECTID=NOBRACKETS", "<VORBEXFOLD>", "object id"},
      {"WPFolder", "X", "OBJECTID=<WP_DESKTOP>", "<WP_DESKTOP>", "object id"},
      {nullptr, "X", "", "<WP_DESKTOP>", "needed"},
      {"WPFolder", nullptr, "", "<WP_DESKTOP>", "needed"},
      {"WPFolder", "X", "", nullptr, "needed"},
  };
  size_t before = os2::wps::ListObjects().size();
  for (const Case& c : cases) {
    EXPECT_EQ(Create(c.cls, c.title, c.setup, c.location), 0u)
        << (c.cls ? c.cls : "null") << " at " << (c.location ? c.location : "null");
    EXPECT_NE(said_.find(c.why), std::string::npos) << said_;
  }
  EXPECT_EQ(os2::wps::ListObjects().size(), before);
  // Some of the refused requests ask for a folder X on the desktop; none may leave its directory
  // behind.
  EXPECT_FALSE(IsDir("C:\\DESKTOP\\X"));

  // The same shadow succeeds once its file is there, and a shadow may stand
  // for another object.
  EXPECT_NE(
      Create("WPShadow", "CALDOMIR.DOC", "SHADOWID=c:\\vorbex\\caldomir.doc;", "<VORBEXFOLD>"), 0u)
      << said_;
  EXPECT_NE(Create("WPShadow", "Vorbex", "SHADOWID=<VORBEX>", "<WP_DESKTOP>"), 0u) << said_;
}

TEST_F(ObjectsTest, AFolderRemovedFromTheDiskIsMadeAgainOnUpdate) {
  HOBJECT folder = Create("WPFolder", "Vorbex for OS/2", "OBJECTID=<VORBEXFOLD>", "<WP_DESKTOP>");
  ASSERT_NE(folder, 0u);
  // rmdir removes only an empty directory. The object's row stays in the profile, so from here on
  // the profile and the disk disagree.
  ASSERT_EQ(rmdir(system_.Host("C:\\DESKTOP\\Vorbex for OS_2").c_str()), 0);
  EXPECT_EQ(Create("WPFolder", "Vorbex for OS/2", "OBJECTID=<VORBEXFOLD>", "<WP_DESKTOP>"), folder);
  EXPECT_TRUE(IsDir("C:\\DESKTOP\\Vorbex for OS_2"));
  ASSERT_EQ(rmdir(system_.Host("C:\\DESKTOP\\Vorbex for OS_2").c_str()), 0);
  // Here the folder is only the location of the new object, and its directory is still made again
  // from the stored row.
  EXPECT_NE(Create("WPProgram", "Vorbex", "OBJECTID=<VORBEX>", "<VORBEXFOLD>"), 0u) << said_;
  EXPECT_TRUE(IsDir("C:\\DESKTOP\\Vorbex for OS_2"));
}

TEST_F(ObjectsTest, ADamagedProfileFailsAndIsKept) {
  std::string damage(8192, '\x5a');
  {
    // Opening for output empties the profile file first, and the end of the block closes the
    // stream, so the damage is on the disk before Create reads it.
    std::ofstream out(os2::prf::ProfilePath(), std::ios::binary);
    out << damage;
  }
  EXPECT_EQ(Create("WPFolder", "Vorbex for OS/2", "OBJECTID=<VORBEXFOLD>", "<WP_DESKTOP>"), 0u);
  EXPECT_FALSE(said_.empty());
  std::ifstream in(os2::prf::ProfilePath(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // An empty ListObjects can mean an empty profile or an unreadable one. Only this comparison
  // shows that the damaged file was not replaced by a fresh one.
  EXPECT_EQ(bytes.str(), damage);
  EXPECT_TRUE(os2::wps::ListObjects().empty());
}

TEST_F(ObjectsTest, ObjectsAndProfileSettingsShareTheFileApart) {
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "key", "value"));
  ASSERT_NE(Create("WPFolder", "Tools", "OBJECTID=<TOOLS>", "<WP_DESKTOP>"), 0u);
  // A null key removes the whole application, which leaves the objects as the only content of the
  // file.
  ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "App", nullptr, nullptr, 0));
  EXPECT_EQ(os2::wps::ListObjects().size(), 1u);
  char buffer[16];
  // With a null application name the query lists the application names, so an empty first string
  // means there are none.
  PrfQueryProfileString(HINI_USERPROFILE, nullptr, nullptr, nullptr, buffer, sizeof buffer);
  EXPECT_EQ(buffer[0], '\0');  // no application appeared from the objects
}

struct NameCase {
  std::string title;
  std::string name;
};

TEST(FolderNameFromTitle, MakesASafeName) {
  // Only blanks are merged: the eight refused characters between x and y give eight underscores.
  // Trailing dots and blanks go in any mix, as in "name . ". With 99 letters before a two-byte
  // character, a cut at 100 would split it, so the name ends at 99 and the tail does not move up.
  const NameCase cases[] = {
      {"Vorbex for OS/2", "Vorbex for OS_2"},
      {"Using\nVorbex", "Using Vorbex"},
      {"a\r\nb\tc", "a b c"},
      {"  lots   of   blanks  ", "lots of blanks"},
      {"x<>:\"|?*\\y", "x________y"},
      {"bell\x07here", "bell_here"},
      {"name...", "name"},
      {"name . ", "name"},
      {"...", "Folder"},
      {"", "Folder"},
      {"\n\n", "Folder"},
      {std::string(300, 'a'), std::string(os2::wps::kMaxFolderName, 'a')},
      // A two-byte character across the limit is dropped whole.
      {std::string(os2::wps::kMaxFolderName - 1, 'b') + "\xc3\xa9" + "tail",
       std::string(os2::wps::kMaxFolderName - 1, 'b')},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(os2::wps::FolderNameFromTitle(c.title), c.name) << "[" << c.title << "]";
    // Checks the name against the platform's own rule for a path component, apart from the
    // expected texts above.
    EXPECT_TRUE(os2::ValidComponent(os2::wps::FolderNameFromTitle(c.title))) << c.title;
  }
}

TEST(ParseSetup, SplitsKeyValuePairs) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* setup;
    Pairs pairs;
  };
  // "PARAMETERS=a=b c" splits at its first '=' only, the empty piece in ";;" gives no pair, and
  // "STARTUPDIR=" keeps its empty value. "=novalue" is dropped because its key is empty.
  const Case cases[] = {
      {"OBJECTID=<VORBEXFOLD>", {{"OBJECTID", "<VORBEXFOLD>"}}},
      {"EXENAME=C:\\V\\V.EXE;OBJECTID=<V>;", {{"EXENAME", "C:\\V\\V.EXE"}, {"OBJECTID", "<V>"}}},
      {"PARAMETERS=a=b c;;STARTUPDIR=;", {{"PARAMETERS", "a=b c"}, {"STARTUPDIR", ""}}},
      {"NOEQUALS;=novalue;K=v", {{"K", "v"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os2::wps::ParseSetup(c.setup), c.pairs) << c.setup;
  }
  // Both keys match ObjectId when case is ignored, so this also settles that the later of two
  // duplicates wins.
  auto pairs = os2::wps::ParseSetup("objectid=<A>;OBJECTID=<B>;");
  const std::string* id = os2::wps::FindSetting(pairs, "ObjectId");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(*id, "<B>");
  EXPECT_EQ(os2::wps::FindSetting(pairs, "EXENAME"), nullptr);
}

}  // namespace
