// rc --check: an installer bound from resources/install.rc with packs that
// hold every name the steps rely on is complete; each piece taken away or
// damaged gives one line naming its resource and, in a pack, the member.
// rc warns when it binds an installer (an executable with the installer's
// version) that would fail the check.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "formats/elf_section.h"
#include "formats/resource_table.h"
#include "pack/pack.h"
#include "platform/os2.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "tools/rc/bind.h"
#include "tools/rc/check.h"
#include "tools/rc/script.h"

namespace {

using test_support::ScratchDir;

// Compiles the real install script against packs made up in a scratch folder, binds the result to
// /bin/true, and compares the lines the check returns with the expected ones. The packs are
// written first, since compiling looks them up by name. The table test alters the resources before
// they are bound, the checksum test alters the finished executable, and the last test runs the rc
// program through the shell. This list feeds both the sound execute.pk@ and the copies that lack
// one member.
const std::vector<std::string> kExecuteMembers = {"VORBEX.EXE",   "vorbex.hlp",   "vorbex.inf",
                                                  "BRENTIVA.EXE", "CALDOMIR.DOC", "TORMILEX.DOC"};

// Each member gets its own buffer in contents, which lives until Finish has run. Reserving the
// full size first means push_back never reallocates, so buffers handed to the builder earlier do
// not move.
std::vector<uint8_t> MakePack(const std::vector<std::string>& names) {
  pack::PackBuilder builder;
  std::vector<std::vector<uint8_t>> contents;
  contents.reserve(names.size());
  for (const std::string& n : names) {
    contents.push_back(test_support::Bytes("contents of " + n));
    pack::NewMember m;
    m.storedPath = "\\VORBEX\\" + n;
    m.data = contents.back();
    builder.Add(m);
  }
  return builder.Finish();
}

// install.rc compiled against packs of the scratch folder; each case
// changes the packs or the resources before they are bound.
class Check : public ::testing::Test {
 protected:
  void SetUp() override {
    WritePack("execute.pk@", kExecuteMembers);
    WritePack("doc.pk@", {"README.DOC"});
    WritePack("nelka1.pk@", {"NELKA.MAK"});
    WritePack("nelka2.pk@", {"NELKA.C"});
    WritePack("nelka3.pk@", {"NELKA.DLG"});
  }
  void WritePack(const std::string& name, const std::vector<std::string>& members) {
    test_support::WriteBytes(packs_ / name, MakePack(members));
  }
  // Every call compiles afresh, so a case may change its resources without touching those of the
  // next case.
  std::vector<rc::Resource> Compile() const {
    return rc::CompileScript(VORBEX_SOURCE_DIR "/resources/install.rc", {packs_.path()}).resources;
  }
  // Returns a reference so that a case can change the data in place. A missing resource is
  // recorded as a failure and the first one handed back, which needs a list that is not empty.
  // Being static matters: the test bodies are derived classes and could not reach a protected
  // non-static member through a plain Check&.
  static rc::Resource& Find(std::vector<rc::Resource>& resources, uint32_t type, uint32_t id) {
    for (rc::Resource& r : resources)
      if (r.type == type && r.id == id) return r;
    ADD_FAILURE() << "no resource " << type << " " << id;
    return resources.front();
  }
  ScratchDir packs_;
};

TEST_F(Check, ACompleteInstallerPasses) {
  EXPECT_EQ(rc::CheckInstaller(rc::Bind(rc::ReadWholeFile("/bin/true"), Compile())),
            std::vector<std::string>{});
}

// The change runs between compiling and binding, so the bound table is built over the altered data
// and the check has to notice the content itself, not a failed checksum.
struct Case {
  const char* name;
  std::function<void(Check&, std::vector<rc::Resource>&)> change;
  std::vector<std::string> lines;  // the first lines, each the start of one
  size_t count = 0;                // of this many lines (0: as many as given)
};

TEST_F(Check, EachMissingOrDamagedPieceIsOneLine) {
  const auto drop = [](uint32_t type, uint32_t id) {
    return [=](Check&, std::vector<rc::Resource>& rs) {
      rs.erase(std::remove_if(rs.begin(), rs.end(),
                              [&](const rc::Resource& r) { return r.type == type && r.id == id; }),
               rs.end());
    };
  };
  // Builds execute.pk@ again from the remaining five names. The name must be spelled exactly as in
  // kExecuteMembers, case included: find would otherwise give end(), which erase must not be
  // passed.
  const auto withoutMember = [](const std::string& member) {
    return [=](Check& c, std::vector<rc::Resource>& rs) {
      std::vector<std::string> names = kExecuteMembers;
      names.erase(std::find(names.begin(), names.end(), member));
      c.Find(rs, 123, 20).data = MakePack(names);
    };
  };
  const std::vector<Case> cases = {
      {"no dialog", drop(RT_DIALOG, 1000), {"resource 4 1000 (the install dialog): missing"}},
      {"no icon", drop(RT_POINTER, 1), {"resource 1 1 (the icon): missing"}},
      {"no read-me", drop(123, 10), {"resource 123 10 (the read-me): missing"}},
      {"no NELKA dialogs pack", drop(123, 70), {"resource 123 70 (nelka3.pk@): missing"}},
      {"no help file",
       withoutMember("vorbex.hlp"),
       {"resource 123 20 (execute.pk@): no member vorbex.hlp (the first step takes it out "
        "alone, into the help directory)"}},
      {"no program",
       withoutMember("VORBEX.EXE"),
       {"resource 123 20 (execute.pk@): no member VORBEX.EXE (the desktop's program object runs "
        "it; Uninstall is offered while it exists)"}},
      {"no shadowed document",
       withoutMember("TORMILEX.DOC"),
       {"resource 123 20 (execute.pk@): no member TORMILEX.DOC (the desktop's shadow "
        "TORMILEX.DOC points at it)"}},
      {"a pack cut short",
       [](Check& c, std::vector<rc::Resource>& rs) {
         std::vector<uint8_t>& doc = c.Find(rs, 123, 30).data;
         // The resource is still present, only four bytes shorter. The expected text stops after
         // the pack's name and leaves the reason open.
         doc.resize(doc.size() - 4);
       },
       {"resource 123 30 (doc.pk@): "}},
      {"not a pack",
       [](Check& c, std::vector<rc::Resource>& rs) {
         c.Find(rs, 123, 50).data = test_support::Bytes("plain text");
       },
       {"resource 123 50 (nelka1.pk@): not a pack that decodes: "}},
      {"an icon that is text",
       [](Check& c, std::vector<rc::Resource>& rs) {
         c.Find(rs, RT_POINTER, 1).data = test_support::Bytes("plain text");
       },
       {"resource 1 1 (the icon): not a valid icon"}},
      {"a dialog without its Install button",
       [](Check&, std::vector<rc::Resource>& rs) {
         // Another dialog under the same id: one button, none of the rest.
         ScratchDir d;
         d.Write("d.rc",
                 "DLGTEMPLATE 1000 BEGIN DIALOG \"x\", 1000, 0, 0, 10, 10 BEGIN\n"
                 "PUSHBUTTON \"Cancel\", 2, 0, 0, 5, 5 END END\n");
         // Only the data is swapped; the entry keeps its type and id, so the dialog is found and
         // then examined control by control.
         Find(rs, RT_DIALOG, 1000).data = rc::CompileScript(d / "d.rc", {}).resources[0].data;
       },
       // Each of the other 19 controls the program uses is named too.
       {"resource 4 1000 (the install dialog): no control 1 (the Install button)",
        "resource 4 1000 (the install dialog): no control 1005 (the Uninstall button)"},
       19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<rc::Resource> resources = Compile();
    c.change(*this, resources);
    const std::vector<std::string> got =
        rc::CheckInstaller(rc::Bind(rc::ReadWholeFile("/bin/true"), resources));
    // A count of 0 means the listed lines are all there are; the Install button case lists 2 but
    // demands 19. This has to be an ASSERT because the loop below indexes got by the position in
    // c.lines.
    ASSERT_EQ(got.size(), c.count ? c.count : c.lines.size()) << (got.empty() ? "" : got.front());
    // rfind with position 0 can match only at the very start, so each expectation is a prefix.
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(got[i].rfind(c.lines[i], 0), 0u) << got[i];
  }
}

TEST_F(Check, ADamagedResourceFailsItsChecksum) {
  std::vector<uint8_t> exe = rc::Bind(rc::ReadWholeFile("/bin/true"), Compile());
  std::span<const uint8_t> table = rc::BoundTable(exe);
  formats::ResourceTable t;
  ASSERT_EQ(formats::ReadTable(table, t), formats::TableStatus::Valid);
  for (const auto& e : t.entries) {
    if (e.type == 123 && e.id == 20) {
      // The entry's offset counts from the start of the table, and the table is a view into exe,
      // so both are added to reach the byte in the file image. With a table at 30000, an offset of
      // 200 and a size of 1000 this gives 30700, the middle of the pack.
      const size_t at = size_t(table.data() - exe.data()) + e.offset + e.size / 2;
      // XOR with a value other than zero is sure to change the byte, whatever it held.
      exe[at] ^= 0x55;
    }
  }
  // A failed checksum is reported alone, with no further lines about the pack's members.
  EXPECT_EQ(
      rc::CheckInstaller(exe),
      std::vector<std::string>{"resource 123 20 (execute.pk@): damaged (its checksum fails)"});
  EXPECT_EQ(rc::CheckInstaller(rc::ReadWholeFile("/bin/true")),
            std::vector<std::string>{"no resources are bound"});
}

// An end without an exit status, as after a signal, becomes -1, which matches none of the statuses
// expected below.
int Shell(const std::string& command) {
  const int st = std::system(command.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The program: --check's status and lines, and the warning when binding.
TEST_F(Check, TheProgramChecksAndWarnsWhenItBindsAnInstaller) {
  ScratchDir d;
  // An "installer": an executable that carries the installer's version.
  std::vector<uint8_t> installer;
  std::string error;
  const std::vector<uint8_t> version = test_support::Bytes(std::string("1.0.0") + '\0');
  ASSERT_TRUE(formats::PutSection(rc::ReadWholeFile("/bin/true"), ".vorbex.version", version,
                                  installer, error))
      << error;
  test_support::WriteBytes(d / "installer", installer);
  // Only execute.pk@ is bound, and it is complete: the warnings must name other resources but no
  // member of this pack.
  d.Write("some.rc", "RESOURCE 123 20 \"" + packs_ / "execute.pk@" + "\"\n");
  const std::string rc = RC_PATH;
  const std::string out = " >" + d / "out.txt" + " 2>" + d / "err.txt";

  // Binding ends with status 0 even though it prints warnings; the same findings make --check end
  // with 1 further down.
  EXPECT_EQ(Shell(rc + " " + d / "some.rc" + " " + d / "installer" + " " + d / "bound" + out), 0);
  const std::string warnings = test_support::ReadText(d / "err.txt");
  EXPECT_NE(
      warnings.find("rc: warning: " + d / "bound" +
                    " would fail rc --check: resource 4 1000 (the install dialog): missing\n"),
      std::string::npos)
      << warnings;
  EXPECT_EQ(warnings.find("execute.pk@): no member"), std::string::npos) << warnings;

  EXPECT_EQ(Shell(rc + " --check " + d / "bound" + out), 1);
  const std::string lines = test_support::ReadText(d / "err.txt");
  EXPECT_NE(lines.find("rc: " + d / "bound" + ": resource 123 30 (doc.pk@): missing\n"),
            std::string::npos)
      << lines;
  EXPECT_EQ(Shell(rc + " --list " + d / "bound" + out), 0);
  EXPECT_EQ(
      test_support::ReadText(d / "out.txt").rfind(d / "bound" + ": Vorbex installer 1.0.0\n", 0),
      0u);

  // A complete one: no warning, and --check says so.
  ASSERT_EQ(Shell(rc + " -I " + packs_.path() + " " + VORBEX_SOURCE_DIR "/resources/install.rc " +
                  d / "installer" + " " + d / "full" + out),
            0);
  EXPECT_EQ(test_support::ReadText(d / "err.txt"), "");
  EXPECT_EQ(Shell(rc + " --check " + d / "full" + out), 0);
  EXPECT_EQ(test_support::ReadText(d / "out.txt"), d / "full" + ": complete\n");

  // Any other executable is bound without a word.
  EXPECT_EQ(Shell(rc + " " + d / "some.rc /bin/true " + d / "plain" + out), 0);
  // The same incomplete script raises no warning here, because this executable never had the
  // version section put in.
  EXPECT_EQ(test_support::ReadText(d / "err.txt"), "");
}

}  // namespace
