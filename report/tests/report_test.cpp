// The progress log, the status line and the two boxes, through the headless
// back end.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/installer_state.h"
#include "tests/support/step_harness.h"
#include "report/message_fit.h"
#include "report/report.h"

namespace {

using test_support::StepHarness;
using Lines = std::vector<std::string>;

struct ErrorBoxCase {
  ULONG rc;
  const char* caption;
  const char* text;  // what the box shows
};

TEST(ReportErrorTest, ShowsTheMessageTextAndTheCode) {
  const ErrorBoxCase cases[] = {
      {2, "@Find CONFIG.SYS", "SYS0002: The system cannot find the file specified. rc = 2"},
      {82, "@Calculate config backup",
       "SYS0082: The directory or file cannot be created. rc = 82"},
      // The longest text of the message file still fits whole.
      {1041, "@unpack EXEPACK",
       "SYS1041: The name specified is not recognized as an internal or external command, "
       "operable program or batch file. rc = 1041"},
      // No text for the code: what the message file lookup leaves, then the code.
      {4711, "@Get NOPACK",
       "SYS0317: The system cannot find message 4711 in message file OSO001.MSG. rc = 4711"},
  };
  for (const ErrorBoxCase& c : cases) {
    SCOPED_TRACE(c.rc);
    StepHarness world({"answer ok"});
    EXPECT_EQ(ReportError(world.Dialog(), c.caption, c.rc), ULONG(MBID_OK));
    EXPECT_EQ(world.Transcript(), (Lines{std::string("box error ") + c.caption,
                                         std::string("boxtext ") + c.text, "user answer ok",
                                         "answer ok"}));
    ASSERT_EQ(world.BoxOwners().size(), 1u);
    EXPECT_EQ(world.BoxOwners()[0], world.Dialog());
  }
}

TEST(ReportErrorTest, OwnerZeroIsTheDesktop) {
  StepHarness world({"answer ok", "answer ok"});
  ReportError(0, "@Get boot drive", 15);
  ConfirmAction(0, "Uninstall Zedaved Odarer?");
  EXPECT_EQ(world.BoxOwners(), (std::vector<HWND>{HWND_DESKTOP, HWND_DESKTOP}));
}

TEST(ConfirmActionTest, YesOnlyForOk) {
  StepHarness world({"answer ok", "answer cancel"});
  EXPECT_EQ(ConfirmAction(world.Dialog(), "Uninstall Zedaved Odarer?"), ULONG(MBID_OK));
  EXPECT_NE(ConfirmAction(world.Dialog(), "Confirm delete of *.* files in C:\\VORBEX"),
            ULONG(MBID_OK));
  EXPECT_EQ(world.Transcript(),
            (Lines{"box warning Uninstall Zedaved Odarer?", "boxtext Are You Sure ?",
                   "user answer ok", "answer ok",
                   "box warning Confirm delete of *.* files in C:\\VORBEX",
                   "boxtext Are You Sure ?", "user answer cancel", "answer cancel"}));
  EXPECT_EQ(world.BoxOwners(), (std::vector<HWND>{world.Dialog(), world.Dialog()}));
}

// A message buffer of 160 bytes filled with text, without a terminator when
// the text fills it.
std::string Fit(const std::string& text, const char* suffix) {
  char buffer[160];
  memset(buffer, 0, sizeof buffer);
  memcpy(buffer, text.data(), text.size() < sizeof buffer ? text.size() : sizeof buffer);
  size_t length = FitMessageAndSuffix(buffer, sizeof buffer, suffix);
  EXPECT_LT(length, sizeof buffer);
  EXPECT_EQ(strlen(buffer), length);
  return std::string(buffer, length);
}

TEST(FitMessageTest, ShortensOnlyWhatLeavesNoRoomAndKeepsTheSuffix) {
  // A text that fits stays exactly as it is, line end and all.
  EXPECT_EQ(Fit("SYS0005: Access is denied.", " rc = 5"), "SYS0005: Access is denied. rc = 5");
  EXPECT_EQ(Fit("Two lines.\r\n", " rc = 5"), "Two lines.\r\n rc = 5");

  // 160 characters of words: cut at the last blank before the limit.
  std::string words;
  while (words.size() < 160) words += "word ";
  words.resize(160);
  std::string fitted = Fit(words, " rc = 82");
  EXPECT_EQ(fitted.size(), 157u);  // 30 words with a blank between them, then the suffix
  EXPECT_EQ(fitted.substr(fitted.size() - 8), " rc = 82");
  EXPECT_EQ(fitted.substr(0, 10), "word word ");
  EXPECT_NE(fitted[fitted.size() - 9], ' ');
  EXPECT_LE(fitted.size(), 159u);

  // No blank near the limit: cut at the limit itself, the suffix whole.
  std::string solid(160, 'x');
  std::string cut = Fit(solid, " rc = -2147483648");
  EXPECT_EQ(cut, std::string(159 - 17, 'x') + " rc = -2147483648");

  // Exactly at the limit: nothing is cut.
  std::string exact(159 - 7, 'y');
  EXPECT_EQ(Fit(exact, " rc = 2"), exact + " rc = 2");
  std::string over = exact + "z";
  EXPECT_EQ(Fit(over, " rc = 2"), exact + " rc = 2");
}

TEST(InstallLogTest, WritesCrLfAndNeverUsesTextsAsFormats) {
  StepHarness world;
  LogWrite("%s", "50% of %s");
  LogWrite("Installpath=%s\n", "C:\\INSTALL");
  LogWrite("Deleting %s", "A");
  LogWrite("%s\n", "B");
  EXPECT_EQ(world.Log(), "50% of %sInstallpath=C:\\INSTALL\r\nDeleting AB\r\n");
  CloseInstallLog();
  EXPECT_EQ(installer.InstallLog, nullptr);
  LogWrite("after close\n");  // nothing, and no crash
  CloseInstallLog();
  EXPECT_EQ(world.System().ReadFile("C:\\INSTALL\\install.log"),
            "50% of %sInstallpath=C:\\INSTALL\r\nDeleting AB\r\n");
}

TEST(InstallLogTest, EachOpenTruncatesAndAMissingDirectoryLeavesNoLog) {
  StepHarness world;
  LogWrite("first run\n");
  CloseInstallLog();
  OpenInstallLog();
  LogWrite("second run\n");
  EXPECT_EQ(world.Log(), "second run\r\n");
  CloseInstallLog();

  CopyText(installer.sourceDir, sizeof installer.sourceDir, "C:\\NOWHERE");
  OpenInstallLog();
  EXPECT_EQ(installer.InstallLog, nullptr);
  LogWrite("lost\n");
  ShowStatus(world.Dialog(), "Ready");
  EXPECT_FALSE(world.System().Exists("C:\\NOWHERE\\install.log"));
  EXPECT_EQ(world.Transcript(), (Lines{"text 1004 Ready"}));
}

// The file is read as the run goes (an error box up, a run killed): each
// text is in it when LogWrite returns, a line's first part too.
TEST(InstallLogTest, EachTextIsInTheFileAtOnce) {
  StepHarness world;
  const char* path = "C:\\INSTALL\\install.log";
  struct Step {
    const char* text;
    const char* file;  // the file after it
  } steps[] = {
      {"Install start on Thu Dec 31 16:07:10 2026\n", "Install start on Thu Dec 31 16:07:10 2026\r\n"},
      {"EXEPACK", "Install start on Thu Dec 31 16:07:10 2026\r\nEXEPACK"},
      {"-->>", "Install start on Thu Dec 31 16:07:10 2026\r\nEXEPACK-->>"},
  };
  for (const Step& step : steps) {
    LogWrite("%s", step.text);
    EXPECT_EQ(world.System().ReadFile(path), step.file) << step.text;
  }
}

// A second run started in the same folder while the first has its log open
// runs without a log and leaves the first one's whole.
TEST(InstallLogTest, ALogAnotherRunHoldsIsLeftAlone) {
  StepHarness world;
  LogWrite("first run\n");
  FILE* first = installer.InstallLog;
  OpenInstallLog();
  EXPECT_EQ(installer.InstallLog, nullptr);
  LogWrite("second run\n");  // nothing
  installer.InstallLog = first;
  LogWrite("first again\n");
  EXPECT_EQ(world.System().ReadFile("C:\\INSTALL\\install.log"), "first run\r\nfirst again\r\n");
}

TEST(ShowStatusTest, SetsTheStatusLineAndDoesNotPause) {
  StepHarness world;
  ShowStatus(world.Dialog(), "Create Paths");
  ShowStatus(world.Dialog(), "Ready");
  EXPECT_EQ(world.Transcript(), (Lines{"text 1004 Create Paths", "text 1004 Ready"}));
}

}  // namespace
