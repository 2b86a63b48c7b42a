// Adding the install directory to CONFIG.SYS's SET PATH statement through a
// working copy, with a numbered backup, written back or saved aside.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/installer_state.h"
#include "install/config_sys.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/step_harness.h"
#include "platform/cp/system.h"

namespace {

using test_support::StepHarness;
using Lines = std::vector<std::string>;

// With the install directory C:\VORBEX, kConfig is the file to be updated and kWorking the copy
// that the pass changes. kScratch takes the pass's output before that replaces the working copy,
// and kAside receives the result when CONFIG.SYS itself is not to be written.
constexpr const char* kConfig = "C:\\CONFIG.SYS";
constexpr const char* kWorking = "C:\\VORBEX\\inst002.tmp";
constexpr const char* kScratch = "C:\\VORBEX\\inst001.tmp";
constexpr const char* kAside = "C:\\VORBEX\\VORBEX.SYS";
// The log line of a pass that adds the directory. It holds both the directory and the statement
// name as they were passed in, so it fits only tests that install into C:\VORBEX.
constexpr const char* kAddLine = "Add - C:\\VORBEX - to - set path= - in copied config.sys";

// The emulated system with this CONFIG.SYS and the install directory C:\VORBEX.
void SetUpConfig(StepHarness& world, const std::string& config) {
  // The directory must exist before an update starts, because the working copy and the scratch
  // file are made inside it.
  world.MakeDir("C:\\VORBEX");
  world.System().WriteFile(kConfig, config);
  CopyText(installer.installDir, sizeof installer.installDir, "C:\\VORBEX");
}

// Each field keeps -1 when its step was never called, which tells a step that did not run from one
// that ran and returned 0. The pipe case of HostileConfigSys relies on this with its expected
// committed of -1.
struct Outcome {
  int prepared = -1;
  int passed = -1;
  int committed = -1;
};

// What the install sequence does: prepare, one pass, commit.
Outcome Update(StepHarness& world, ULONG writeBack,
               const std::function<void()>& beforeCommit = nullptr) {
  Outcome o;
  o.prepared = PrepareConfigSys(world.Dialog());
  // RunInstall has the same gate: without a prepared update there is neither a pass nor a commit.
  // The tests that call the later steps after a failed prepare do so directly, not through this
  // helper.
  if (!o.prepared) return o;
  // The pass's result is kept but does not gate the commit, just as RunInstall ignores it.
  // CommitConfigSys must therefore refuse by itself after a failed pass.
  o.passed = AddToPathStatement("set path=", installer.installDir);
  // The hook runs when the working copy already holds the pass's output, so a test can spoil a
  // file that only the commit still needs.
  if (beforeCommit) beforeCommit();
  o.committed = CommitConfigSys(world.Dialog(), writeBack);
  return o;
}

// A directory standing where a file is expected makes opening or copying to that name fail,
// whatever rights the test runs with. Missing parent directories are made too.
void MakeHostDir(StepHarness& world, const std::string& os2Path) {
  std::filesystem::create_directories(world.System().Host(os2Path));
}

// One statement line and what becomes of it. A row with changed 0 has a null written, because the
// whole file must then stay as it was.
struct Example {
  const char* read;     // the first statement line as read
  bool lineEnd;         // it ends in a line end (else it is the last line)
  const char* written;  // written in its place, with its line end
  int changed;
};

// The rows pin how the directory is looked for: the semicolon before it belongs to the match and
// case does not count. So ";c:\vorbex;" is found, while in "SET PATH=C:\VORBEX;C:\OS2" the
// directory follows the equals sign and is appended again. A separating semicolon is added only
// when the line does not end in one: "C:\OS2\SYSTEM" and "C:\OS2\SYSTEM;" give the same result.
TEST(ConfigSysTest, WorkedExamples) {
  const Example examples[] = {
      {"SET PATH=C:\\OS2;C:\\OS2\\SYSTEM", true, "SET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\VORBEX;", 1},
      {"SET PATH=C:\\OS2;C:\\OS2\\SYSTEM;", true, "SET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\VORBEX;", 1},
      {"set path=c:\\os2;c:\\vorbex;d:\\tools", true, nullptr, 0},
      {"SET PATH=C:\\OS2;C:\\VORBEX", true, nullptr, 0},
      {"SET PATH=C:\\OS2;C:\\VORBEXOLD", true, nullptr, 0},
      {"SET PATH=C:\\VORBEX;C:\\OS2", true, "SET PATH=C:\\VORBEX;C:\\OS2;C:\\VORBEX;", 1},
      {"SET PATH=", true, "SET PATH=;C:\\VORBEX;", 1},
      {"SET PATH=C:\\OS2", false, "SET PATH=C:\\OS2;C:\\VORBEX;", 1},
      // Not statement lines: the name must open the line exactly.
      {" SET PATH=C:\\OS2", true, nullptr, 0},
      {"SET PATH =C:\\OS2", true, nullptr, 0},
      {"REM SET PATH=C:\\OS2", true, nullptr, 0},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.read);
    StepHarness world;
    // A line ahead of the statement shows that the search goes past the first line and copies what
    // it passes over unchanged.
    std::string before = "REM top\r\n";
    // What follows the statement tests the copying of the rest: a SET DPATH line that must not be
    // taken for SET PATH, an empty line, and a last line without a line end that must not gain
    // one.
    std::string after = e.lineEnd ? "SET DPATH=C:\\OS2;\r\n\r\nLIBPATH=.;C:\\OS2\\DLL;" : "";
    std::string original = before + e.read + (e.lineEnd ? "\r\n" : "") + after;
    SetUpConfig(world, original);

    Outcome o = Update(world, 1);
    EXPECT_EQ(o.prepared, 1);
    EXPECT_EQ(o.passed, 1);
    EXPECT_EQ(o.committed, 1);
    // The flag decides what the commit does: 0 leads to the "no alterations required" line, 1 to a
    // backup and a write.
    EXPECT_EQ(installer.configChanged, ULONG(e.changed));
    Lines log = world.LogLines();
    if (e.changed) {
      // The changed line is written with CR LF even when it had no line end: the row "SET
      // PATH=C:\OS2" with lineEnd false ends up as "SET PATH=C:\OS2;C:\VORBEX;" plus CR LF, and
      // after is empty there.
      EXPECT_EQ(world.System().ReadFile(kConfig), before + e.written + "\r\n" + after);
      EXPECT_EQ(world.System().ReadFile("C:\\CONFIG.001"), original);
      EXPECT_EQ(log, (Lines{"Calculated config backup path C:\\CONFIG.001", kAddLine,
                            "Backup C:\\CONFIG.SYS to C:\\CONFIG.001", "Update C:\\CONFIG.SYS"}));
    } else {
      EXPECT_EQ(world.System().ReadFile(kConfig), original);
      // Preparing only chooses and logs the backup's name. The file itself is made by a commit
      // that has a change to write, so an unchanged CONFIG.SYS leaves no backup although the log
      // names one.
      EXPECT_FALSE(world.System().Exists("C:\\CONFIG.001"));
      EXPECT_EQ(log, (Lines{"Calculated config backup path C:\\CONFIG.001",
                            "C:\\CONFIG.SYS is correct - no alterations required"}));
    }
    EXPECT_FALSE(world.System().Exists(kWorking));
    EXPECT_FALSE(world.System().Exists(kScratch));
  }
}

// In the first case only the first of two statements gains the directory. In the second the first
// statement already has it, which ends the matter: the later statement lacks it and still stays as
// it is.
TEST(ConfigSysTest, OnlyTheFirstStatementLineCounts) {
  struct Case {
    const char* original;
    const char* updated;
  };
  const Case cases[] = {
      {"SET PATH=C:\\OS2\r\nSET PATH=C:\\OTHER\r\n",
       "SET PATH=C:\\OS2;C:\\VORBEX;\r\nSET PATH=C:\\OTHER\r\n"},
      {"SET PATH=C:\\OS2;C:\\VORBEX\r\nSET PATH=C:\\OTHER\r\n",
       "SET PATH=C:\\OS2;C:\\VORBEX\r\nSET PATH=C:\\OTHER\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    StepHarness world;
    SetUpConfig(world, c.original);
    ASSERT_EQ(Update(world, 1).committed, 1);
    EXPECT_EQ(world.System().ReadFile(kConfig), c.updated);
  }
}

// The update's progress lives in the installer's record: an update prepared
// and never committed is forgotten when the record is reset, so a later run
// that never prepared has nothing to pass over or commit.
TEST(ConfigSysTest, AnUpdateLeftPreparedDoesNotReachALaterRun) {
  {
    // This harness ends with the block, so the prepared update is abandoned without a commit
    // before the second harness is built.
    StepHarness world;
    SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
    ASSERT_EQ(PrepareConfigSys(world.Dialog()), 1);
  }
  StepHarness world;
  SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
  // Both later steps must return 0 in silence when nothing is prepared; the empty log and
  // transcript below check that neither reports anything.
  EXPECT_EQ(AddToPathStatement("set path=", installer.installDir), 0);
  EXPECT_EQ(CommitConfigSys(world.Dialog(), 1), 0);
  EXPECT_EQ(world.LogLines(), Lines{});
  EXPECT_EQ(world.Transcript(), Lines{});
  EXPECT_EQ(world.System().ReadFile(kConfig), "SET PATH=C:\\OS2\r\n");
}

// The lowest free number is taken, not the one after the highest. With 001 and 003 present the
// choice is 002, and with only 042 present it is 001. The row 1 to 998 reaches the last usable
// number, 999.
TEST(ConfigSysTest, BackupNumbering) {
  struct Case {
    int firstExisting, lastExisting;  // CONFIG.nnn that exist
    int skip;                         // except this one (0: none)
    const char* chosen;
  };
  const Case cases[] = {
      {0, -1, 0, "C:\\CONFIG.001"},
      {1, 3, 2, "C:\\CONFIG.002"},
      {1, 998, 0, "C:\\CONFIG.999"},
      {42, 42, 0, "C:\\CONFIG.001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    StepHarness world;
    SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
    // The row {0, -1} never enters this loop, which gives the case of no earlier backup at all.
    for (int n = c.firstExisting; n <= c.lastExisting; ++n) {
      if (n == c.skip) continue;
      char name[32];
      snprintf(name, sizeof name, "C:\\CONFIG.%03d", n);
      world.System().WriteFile(name, "old");
    }
    ASSERT_EQ(Update(world, 1).committed, 1);
    EXPECT_EQ(world.LogLines().at(0), std::string("Calculated config backup path ") + c.chosen);
    // The backup must hold the text from before the update, so it has to be copied before
    // CONFIG.SYS is overwritten.
    EXPECT_EQ(world.System().ReadFile(c.chosen), "SET PATH=C:\\OS2\r\n");
  }
}

// With all 999 names taken there is no room for a backup, and the update stops while preparing
// instead of going on without one.
TEST(ConfigSysTest, AllBackupNamesTaken) {
  // The scripted answers close the error boxes. A harness built without them belongs to a test
  // that expects no box.
  StepHarness world({"answer ok"});
  SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    snprintf(name, sizeof name, "C:\\CONFIG.%03d", n);
    world.System().WriteFile(name, "old");
  }
  EXPECT_EQ(PrepareConfigSys(world.Dialog()), 0);
  // No line end: the next text follows on the same line.
  EXPECT_EQ(world.Log(),
            "Unable to calculate config backup - config.001 to config.999 all exist already");
  EXPECT_EQ(world.Transcript(),
            (Lines{"text 1004 Read CONFIG.SYS file", "sleep 500",
                   "box error @Calculate config backup",
                   "boxtext SYS0082: The directory or file cannot be created. rc = 82",
                   "user answer ok", "answer ok"}));
  // The backup name is settled before the working copy and the scratch file are made, so this
  // failure has nothing to clean up.
  EXPECT_FALSE(world.System().Exists(kWorking));
  EXPECT_FALSE(world.System().Exists(kScratch));
  EXPECT_EQ(CommitConfigSys(world.Dialog(), 1), 0);
  EXPECT_EQ(world.System().ReadFile(kConfig), "SET PATH=C:\\OS2\r\n");
}

TEST(ConfigSysTest, WriteBack) {
  StepHarness world;
  SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
  // The name 001 is in use, so the backup goes to 002. The check further down that 001 still reads
  // "older" shows that an earlier backup is never overwritten here.
  world.System().WriteFile("C:\\CONFIG.001", "older");
  Outcome o = Update(world, 1);
  EXPECT_EQ(o.committed, 1);
  // The order of the lines matters: the backup is made before CONFIG.SYS is touched, so a failed
  // update still leaves the original text on disk.
  EXPECT_EQ(world.LogLines(),
            (Lines{"Calculated config backup path C:\\CONFIG.002", kAddLine,
                   "Backup C:\\CONFIG.SYS to C:\\CONFIG.002", "Update C:\\CONFIG.SYS"}));
  EXPECT_EQ(world.Transcript(), (Lines{"text 1004 Read CONFIG.SYS file", "sleep 500",
                                       "text 1004 Update CONFIG.SYS done", "sleep 500"}));
  EXPECT_EQ(world.System().ReadFile(kConfig), "SET PATH=C:\\OS2;C:\\VORBEX;\r\n");
  EXPECT_EQ(world.System().ReadFile("C:\\CONFIG.002"), "SET PATH=C:\\OS2\r\n");
  EXPECT_EQ(world.System().ReadFile("C:\\CONFIG.001"), "older");
  EXPECT_FALSE(world.System().Exists(kWorking));
  EXPECT_FALSE(world.System().Exists(kScratch));
  EXPECT_FALSE(world.System().Exists(kAside));
  // A commit must leave both stream pointers in the installer's record null, since the next
  // prepare and the "nothing prepared" refusals work on the same record.
  EXPECT_EQ(installer.config.workingIn, nullptr);
  EXPECT_EQ(installer.config.scratchOut, nullptr);

  // A second run finds the directory there and takes the next free number.
  world.Mark();
  // The log runs on across both updates: four lines from the first and two from this one make six,
  // so the second update's lines are at 4 and 5.
  EXPECT_EQ(Update(world, 1).committed, 1);
  Lines log = world.LogLines();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[4], "Calculated config backup path C:\\CONFIG.003");
  EXPECT_EQ(log[5], "C:\\CONFIG.SYS is correct - no alterations required");
  EXPECT_FALSE(world.System().Exists("C:\\CONFIG.003"));
}

TEST(ConfigSysTest, SaveAside) {
  StepHarness world;
  SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
  EXPECT_EQ(Update(world, 0).committed, 1);
  EXPECT_EQ(world.LogLines(), (Lines{"Calculated config backup path C:\\CONFIG.001", kAddLine,
                                     "Write C:\\VORBEX\\VORBEX.SYS"}));
  EXPECT_EQ(world.Transcript(), (Lines{"text 1004 Read CONFIG.SYS file", "sleep 500",
                                       "text 1004 Required configuration saved", "sleep 500"}));
  EXPECT_EQ(world.System().ReadFile(kAside), "SET PATH=C:\\OS2;C:\\VORBEX;\r\n");
  EXPECT_EQ(world.System().ReadFile(kConfig), "SET PATH=C:\\OS2\r\n");
  EXPECT_FALSE(world.System().Exists("C:\\CONFIG.001"));
  EXPECT_FALSE(world.System().Exists(kWorking));
  EXPECT_FALSE(world.System().Exists(kScratch));
}

TEST(ConfigSysTest, NoChangeWritesNothingWhateverTheCheckBox) {
  // Three ways to have nothing to do: the directory is present, no line is a SET PATH statement,
  // or the file is empty. A missing statement is not added; the file counts as correct.
  const char* configs[] = {"SET PATH=C:\\OS2;C:\\VORBEX;\r\n", "REM no statement\r\nSET DPATH=C:\\;\r\n", ""};
  for (ULONG writeBack : {0u, 1u}) {
    for (const char* config : configs) {
      SCOPED_TRACE(std::string(config) + (writeBack ? " write back" : " aside"));
      StepHarness world;
      SetUpConfig(world, config);
      EXPECT_EQ(Update(world, writeBack).committed, 1);
      EXPECT_EQ(installer.configChanged, 0u);
      EXPECT_EQ(world.LogLines(), (Lines{"Calculated config backup path C:\\CONFIG.001",
                                         "C:\\CONFIG.SYS is correct - no alterations required"}));
      EXPECT_EQ(world.Transcript(),
                (Lines{"text 1004 Read CONFIG.SYS file", "sleep 500",
                       "text 1004 Configuration needs no updating at present", "sleep 500"}));
      EXPECT_EQ(world.System().ReadFile(kConfig), config);
      EXPECT_FALSE(world.System().Exists(kAside));
      EXPECT_FALSE(world.System().Exists("C:\\CONFIG.001"));
      EXPECT_FALSE(world.System().Exists(kWorking));
      EXPECT_FALSE(world.System().Exists(kScratch));
    }
  }
}

// A changed file is written with CR LF after each ended line, so lone line feeds are converted,
// while a lone CR stays an ordinary character. A Ctrl-Z as the last byte is dropped but one inside
// a line is kept, and a last line without a line end stays that way unless it is the changed
// statement.
TEST(ConfigSysTest, LineEndsAndTheFinalCtrlZ) {
  using namespace std::string_literals;
  // "REM " and 4996 letters make 5000 characters, more than one read of 4094 takes in. The line
  // must come out in one piece, with no line end where two reads meet.
  std::string longLine = "REM " + std::string(4996, 'x');  // 5000 characters
  struct Case {
    const char* what;
    std::string original;
    std::string updated;
  };
  // The s suffix keeps the full length of a literal with NUL bytes; a std::string made from the
  // bare literal would stop at the first one. In the row "NUL ending the statement line" the last
  // character is the NUL, not the semicolon before it, so a semicolon is added: ";", NUL,
  // ";C:\VORBEX;".
  const Case cases[] = {
      {"CR LF and a final Ctrl-Z",
       "LIBPATH=.;C:\\OS2\\DLL;\r\nSET PATH=C:\\OS2\r\n\r\nREM a lone CR\rstays\r\nLAST=1\r\n\x1a",
       "LIBPATH=.;C:\\OS2\\DLL;\r\nSET PATH=C:\\OS2;C:\\VORBEX;\r\n\r\nREM a lone CR\rstays\r\nLAST=1\r\n"},
      {"lone line feeds", "LIBPATH=.\nSET PATH=C:\\OS2\nREM \x1a inside\nLAST=1",
       "LIBPATH=.\r\nSET PATH=C:\\OS2;C:\\VORBEX;\r\nREM \x1a inside\r\nLAST=1"},
      {"a 5000-character line", longLine + "\r\nSET PATH=C:\\OS2\r\n" + longLine,
       longLine + "\r\nSET PATH=C:\\OS2;C:\\VORBEX;\r\n" + longLine},
      // A NUL byte, as a careless editor or a damaged disk leaves it, is an
      // ordinary byte of its line: it neither ends the line nor hides the
      // statement.
      {"NUL in a line before the statement", "REM a\0b\r\nSET PATH=C:\\OS2\r\nLAST=1\r\n"s,
       "REM a\0b\r\nSET PATH=C:\\OS2;C:\\VORBEX;\r\nLAST=1\r\n"s},
      {"NUL alone on a line before the statement", "\0\r\nSET PATH=C:\\OS2\r\n"s,
       "\0\r\nSET PATH=C:\\OS2;C:\\VORBEX;\r\n"s},
      {"NUL in the statement line", "SET PATH=C:\\OS2\0X;C:\\TOOLS\r\nLAST=1\r\n"s,
       "SET PATH=C:\\OS2\0X;C:\\TOOLS;C:\\VORBEX;\r\nLAST=1\r\n"s},
      {"NUL ending the statement line", "SET PATH=C:\\OS2;\0\r\nLAST=1\r\n"s,
       "SET PATH=C:\\OS2;\0;C:\\VORBEX;\r\nLAST=1\r\n"s},
      {"NUL in the directory already present", "SET PATH=C:\\OS2;C:\\VOR\0BEX\r\n"s,
       "SET PATH=C:\\OS2;C:\\VOR\0BEX;C:\\VORBEX;\r\n"s},
      {"NUL after the statement line", "SET PATH=C:\\OS2\r\nREM \0\0\r\nLAST=\0"s,
       "SET PATH=C:\\OS2;C:\\VORBEX;\r\nREM \0\0\r\nLAST=\0"s},
      {"NUL as the last byte, no line end", "SET PATH=C:\\OS2\r\n\0"s,
       "SET PATH=C:\\OS2;C:\\VORBEX;\r\n\0"s},
      {"NULs across a long line", "REM "s + std::string(5000, '\0') + "\r\nSET PATH=C:\\OS2\r\n",
       "REM "s + std::string(5000, '\0') + "\r\nSET PATH=C:\\OS2;C:\\VORBEX;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepHarness world;
    SetUpConfig(world, c.original);
    EXPECT_EQ(Update(world, 1).committed, 1);
    EXPECT_EQ(world.System().ReadFile(kConfig), c.updated);
    // The backup is compared with the original byte for byte: the line end conversion and the
    // dropped Ctrl-Z apply only to the updated file.
    EXPECT_EQ(world.System().ReadFile("C:\\CONFIG.001"), c.original);
  }
}

TEST(ConfigSysTest, StatementLinesLongerThanOneRead) {
  // Entries past the first read of 4094 characters.
  std::string entries;
  // Each entry is at least 12 characters, as in ";C:\TOOLS\T0", and the loop stops once there are
  // 5000 or more. A statement built with them therefore ends beyond the first read.
  for (int i = 0; entries.size() < 5000; ++i) entries += ";C:\\TOOLS\\T" + std::to_string(i);
  std::string head = "SET PATH=C:\\OS2" + entries;
  // ";C:\VORBEX" standing across the end of the first read.
  std::string across = "SET PATH=" + std::string(4088 - 9, 'p') + ";C:\\VORBEX;D:\\" + entries;
  // "SET PATH=" is 9 characters and the filler brings the line to 4088, so the 10 characters of
  // ";C:\VORBEX" stand at 4088 to 4097. The first read ends at 4093 and holds ";C:\VO"; "RBEX"
  // comes with the next. These two asserts fail if the numbers are changed so that the match no
  // longer straddles the boundary.
  ASSERT_LT(across.find(";C:\\VORBEX"), 4094u);
  ASSERT_GT(across.find(";C:\\VORBEX") + 10, 4094u);
  struct Case {
    const char* what;
    std::string original;
    std::string updated;
  };
  // The directory and the closing semicolon must be judged on the whole line. A search made read
  // by read would miss the match that lies across two reads and add the directory a second time.
  const Case cases[] = {
      {"directory absent", "REM\r\n" + head + "\r\nLAST=1\r\n",
       "REM\r\n" + head + ";C:\\VORBEX;\r\nLAST=1\r\n"},
      {"absent, last line without line end", head, head + ";C:\\VORBEX;\r\n"},
      {"absent, ending in a semicolon", head + ";\r\n", head + ";C:\\VORBEX;\r\n"},
      {"present after the first read", head + ";c:\\vorbex\r\n", head + ";c:\\vorbex\r\n"},
      {"present across the end of the first read", across + "\r\n", across + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepHarness world;
    SetUpConfig(world, c.original);
    EXPECT_EQ(Update(world, 1).committed, 1);
    EXPECT_EQ(world.System().ReadFile(kConfig), c.updated);
    // A row whose two texts are equal is one where the directory was found, so the expected flag
    // follows from the row itself.
    EXPECT_EQ(installer.configChanged, c.original == c.updated ? 0u : 1u);
  }
}

TEST(ConfigSysTest, ALaterPieceOfALongLineIsNeverTheStatement) {
  // "REM " and 4090 letters fill exactly one read of 4094, so "SET PATH=C:\ELSEWHERE" opens the
  // second read. It looks like a statement there but is the middle of a line. Were it accepted, it
  // would also count as the first statement and the real one below would be left alone.
  std::string rem = "REM " + std::string(4090, 'r') + "SET PATH=C:\\ELSEWHERE";
  StepHarness world;
  SetUpConfig(world, rem + "\r\nSET PATH=C:\\OS2\r\n");
  EXPECT_EQ(Update(world, 1).committed, 1);
  EXPECT_EQ(world.System().ReadFile(kConfig), rem + "\r\nSET PATH=C:\\OS2;C:\\VORBEX;\r\n");
}

TEST(ConfigSysTest, LowerCaseNameKeepsItsCase) {
  StepHarness world;
  SetUpConfig(world, "");
  // SetUpConfig has written the upper-case name. It is removed so that the lower-case file is the
  // only CONFIG.SYS to be found.
  std::filesystem::remove(world.System().Host(kConfig));
  world.System().WriteFile("C:\\config.sys", "set path=c:\\os2\r\n");
  EXPECT_EQ(Update(world, 1).committed, 1);
  EXPECT_EQ(world.LogLines(),
            (Lines{"Calculated config backup path C:\\CONFIG.001", kAddLine,
                   "Backup C:\\config.sys to C:\\CONFIG.001", "Update C:\\config.sys"}));
  // The file is written back under the name it was found by and the statement keeps its own case;
  // only the added directory is spelled as in installDir.
  EXPECT_EQ(world.System().ReadFile("C:\\config.sys"), "set path=c:\\os2;C:\\VORBEX;\r\n");
  EXPECT_FALSE(world.System().Exists("C:\\CONFIG.SYS"));
}

TEST(ConfigSysTest, AnotherBootDrive) {
  // CONFIG.SYS is the boot drive's, here D:, and its backup goes beside it, while the install
  // directory stays on C:. SetUpConfig is not used because it would put a CONFIG.SYS on C: as
  // well.
  StepHarness world;
  world.System().LinkDrive('d', world.System().Base() + "/drive_d");
  setenv("OS2_BOOT_DRIVE", "D", 1);
  os2::ResetSystemForTesting();
  world.MakeDir("C:\\VORBEX");
  CopyText(installer.installDir, sizeof installer.installDir, "C:\\VORBEX");
  world.System().WriteFile("D:\\CONFIG.SYS", "SET PATH=D:\\OS2\r\n");
  EXPECT_EQ(Update(world, 1).committed, 1);
  EXPECT_EQ(world.LogLines(),
            (Lines{"Calculated config backup path D:\\CONFIG.001", kAddLine,
                   "Backup D:\\CONFIG.SYS to D:\\CONFIG.001", "Update D:\\CONFIG.SYS"}));
  EXPECT_EQ(world.System().ReadFile("D:\\CONFIG.SYS"), "SET PATH=D:\\OS2;C:\\VORBEX;\r\n");
}

// The code a box reported, from its text.
int CodeInBox(const Lines& transcript) {
  for (const std::string& line : transcript) {
    // The last " rc = " is taken, so the same characters earlier in a message would not mislead.
    // The mark is 6 characters long: for "... cannot be created. rc = 82" the text from at + 6 is
    // "82".
    size_t at = line.rfind(" rc = ");
    if (line.rfind("boxtext ", 0) == 0 && at != std::string::npos) return std::stoi(line.substr(at + 6));
  }
  // No box text with a code gives -1, which fails the callers' checks for a code above 0.
  return -1;
}

// The box lines of a transcript: "box ..." and its "boxtext ...".
Lines Boxes(const Lines& transcript) {
  Lines boxes;
  for (const std::string& line : transcript) {
    // Only the lines with the caption are collected. The blank in "box " keeps the "boxtext" lines
    // out, so the number of lines returned is the number of boxes shown.
    if (line.rfind("box ", 0) == 0) boxes.push_back(line);
  }
  return boxes;
}

TEST(ConfigSysTest, PrepareFailuresMakeNoFile) {
  // Each setUp spoils one thing after SetUpConfig has made a sound system. The log shows how far
  // preparing came: it is empty when CONFIG.SYS is not found, and holds the backup line when only
  // the working copy fails.
  struct Case {
    const char* what;
    std::function<void(StepHarness&)> setUp;
    const char* caption;
    Lines log;
  };
  const Case cases[] = {
      {"CONFIG.SYS missing",
       [](StepHarness& w) { std::filesystem::remove(w.System().Host(kConfig)); },
       "box error @Find CONFIG.SYS", {}},
      {"CONFIG.SYS is a directory",
       [](StepHarness& w) {
         std::filesystem::remove(w.System().Host(kConfig));
         MakeHostDir(w, kConfig);
       },
       "box error @Find CONFIG.SYS", {}},
      {"working copy blocked by a directory", [](StepHarness& w) { MakeHostDir(w, kWorking); },
       "box error @Make working copy of CONFIG.SYS",
       {"Calculated config backup path C:\\CONFIG.001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepHarness world({"answer ok"});
    SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
    c.setUp(world);
    EXPECT_EQ(PrepareConfigSys(world.Dialog()), 0);
    Lines transcript = world.Transcript();
    EXPECT_EQ(Boxes(transcript), (Lines{c.caption}));
    // Only the presence of a code is checked here, not its value; the tests with a fixed code,
    // such as 110 or 112, pin theirs exactly.
    EXPECT_GT(CodeInBox(transcript), 0);
    EXPECT_EQ(world.LogLines(), c.log);
    EXPECT_EQ(installer.config.workingIn, nullptr);
    EXPECT_EQ(installer.config.scratchOut, nullptr);
    EXPECT_FALSE(world.System().Exists(kScratch));
    // No pass and no commit can follow.
    EXPECT_EQ(AddToPathStatement("set path=", installer.installDir), 0);
    EXPECT_EQ(CommitConfigSys(world.Dialog(), 1), 0);
    // The failure was reported once by prepare. The two calls above must add no box of their own,
    // and the script holds only one answer.
    EXPECT_EQ(Boxes(world.Transcript()).size(), 1u);
    EXPECT_FALSE(world.System().Exists("C:\\CONFIG.001"));
  }
}

TEST(ConfigSysTest, TooLongInstallDirectoryIsRefusedBeforeAnyFile) {
  StepHarness world({"answer ok"});
  SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
  // "\inst002.tmp" adds 12 characters. With a directory of 248 the working copy's path would be
  // 260 long, one more than the 259 allowed; the next test takes 247, which gives exactly 259.
  std::string dir = "C:\\" + std::string(245, 'v');  // 248 characters
  CopyText(installer.installDir, sizeof installer.installDir, dir.c_str());
  EXPECT_EQ(PrepareConfigSys(world.Dialog()), 0);
  EXPECT_EQ(world.Transcript(),
            (Lines{"text 1004 Read CONFIG.SYS file", "sleep 500",
                   "box error @Make working copy of CONFIG.SYS",
                   "boxtext SYS0206: The file name or extension is too long. rc = 206",
                   "user answer ok", "answer ok"}));
  // An empty log shows that the length is checked before the backup name is calculated, thus
  // before the first step that writes a line.
  EXPECT_EQ(world.Log(), "");
  EXPECT_EQ(CommitConfigSys(world.Dialog(), 1), 0);
  EXPECT_EQ(world.System().ReadFile(kConfig), "SET PATH=C:\\OS2\r\n");
}

TEST(ConfigSysTest, AnInstallDirectoryOf247CharactersFits) {
  StepHarness world;
  SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
  std::string longest = "C:\\" + std::string(244, 'v');
  // SetUpConfig made only C:\VORBEX, so the long directory has to be created here for the working
  // files.
  world.MakeDir(longest);
  CopyText(installer.installDir, sizeof installer.installDir, longest.c_str());
  EXPECT_EQ(Update(world, 1).committed, 1);
  EXPECT_EQ(world.System().ReadFile(kConfig), "SET PATH=C:\\OS2;" + longest + ";\r\n");
}

TEST(ConfigSysTest, ScratchFileThatCannotOpenIsReported) {
  StepHarness world({"answer ok"});
  SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
  // The working copy can still be made; only the second file is blocked. Prepare must then undo
  // its half-open state, so both stream pointers are expected to be null below.
  MakeHostDir(world, kScratch);
  EXPECT_EQ(PrepareConfigSys(world.Dialog()), 0);
  EXPECT_EQ(world.LogLines(),
            (Lines{"Calculated config backup path C:\\CONFIG.001",
                   "Error - Open scratch file of CONFIG.SYS (C:\\VORBEX\\inst001.tmp) failed rc = 110"}));
  EXPECT_EQ(Boxes(world.Transcript()), (Lines{"box error @Open scratch file of CONFIG.SYS"}));
  EXPECT_EQ(CodeInBox(world.Transcript()), 110);
  EXPECT_EQ(installer.config.workingIn, nullptr);
  EXPECT_EQ(installer.config.scratchOut, nullptr);
  EXPECT_EQ(AddToPathStatement("set path=", installer.installDir), 0);
  EXPECT_EQ(CommitConfigSys(world.Dialog(), 1), 0);
  EXPECT_EQ(world.System().ReadFile(kConfig), "SET PATH=C:\\OS2\r\n");
}

// The disk fills while a pass writes the scratch file (a limit on file sizes
// stands in for it): the pass's output never becomes the working copy, and
// the box says what really happened, a full disk (112), not a write fault.
TEST(ConfigSysTest, AFullDiskDuringAPassIsReportedAsOne) {
  StepHarness world({"answer ok"});
  std::string config;
  // The file grows to at least 20000 bytes, far above the 4096 allowed during the pass, so the
  // pass's output cannot be written in full.
  for (int i = 0; config.size() < 20000; ++i) config += "REM line " + std::to_string(i) + "\r\n";
  config += "SET PATH=C:\\OS2\r\n";
  SetUpConfig(world, config);
  // Preparing copies the whole file too, so it has to finish before the limit is set.
  ASSERT_EQ(PrepareConfigSys(world.Dialog()), 1);
  {
    // The limit ends with this block, so the commit below is refused because the pass failed and
    // not because it cannot write.
    test_support::FileSizeLimit full(4096);
    EXPECT_EQ(AddToPathStatement("set path=", installer.installDir), 0);
  }
  Lines log = world.LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(),
            "Error - Write working copy of CONFIG.SYS (C:\\VORBEX\\inst001.tmp) failed rc = 112");
  EXPECT_EQ(Boxes(world.Transcript()), (Lines{"box error @Write working copy of CONFIG.SYS"}));
  EXPECT_EQ(CodeInBox(world.Transcript()), 112);
  // The pass writes to the scratch file and replaces the working copy only when that is complete.
  // A pass cut short therefore leaves the earlier working copy whole.
  EXPECT_EQ(world.System().ReadFile(kWorking), config) << "the working copy stays as it was";
  EXPECT_EQ(CommitConfigSys(world.Dialog(), 1), 0);
  EXPECT_EQ(world.System().ReadFile(kConfig), config);
}

TEST(ConfigSysTest, WorkingCopyThatCannotBeReplacedStopsTheUpdate) {
  StepHarness world({"answer ok"});
  SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
  ASSERT_EQ(PrepareConfigSys(world.Dialog()), 1);
  // The working copy turns into a folder with a file in it: it cannot be
  // removed to make room for the pass's output.
  std::filesystem::remove(world.System().Host(kWorking));
  MakeHostDir(world, kWorking);
  // The file inside matters: an empty directory might still be removed, one with content is not.
  world.System().WriteFile(std::string(kWorking) + "\\KEEP", "x");

  EXPECT_EQ(AddToPathStatement("set path=", installer.installDir), 0);
  Lines log = world.LogLines();
  // The three lines are the backup path, the "Add" line and the error, so the pass had already
  // made its change when the replacement failed. The change still never reaches CONFIG.SYS, since
  // the commit is refused.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "Error - Remove working copy of CONFIG.SYS (C:\\VORBEX\\inst002.tmp) failed rc = 82");
  EXPECT_EQ(Boxes(world.Transcript()), (Lines{"box error @Remove working copy of CONFIG.SYS"}));
  EXPECT_EQ(CommitConfigSys(world.Dialog(), 1), 0);
  EXPECT_EQ(Boxes(world.Transcript()).size(), 1u);  // no second report
  EXPECT_EQ(world.System().ReadFile(kConfig), "SET PATH=C:\\OS2\r\n");
  EXPECT_FALSE(world.System().Exists("C:\\CONFIG.001"));
  // The pass's output is deleted on this failure as well, so nothing is left for a later run to
  // trip over.
  EXPECT_FALSE(world.System().Exists(kScratch));
}

TEST(ConfigSysTest, CommitFailures) {
  // The last two flags are checked only when true. In the second row workingCopyStays is false
  // because the test itself has removed the working copy.
  struct Case {
    const char* what;
    ULONG writeBack;
    std::function<void(StepHarness&)> setUp;        // before preparing
    std::function<void(StepHarness&)> beforeCommit;  // after the pass
    const char* caption;
    std::vector<std::string> logAfterAdd;  // %d stands for the code
    bool backupMade;
    bool workingCopyStays;
  };
  // The first row shows that a directory named CONFIG.001 does not make the number count as taken:
  // the name is chosen and the copy to it then fails. In the second row the backup succeeds and
  // the copy over CONFIG.SYS fails for want of its source. In the third the directory stands in
  // place of VORBEX.SYS.
  const Case cases[] = {
      {"backup copy fails", 1,
       [](StepHarness& w) { MakeHostDir(w, "C:\\CONFIG.001"); }, nullptr, "@Backup CONFIG.SYS",
       {"Backup C:\\CONFIG.SYS to C:\\CONFIG.001", "Error - Backup C:\\CONFIG.SYS failed rc = %d"},
       false, true},
      {"copy over CONFIG.SYS fails", 1, nullptr,
       [](StepHarness& w) { std::filesystem::remove(w.System().Host(kWorking)); },
       "@Updating configuration file",
       {"Backup C:\\CONFIG.SYS to C:\\CONFIG.001", "Update C:\\CONFIG.SYS",
        "Error - Update C:\\CONFIG.SYS failed rc = %d"},
       true, false},
      {"aside copy fails", 0, [](StepHarness& w) { MakeHostDir(w, kAside); }, nullptr,
       "@Updating configuration file",
       {"Write C:\\VORBEX\\VORBEX.SYS", "Error - Write C:\\VORBEX\\VORBEX.SYS failed rc = %d"},
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepHarness world({"answer ok"});
    SetUpConfig(world, "SET PATH=C:\\OS2\r\n");
    if (c.setUp) c.setUp(world);
    std::function<void()> before;
    // Without a beforeCommit the function stays empty and Update skips it. The references it
    // captures are used only within this turn of the loop.
    if (c.beforeCommit) before = [&] { c.beforeCommit(world); };
    Outcome o = Update(world, c.writeBack, before);
    EXPECT_EQ(o.prepared, 1);
    EXPECT_EQ(o.committed, 0);

    Lines transcript = world.Transcript();
    int rc = CodeInBox(transcript);
    EXPECT_GT(rc, 0);
    Lines expectedLog = {"Calculated config backup path C:\\CONFIG.001", kAddLine};
    // The line is taken by value because "%d" is replaced in it. The code comes from the box, so
    // the test demands that log and box agree on it without fixing the number.
    for (std::string line : c.logAfterAdd) {
      size_t at = line.find("%d");
      if (at != std::string::npos) line.replace(at, 2, std::to_string(rc));
      expectedLog.push_back(line);
    }
    EXPECT_EQ(world.LogLines(), expectedLog);
    // The error line before the box, then no status and no pause.
    ASSERT_GE(transcript.size(), 4u);
    // A box leaves four lines at the end: its caption, its text, the user's answer and the result.
    // The caption is thus fourth from the end, and with the status text and pause from preparing
    // the total is six.
    EXPECT_EQ(transcript[transcript.size() - 4], std::string("box error ") + c.caption);
    EXPECT_EQ(transcript.back(), "answer ok");
    EXPECT_EQ(transcript.size(), 6u);  // "Read CONFIG.SYS file" and its pause before

    // Whichever copy fails, CONFIG.SYS must still hold its old text.
    EXPECT_EQ(world.System().ReadFile(kConfig), "SET PATH=C:\\OS2\r\n");
    if (c.backupMade) {
      EXPECT_EQ(world.System().ReadFile("C:\\CONFIG.001"), "SET PATH=C:\\OS2\r\n");
    }
    if (c.workingCopyStays) {
      // After a failed copy the working file is kept, with the directory already added, so the
      // finished text is not lost.
      EXPECT_EQ(world.System().ReadFile(kWorking), "SET PATH=C:\\OS2;C:\\VORBEX;\r\n");
    }
    EXPECT_FALSE(world.System().Exists(kScratch));
    EXPECT_EQ(installer.config.workingIn, nullptr);
    EXPECT_EQ(installer.config.scratchOut, nullptr);
  }
}

}  // namespace

namespace {

using test_support::StepHarness;

// CONFIG.SYS as a stressed system leaves it, each case one install's update
// or two in a row: the update finishes or fails with the step's box, never
// hangs, never loses the original, never leaves a file that blocks the next
// run. (NUL bytes in the file are in LineEndsAndTheFinalCtrlZ.)
TEST(ConfigSysTest, HostileConfigSys) {
  constexpr const char* kOriginal = "SET PATH=C:\\OS2\r\n";
  constexpr const char* kUpdated = "SET PATH=C:\\OS2;C:\\VORBEX;\r\n";
  // A committed of -1 means that Update stopped after prepare. Where mend is set, a second update
  // runs on whatever the first one left behind.
  struct Case {
    const char* what;
    std::function<void(StepHarness&)> spoil;  // after SetUpConfig
    // The first update: prepared, committed, and the caption of its box
    // (null: no box).
    int prepared, committed;
    const char* caption;
    std::function<void(StepHarness&)> mend;  // between the two updates; null: one update
  };
  auto host = [](StepHarness& w, const char* p) { return w.System().Host(p); };
  const Case cases[] = {
      {"a pipe named CONFIG.SYS",
       [&](StepHarness& w) {
         std::filesystem::remove(host(w, kConfig));
         // Opening a pipe for reading waits until someone opens it for writing, which nobody does
         // here. Prepare has to fail without such a wait, and the alarm below catches it if it
         // does not.
         ASSERT_EQ(mkfifo(host(w, kConfig).c_str(), 0644), 0);
       },
       0, -1, "@Make working copy of CONFIG.SYS", nullptr},
      {"read-only, then writable again",
       [&](StepHarness& w) { std::filesystem::permissions(host(w, kConfig), std::filesystem::perms::owner_read); },
       1, 0, "@Updating configuration file",
       [&](StepHarness& w) {
         std::filesystem::permissions(host(w, kConfig), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
       }},
      {"a read-only working copy left by an earlier run",
       [&](StepHarness& w) {
         w.System().WriteFile(kWorking, "left behind");
         w.System().WriteFile(kScratch, "left behind");
         std::filesystem::permissions(host(w, kWorking), std::filesystem::perms::owner_read);
         std::filesystem::permissions(host(w, kScratch), std::filesystem::perms::owner_read);
       },
       1, 1, nullptr, nullptr},
      {"deleted after the first use", nullptr, 1, 1, nullptr,
       [&](StepHarness& w) { std::filesystem::remove(host(w, kConfig)); }},
      {"a symbolic link to the real file",
       [&](StepHarness& w) {
         w.System().WriteFile("C:\\REAL\\config.txt", kOriginal);
         std::filesystem::remove(host(w, kConfig));
         std::filesystem::create_symlink(host(w, "C:\\REAL\\config.txt"), host(w, kConfig));
       },
       1, 1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two answers cover one box for each of the two updates.
    StepHarness world({"answer ok", "answer ok"});
    SetUpConfig(world, kOriginal);
    if (c.spoil) c.spoil(world);
    // Transcript starts afresh at the mark, so what the setup did is not counted with the update.
    world.Mark();
    alarm(10);  // a step that waits on the pipe fails the test instead of hanging
    Outcome first = Update(world, 1);
    // The pending alarm is cancelled at once; left running, its signal would by default end the
    // whole test process during a later step.
    alarm(0);
    EXPECT_EQ(first.prepared, c.prepared);
    EXPECT_EQ(first.committed, c.committed);
    Lines boxes;
    for (const std::string& line : world.Transcript())
      if (line.rfind("box ", 0) == 0) boxes.push_back(line);
    EXPECT_EQ(boxes, c.caption ? Lines{std::string("box error ") + c.caption} : Lines{});
    EXPECT_FALSE(world.System().Exists(kScratch));

    // The read-only row, prepared 1 and committed 0, enters neither branch. Its leftovers are
    // judged by the second update, which must succeed in spite of them.
    if (c.committed == 1) {
      EXPECT_EQ(world.System().ReadFile(kConfig), kUpdated);
      EXPECT_EQ(world.System().ReadFile("C:\\CONFIG.001"), kOriginal);
      EXPECT_FALSE(world.System().Exists(kWorking));
    } else if (c.prepared == 0) {
      EXPECT_FALSE(world.System().Exists(kWorking)) << "no file made";
      EXPECT_FALSE(world.System().Exists("C:\\CONFIG.001"));
    }
    // The row is picked out by its description, so rewording that text in the table would silently
    // skip these checks. The update must go through the link to the real file and not put a plain
    // file in the link's place.
    if (std::string(c.what) == "a symbolic link to the real file") {
      EXPECT_TRUE(std::filesystem::is_symlink(world.System().Host(kConfig)));
      EXPECT_EQ(world.System().ReadFile("C:\\REAL\\config.txt"), kUpdated);
    }
    if (!c.mend) continue;

    c.mend(world);
    world.Mark();
    // This is read before the second update, since it decides which outcome to expect: a mended
    // file is updated, a deleted one stops prepare.
    bool present = world.System().Exists(kConfig);
    Outcome second = Update(world, 1);
    if (present) {
      EXPECT_EQ(second.committed, 1) << "the earlier run's files block nothing";
      EXPECT_EQ(world.System().ReadFile(kConfig), kUpdated);
      EXPECT_EQ(world.System().ReadFile("C:\\CONFIG.001"), kOriginal);
    } else {
      EXPECT_EQ(second.prepared, 0);
      // The box is the first line after the mark: a missing CONFIG.SYS is reported before the
      // "Read CONFIG.SYS file" status is shown.
      EXPECT_EQ(world.Transcript().at(0), "box error @Find CONFIG.SYS");
      EXPECT_FALSE(world.System().Exists(kConfig)) << "no CONFIG.SYS made up";
      EXPECT_FALSE(world.System().Exists(kWorking));
    }
  }
}

}  // namespace
