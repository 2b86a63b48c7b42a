// The command-line conventions pack, unpack and rc share: options anywhere,
// "--", --opt=value, --version, one prefix on every message, and every exit
// status of the manual page also in --help.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "tools/tests/run_tool.h"

namespace {

using test_support::ScratchDir;
using tools_test::Outcome;
using tools_test::RunTool;

// Runs the built command-line programs as child processes and compares their exit status, their
// output and the files they leave with what is expected. One test goes through a table of the
// tools and holds each one's help text against the exit statuses read from its manual page, so a
// status added to the page but not to the help fails here. The other tests each drive one tool in
// a scratch folder of their own, with options placed before, between and after the plain
// arguments.
struct Tool {
  const char* name;
  const char* program;
  int usageStatus;
};

const Tool kTools[] = {{"pack", PACK_TOOL, 2}, {"unpack", UNPACK_TOOL, 87}, {"rc", RC_TOOL, 2}};

// The numbers of the EXIT STATUS section of a manual page.
std::set<int> ManPageStatuses(const std::string& page) {
  const std::string text = test_support::ReadText(page);
  const size_t begin = text.find(".SH EXIT STATUS");
  // For the last section of a page this is npos; the length passed to substr is then far too large
  // and is clamped to the end of the text.
  const size_t end = text.find(".SH", begin + 1);
  std::set<int> codes;
  // Must come before substr, which throws when its start is npos.
  if (begin == std::string::npos) return codes;
  const std::string section = text.substr(begin, end - begin);
  // A number counts only when it stands alone: the 1 of "\-1" or of "1.5" is passed over. The
  // lookahead does not consume the separator, so in "2 3" the blank is still there to introduce
  // the 3.
  const std::regex number(R"((^|[^\w.\\-])(\d+)(?![\w.]))");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), number);
       it != std::sregex_iterator(); ++it)
    codes.insert(std::stoi((*it)[2]));
  return codes;
}

TEST(Conventions, VersionHelpAndEveryExitStatusOfThePage) {
  for (const Tool& t : kTools) {
    SCOPED_TRACE(t.name);
    Outcome v = RunTool(t.program, {"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, std::string(t.name) + " (Vorbex Install) " VORBEX_VERSION "\n");

    Outcome help = RunTool(t.program, {"--help"});
    EXPECT_EQ(help.code, 0);
    const size_t exits = help.out.find("Exit status");
    ASSERT_NE(exits, std::string::npos) << help.out;
    const std::string helpExits = help.out.substr(exits);
    const std::set<int> documented =
        ManPageStatuses(std::string(VORBEX_SOURCE_DIR "/docs/man/") + t.name + ".1");
    // Without this check an empty set, from a renamed section for example, would let the loop
    // below pass without testing anything.
    ASSERT_TRUE(documented.count(0) && documented.count(t.usageStatus))
        << "the page lists success and the usage status";
    for (int code : documented) {
      SCOPED_TRACE(code);
      // The neighbours must not be digits, or status 2 would be found inside 29 or 112.
      EXPECT_TRUE(
          std::regex_search(helpExits, std::regex("(^|\\D)" + std::to_string(code) + "(\\D|$)")))
          << helpExits;
    }

    Outcome unknown = RunTool(t.program, {"--bogus=1"});
    EXPECT_EQ(unknown.code, t.usageStatus);
    // rfind at position 0 tests for a prefix, since usage text may follow the message.
    EXPECT_EQ(unknown.err.rfind(std::string(t.name) + ": unknown option --bogus=1\n", 0), 0u)
        << unknown.err;
  }
}

TEST(Conventions, PackTakesOptionsAnywhereAndEqualsAndDashDash) {
  ScratchDir d;
  d.Write("a", "first");
  d.Write("-b", "second");
  // --dir=, --as= and a file named like an option after "--".
  Outcome r =
      RunTool(PACK_TOOL, {"out.pk@", "a", "--dir=\\SUB", "--as=B.TXT", "--", "-b"}, {}, d.path());
  ASSERT_EQ(r.code, 0) << r.err;
  pack::Reader reader(test_support::ReadBytes(d / "out.pk@"));
  ASSERT_EQ(reader.members().size(), 2u);
  // "a" comes before --dir and --as, so neither applies to it; "-b" comes after both.
  EXPECT_EQ(reader.members()[0].storedPath, "\\a");
  EXPECT_EQ(reader.members()[1].storedPath, "\\SUB\\B.TXT");
}

TEST(Conventions, UnpackTakesOptionsAnywhereAndNamesAnUnknownSwitch) {
  ScratchDir d;
  pack::PackBuilder builder;
  pack::NewMember m;
  m.storedPath = "\\DIR\\A.TXT";
  const std::vector<uint8_t> a = test_support::Bytes("a");
  m.data = a;
  builder.Add(m);
  test_support::WriteBytes(d / "p.pk@", builder.Finish());
  std::filesystem::create_directory(d / "t");
  // Only the root is made here; DIR beneath it is left for unpack to create.
  std::filesystem::create_directory(d / "root");

  Outcome r = RunTool(UNPACK_TOOL, {d / "p.pk@", d / "t", "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // A plain target directory receives the file without its stored DIR, whereas --root below keeps
  // it.
  EXPECT_EQ(test_support::ReadText(d / "t/A.TXT"), "a");

  r = RunTool(UNPACK_TOOL, {d / "p.pk@", "C:", "--root=" + d / "root"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test_support::ReadText(d / "root/DIR/A.TXT"), "a");

  r = RunTool(UNPACK_TOOL, {d / "p.pk@", d / "t", "/BOGUS"});
  // Relies on the host having no entry named /BOGUS, as an existing path is accepted as an
  // argument.
  EXPECT_EQ(r.code, 87);
  EXPECT_EQ(r.err.rfind("unpack: unknown option /BOGUS\n", 0), 0u) << r.err;
  // A path that is there is no switch.
  r = RunTool(UNPACK_TOOL, {d / "p.pk@", "/tmp", "/SHOW"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\\DIR\\A.TXT"), std::string::npos);
}

TEST(Conventions, RcTakesOptionsAnywhereAndEqualsAndDashDash) {
  ScratchDir d;
  std::filesystem::copy_file("/bin/true", d / "in.exe");
  d.Write("inc/data.bin", "payload");
  // data.bin lies in inc, not beside the script, so the run depends on the include option.
  d.Write("s.rc", "RESOURCE 123 20 data.bin\n");
  Outcome r = RunTool(RC_TOOL, {d / "s.rc", d / "in.exe", "-I", d / "inc", d / "out.exe",
                                "--depfile=" + d / "out.d"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(test_support::ReadText(d / "out.d").find("data.bin"), std::string::npos);
  r = RunTool(RC_TOOL, {"--include=" + d / "inc", "--", d / "s.rc", d / "in.exe", d / "out2.exe"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = RunTool(RC_TOOL, {d / "out.exe", "--list"});  // --list takes the word after it
  EXPECT_EQ(r.code, 2);
  // Four plain words, one more than rc takes.
  r = RunTool(RC_TOOL, {"a.rc", "b", "c", "d"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err.rfind("rc: expected SCRIPT.rc IN_EXE OUT_EXE\n", 0), 0u) << r.err;
}

}  // namespace
