// Every input of pack, unpack and rc that must be a regular file, given
// something else: a directory, a FIFO, a device without end, a file of the
// wrong kind. Each run ends (a FIFO is not waited on, a device is not read
// without end) with one line on stderr that names the input, a failing
// status, and no output file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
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

enum class Input { Directory, Fifo, Endless, WrongKind };

const char* InputName(Input i) {
  switch (i) {
    case Input::Directory: return "a directory";
    case Input::Fifo: return "a FIFO";
    case Input::Endless: return "/dev/zero";
    case Input::WrongKind: return "a file of the wrong kind";
  }
  return "";
}

// One argument of one tool. In args, "IN" stands for the bad input and
// "@name" for a sound file of the scratch folder; script, when set, is
// written to "script.rc" with "IN" in it replaced.
struct Argument {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::vector<Input> inputs;
  const char* script = nullptr;
};

const std::vector<Input> kAll = {Input::Directory, Input::Fifo, Input::Endless, Input::WrongKind};
const std::vector<Input> kAnyBytesDo = {Input::Directory, Input::Fifo, Input::Endless};

const std::vector<Argument>& Arguments() {
  static const std::vector<Argument> kArguments = {
      {"pack FILE", PACK_TOOL, {"@out.pk@", "IN"}, kAnyBytesDo},
      {"unpack PACKFILE", UNPACK_TOOL, {"IN", "@target"}, kAll},
      // A directory is what TARGET should be.
      {"unpack TARGET",
       UNPACK_TOOL,
       {"@sound.pk@", "IN"},
       {Input::Fifo, Input::Endless, Input::WrongKind}},
      {"rc SCRIPT", RC_TOOL, {"IN", "@in.exe", "@out.exe"}, kAll},
      {"rc IN_EXE", RC_TOOL, {"@sound.rc", "IN", "@out.exe"}, kAll},
      {"rc RESOURCE file",
       RC_TOOL,
       {"@script.rc", "@in.exe", "@out.exe"},
       kAnyBytesDo,
       "RESOURCE 123 20 \"IN\"\n"},
      {"rc ICON file",
       RC_TOOL,
       {"@script.rc", "@in.exe", "@out.exe"},
       kAnyBytesDo,
       "ICON 1 \"IN\"\n"},
      {"rc #include",
       RC_TOOL,
       {"@script.rc", "@in.exe", "@out.exe"},
       kAll,
       "#include \"IN\"\nRESOURCE 123 20 data.bin\n"},
      {"rc --list EXE", RC_TOOL, {"--list", "IN"}, kAll},
      {"rc --controls EXE", RC_TOOL, {"--controls", "IN"}, kAll},
      {"rc --check EXE", RC_TOOL, {"--check", "IN"}, kAll},
  };
  return kArguments;
}

// The wrong kind for each: a text where a pack or an executable belongs,
// an executable where a script belongs.
std::string WrongKind(const ScratchDir& d, const Argument& a) {
  const std::string name = a.name;
  if (name == "rc SCRIPT" || name == "rc #include") return d / "in.exe";
  if (name == "unpack TARGET") return d / "data.bin";
  return d / "text.txt";
}

TEST(BadInputs, EachToolAndArgumentRefusesWhatIsNoRegularFileOfItsKind) {
  for (const Argument& a : Arguments()) {
    for (Input input : a.inputs) {
      SCOPED_TRACE(std::string(a.name) + " given " + InputName(input));
      ScratchDir d;
      // The sound files the other arguments name.
      std::filesystem::copy_file("/bin/true", d / "in.exe");
      d.Write("data.bin", "payload");
      d.Write("text.txt", "just some text\n");
      d.Write("sound.rc", "RESOURCE 123 20 data.bin\n");
      pack::PackBuilder builder;
      pack::NewMember m;
      m.storedPath = "\\A.TXT";
      const std::vector<uint8_t> content = test_support::Bytes("a");
      m.data = content;
      builder.Add(m);
      test_support::WriteBytes(d / "sound.pk@", builder.Finish());
      ASSERT_EQ(mkdir((d / "target").c_str(), 0700), 0);
      ASSERT_EQ(mkdir((d / "folder").c_str(), 0700), 0);
      ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);

      std::string in;
      switch (input) {
        case Input::Directory: in = d / "folder"; break;
        case Input::Fifo: in = d / "fifo"; break;
        case Input::Endless: in = "/dev/zero"; break;
        case Input::WrongKind: in = WrongKind(d, a); break;
      }
      if (a.script) {
        std::string text = a.script;
        text.replace(text.find("IN"), 2, in);
        d.Write("script.rc", text);
      }
      std::vector<std::string> args;
      for (const std::string& arg : a.args)
        args.push_back(arg == "IN" ? in : arg[0] == '@' ? d / arg.substr(1) : arg);
      const std::set<std::string> before = test_support::Names(d.path());

      const std::string program = a.program;
      Outcome r = RunTool(program, args);
      ASSERT_FALSE(r.hung);
      EXPECT_GT(r.code, 0);
      const std::string tool = program.substr(program.find_last_of('/') + 1);
      EXPECT_EQ(r.err.rfind(tool + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(in), std::string::npos) << r.err;
      ASSERT_FALSE(r.err.empty());
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line:\n" << r.err;
      EXPECT_EQ(test_support::Names(d.path()), before);
      EXPECT_TRUE(test_support::Names(d / "target").empty());
    }
  }
}

}  // namespace
