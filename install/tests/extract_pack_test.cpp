// Writing a pack resource to disk, expanding it with UNPACK and deleting it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <random>

#include <string>
#include <vector>

#include "app/installer_state.h"
#include "install/extract_pack.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/step_harness.h"
#include "pack/pack.h"
#include "platform/cp/resources.h"
#include "report/report.h"

namespace {

using test_support::StepHarness;
using Lines = std::vector<std::string>;

// Lies outside the ids 20 to 70 that the last test takes from the program itself, so registering
// it hides none of those packs.
constexpr ULONG kTestPack = 90;  // a type-123 id of our own, made per test

struct File {
  std::string name;
  std::string bytes;
};

// Builds a pack in memory with the members at the root of the stored tree: "BIG.DAT" is stored as
// "\BIG.DAT".
std::vector<uint8_t> MakePack(const std::vector<File>& files) {
  std::vector<pack::NewMember> members;
  for (const File& f : files) {
    pack::NewMember m;
    m.storedPath = "\\" + f.name;
    // A view of the string's own buffer, not a copy: files has to stay alive and unchanged until
    // WritePack below has read it.
    m.data = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(f.bytes.data()),
                                      f.bytes.size());
    members.push_back(m);
  }
  return pack::WritePack(members);
}

// The explicit 14 is the full length of the second text: 5 for "help ", 3 control bytes and 6 for
// " bytes". CR LF and 0x1A, the DOS and OS/2 end mark for text, would come out altered if a step
// handled the data as text instead of bytes.
const std::vector<File> kFiles = {
    {"VORBEX.EXE", "program placeholder\r\n"},
    {"VORBEX.HLP", std::string("help \x01\x02\x1a bytes", 14)},
};

// Turns a pack into the form ReadFile results are compared in; the iterator pair keeps zero bytes,
// where a C string would stop at the first.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(ExtractPackTest, SuccessExpandsEveryMemberAndDeletesThePackFile) {
  StepHarness world;
  world.MakeDir("C:\\VORBEX");
  os2::res::AddResourceForTesting(123, kTestPack, MakePack(kFiles));

  // A null member name asks for the whole pack. The pack file and its members share one directory
  // here, so the deletion must hit the pack file and spare what came out of it.
  EXPECT_EQ(ExtractPack(world.Dialog(), kTestPack, "C:\\VORBEX", "execute.pk@", "C:\\VORBEX",
                        nullptr, "EXEPACK", "Unpacking executables"),
            1);
  EXPECT_EQ(world.Log(), "EXEPACK-->>unpack EXEPACK done\r\n");
  // Equality with a single line also shows that a successful run raises no box, which is why this
  // harness gets no scripted answer.
  EXPECT_EQ(world.Transcript(), (Lines{"text 1004 Unpacking executables"}));
  for (const File& f : kFiles) EXPECT_EQ(world.System().ReadFile("C:\\VORBEX\\" + f.name), f.bytes);
  EXPECT_FALSE(world.System().Exists("C:\\VORBEX\\execute.pk@"));
}

TEST(ExtractPackTest, AMemberNameExpandsThatMemberAlone) {
  StepHarness world;
  world.MakeDir("C:\\VORBEX");
  world.MakeDir("C:\\OS2\\HELP");
  os2::res::AddResourceForTesting(123, kTestPack, MakePack(kFiles));

  // The name is given in lower case while the pack stores VORBEX.HLP, so the match has to ignore
  // case. The pack is written to one directory and expanded into another.
  EXPECT_EQ(ExtractPack(world.Dialog(), kTestPack, "C:\\VORBEX", "execute.pk@", "C:\\OS2\\HELP",
                        "vorbex.hlp", "Help in EXEPACK", "Unpacking help file"),
            1);
  EXPECT_EQ(world.Log(), "Help in EXEPACK-->>unpack Help in EXEPACK done\r\n");
  EXPECT_EQ(world.System().ReadFile("C:\\OS2\\HELP\\VORBEX.HLP"), kFiles[1].bytes);
  // The other member must appear neither in the target nor beside the pack file.
  EXPECT_FALSE(world.System().Exists("C:\\OS2\\HELP\\VORBEX.EXE"));
  EXPECT_FALSE(world.System().Exists("C:\\VORBEX\\VORBEX.EXE"));
  EXPECT_FALSE(world.System().Exists("C:\\VORBEX\\execute.pk@"));
}

TEST(ExtractPackTest, DirectoriesWithBlanksReachUnpackWhole) {
  StepHarness world;
  world.MakeDir("C:\\MY PROGRAMS\\VORBEX");
  world.MakeDir("C:\\MY HELP");
  os2::res::AddResourceForTesting(123, kTestPack, MakePack(kFiles));

  // Passed on without quotes, this path would break at the blank into "C:\MY" and
  // "PROGRAMS\VORBEX". Both calls use the same pack file name; the first has deleted its file
  // before the second writes its own.
  EXPECT_EQ(ExtractPack(world.Dialog(), kTestPack, "C:\\MY PROGRAMS\\VORBEX", "execute.pk@",
                        "C:\\MY PROGRAMS\\VORBEX", nullptr, "EXEPACK", "Unpacking executables"),
            1);
  EXPECT_EQ(ExtractPack(world.Dialog(), kTestPack, "C:\\MY PROGRAMS\\VORBEX", "execute.pk@",
                        "C:\\MY HELP", "VORBEX.HLP", "Help in EXEPACK", "Unpacking help file"),
            1);
  EXPECT_EQ(world.System().ReadFile("C:\\MY PROGRAMS\\VORBEX\\VORBEX.EXE"), kFiles[0].bytes);
  EXPECT_EQ(world.System().ReadFile("C:\\MY HELP\\VORBEX.HLP"), kFiles[1].bytes);
  EXPECT_FALSE(world.System().Exists("C:\\MY PROGRAMS\\VORBEX\\execute.pk@"));
  // The log gathers both calls, one line for each, in the order they ran.
  EXPECT_EQ(world.Log(),
            "EXEPACK-->>unpack EXEPACK done\r\nHelp in EXEPACK-->>unpack Help in EXEPACK done\r\n");
}

// The code UNPACK's failure was reported with, read from the box text.
int CodeInBox(const Lines& transcript) {
  for (const std::string& line : transcript) {
    // Searches from the end, so that the number taken is the one closing the message, even if its
    // text held the same characters earlier.
    size_t at = line.rfind(" rc = ");
    // rfind with position 0 tests for a prefix. The 6 skips " rc = ", so a box text ending in " rc
    // = 29" gives 29.
    if (line.rfind("boxtext ", 0) == 0 && at != std::string::npos) return std::stoi(line.substr(at + 6));
  }
  // No box text carried a code. The caller expects a value above 0, so -1 fails its test instead
  // of passing for a result.
  return -1;
}

// One case fails through the pack's content, the other through the target directory. In both the
// pack file has already been written when UNPACK fails, and it must stay, unlike after a success.
TEST(ExtractPackTest, FailedUnpackKeepsTheRewrittenPackFile) {
  struct Case {
    const char* what;
    std::vector<uint8_t> pack;
    const char* unpackDir;
  };
  std::vector<uint8_t> damaged = {0xA5, 0x96, 0xFE, 0xFF, 'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'c', 'k'};
  const Case cases[] = {
      {"damaged pack", damaged, "C:\\VORBEX"},
      {"target missing", MakePack(kFiles), "C:\\VORBEX\\MISSING"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A harness for each case, so the log and the transcript checked below hold one run; the
    // scripted answer closes its error box.
    StepHarness world({"answer ok"});
    world.MakeDir("C:\\VORBEX");
    // A longer file of the same name is replaced by the resource's bytes.
    world.System().WriteFile("C:\\VORBEX\\doc.pk@", std::string(100000, 'o'));
    os2::res::AddResourceForTesting(123, kTestPack, c.pack);

    EXPECT_EQ(ExtractPack(world.Dialog(), kTestPack, "C:\\VORBEX", "doc.pk@", c.unpackDir, nullptr,
                          "DOCUMENTPACK", "Unpacking Documentation"),
              0);
    Lines transcript = world.Transcript();
    // The exact code is left open here. It is read from the box and then looked for in the log, so
    // the two reports must agree.
    int rc = CodeInBox(transcript);
    EXPECT_GT(rc, 0);
    // Five lines: the status text, the box, its text and two for the answer. The assertion leaves
    // the test on another count, before the indexes below could run past the end.
    ASSERT_EQ(transcript.size(), 5u);
    EXPECT_EQ(transcript[0], "text 1004 Unpacking Documentation");
    EXPECT_EQ(transcript[1], "box error @unpack DOCUMENTPACK");
    EXPECT_EQ(transcript[3], "user answer ok");
    EXPECT_EQ(world.Log(), "DOCUMENTPACK-->>Error - rc = " + std::to_string(rc) + "\r\n");
    // Comparing the whole content also proves that the old file was cut: any of its 100000 bytes
    // left behind would make this one longer than the pack.
    EXPECT_EQ(world.System().ReadFile("C:\\VORBEX\\doc.pk@"), Bytes(c.pack));
  }
}

// C:\VORBEX is deliberately not made, so the step fails while creating the pack file, before
// UNPACK has a part in it.
TEST(ExtractPackTest, MissingPackDirectoryIsAWriteFault) {
  StepHarness world({"answer ok"});
  os2::res::AddResourceForTesting(123, kTestPack, MakePack(kFiles));
  ShowStatus(world.Dialog(), "Unpacking executables");
  // Drops the status line just set from the transcript. A "text 1004" line below would then mean
  // that the step changed the status before its pack file was written.
  world.Mark();

  EXPECT_EQ(ExtractPack(world.Dialog(), kTestPack, "C:\\VORBEX", "doc.pk@", "C:\\VORBEX", nullptr,
                        "DOCUMENTPACK", "Unpacking Documentation"),
            0);
  // A single arrow marks a fault in writing the pack file; faults of UNPACK are logged after
  // "-->>".
  EXPECT_EQ(world.Log(), "DOCUMENTPACK->Error - incorrect output count\r\n");
  // No command ran and the status line kept its text.
  EXPECT_EQ(world.Transcript(),
            (Lines{"box error @Create DOCUMENTPACK",
                   "boxtext SYS0029: The system cannot write to the specified device. rc = 29",
                   "user answer ok", "answer ok"}));
}

// Bytes that no codec makes smaller, so that a pack's size is known.
std::string Noise(size_t n) {
  std::mt19937 random(n);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A disk that fills while the pack file is written: a short write, whether
// the write itself fails (a large pack, written straight through) or only the
// flush at the close (a small one, held in the stream's buffer). Either is
// the documented "incorrect output count" with the write fault's code, and
// the part written is removed.
TEST(ExtractPackTest, AShortWriteIsAWriteFaultAndLeavesNoPackFile) {
  const std::vector<File> sizes[] = {{{"BIG.DAT", Noise(200000)}}, {{"SMALL.DAT", Noise(2000)}}};
  for (const std::vector<File>& files : sizes) {
    SCOPED_TRACE(files[0].name);
    StepHarness world({"answer ok"});
    world.MakeDir("C:\\VORBEX");
    os2::res::AddResourceForTesting(123, kTestPack, MakePack(files));
    int result;
    {
      test_support::FileSizeLimit full(1024);
      result = ExtractPack(world.Dialog(), kTestPack, "C:\\VORBEX", "execute.pk@", "C:\\VORBEX",
                           nullptr, "EXEPACK", "Unpacking executables");
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(world.Log(), "EXEPACK->Error - incorrect output count\r\n");
    EXPECT_EQ(world.Transcript(),
              (Lines{"box error @Create EXEPACK",
                     "boxtext SYS0029: The system cannot write to the specified device. rc = 29",
                     "user answer ok", "answer ok"}));
    EXPECT_FALSE(world.System().Exists("C:\\VORBEX\\execute.pk@")) << "the cut pack is removed";
    EXPECT_FALSE(world.System().Exists("C:\\VORBEX\\" + files[0].name)) << "no unpack ran";
  }
}

TEST(ExtractPackTest, PackPathTooLongIsAWriteFault) {
  StepHarness world({"answer ok"});
  os2::res::AddResourceForTesting(123, kTestPack, MakePack(kFiles));
  // 3 + 250 characters make 253, and the 12 of "\execute.pk@" bring the path to 265.
  std::string dir = "C:\\" + std::string(250, 'D');  // with "\execute.pk@" over 259

  EXPECT_EQ(ExtractPack(world.Dialog(), kTestPack, dir.c_str(), "execute.pk@", "C:\\", nullptr,
                        "EXEPACK", "Unpacking executables"),
            0);
  EXPECT_EQ(world.Log(), "EXEPACK->Error - incorrect output count\r\n");
  // The box comes first, with no status text before it, as for the other write faults.
  EXPECT_EQ(world.Transcript().at(0), "box error @Create EXEPACK");
}

// Id 99 is not registered, so the step ends at fetching the resource, before it opens a file. Its
// log line starts with "Error" and names the label later, where the other steps put the label
// first.
TEST(ExtractPackTest, MissingResourceTouchesNoFile) {
  StepHarness world({"answer ok"});
  world.MakeDir("C:\\VORBEX");

  // The label is a text, never a format.
  EXPECT_EQ(ExtractPack(world.Dialog(), 99, "C:\\VORBEX", "nelka1.pk@", "C:\\VORBEX", nullptr,
                        "50%s %d PACK", "Unpacking"),
            0);
  EXPECT_EQ(world.Log(), "Error - getting 50%s %d PACK rc = 87\r\n");
  EXPECT_EQ(world.Transcript(),
            (Lines{"box error @Get 50%s %d PACK", "boxtext SYS0087: The parameter is incorrect. rc = 87",
                   "user answer ok", "answer ok"}));
  // An empty file left here would mean that the output was opened before the resource was known to
  // exist.
  EXPECT_FALSE(world.System().Exists("C:\\VORBEX\\nelka1.pk@"));
}

// The target holds quotation marks of its own. Put between quotes it would read as two arguments,
// "C:\VORBEX" and "C:\ELSEWHERE", so the step must report 206 instead of running UNPACK.
TEST(ExtractPackTest, AnUnquotableDirectoryRunsNothing) {
  StepHarness world({"answer ok"});
  world.MakeDir("C:\\VORBEX");
  os2::res::AddResourceForTesting(123, kTestPack, MakePack(kFiles));

  EXPECT_EQ(ExtractPack(world.Dialog(), kTestPack, "C:\\VORBEX", "execute.pk@",
                        "C:\\VORBEX\" \"C:\\ELSEWHERE", nullptr, "EXEPACK", "Unpacking executables"),
            0);
  EXPECT_EQ(world.Log(), "EXEPACK-->>Error - rc = 206\r\n");
  EXPECT_EQ(world.Transcript(),
            (Lines{"text 1004 Unpacking executables", "box error @unpack EXEPACK",
                   "boxtext SYS0206: The file name or extension is too long. rc = 206",
                   "user answer ok", "answer ok"}));
  EXPECT_FALSE(world.System().Exists("C:\\VORBEX\\VORBEX.EXE"));
  // The pack file was written before the target was turned down, and it stays as after any failed
  // unpack.
  EXPECT_TRUE(world.System().Exists("C:\\VORBEX\\execute.pk@"));
}

TEST(ExtractPackTest, TheInstallersOwnPacksExpand) {
  // Resources 20 to 70 are bound to this test program as to the installer.
  const ULONG ids[] = {20, 30, 50, 60, 70};
  for (ULONG id : ids) {
    SCOPED_TRACE(id);
    StepHarness world;
    world.MakeDir("C:\\TARGET");
    PVOID bytes = nullptr;
    ULONG size = 0;
    ASSERT_EQ(DosQueryResourceSize(0, 123, id, &size), 0u);
    // The memory behind bytes is viewed by the span and given to the reader, so it is freed after
    // the last use of the members.
    ASSERT_EQ(DosGetResource(0, 123, id, &bytes), 0u);
    std::span<const uint8_t> data(static_cast<const uint8_t*>(bytes), size);
    ASSERT_GE(size, 4u);
    EXPECT_EQ(data[0], 0xA5);
    // Lists the members straight from the resource, which gives the check below a source other
    // than the step under test.
    pack::Reader reader(data);

    EXPECT_EQ(ExtractPack(world.Dialog(), id, "C:\\TARGET", "p.pk@", "C:\\TARGET", nullptr, "PACK",
                          "Unpacking"),
              1);
    EXPECT_EQ(world.Log(), "PACK-->>unpack PACK done\r\n");
    EXPECT_FALSE(world.System().Exists("C:\\TARGET\\p.pk@"));
    // With an empty list the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(reader.members().empty());
    for (const pack::Member& m : reader.members()) {
      std::string stored = m.storedPath;
      // Expanding into a directory drops the stored directories, so "\SUB\A.TXT" is looked for as
      // "A.TXT". For a path without a backslash npos + 1 wraps to 0 and the whole name is kept.
      std::string name = stored.substr(stored.find_last_of('\\') + 1);
      EXPECT_TRUE(world.System().Exists("C:\\TARGET\\" + name)) << stored;
    }
    DosFreeResource(bytes);
  }
}

}  // namespace
