// Binding: the table's layout and its section, reading it back, rebinding, damaged
// tables; and the rc program's contract (atomic output, errors, help).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>

#include "formats/elf_section.h"
#include "formats/resource_table.h"
#include "tools/rc/bind.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

using formats::ResourceTable;
using formats::TableStatus;
using test_support::ScratchDir;

std::vector<uint8_t> Vec(const std::string& s) { return {s.begin(), s.end()}; }

// Types and ids are deliberately out of order, type 123 occurs twice with different ids, and one
// entry has no data. The tests compare entries by index, so a table that sorted its entries or
// dropped the empty one would fail. The data sizes 10 + 4 + 0 + 300 add up to the 314 used in the
// size checks below.
const std::vector<rc::Resource> kResources = {
    {123, 20, Vec("pack bytes")}, {1, 1, Vec("icon")}, {123, 10, {}}, {4, 1000, Vec(std::string(300, 'd'))}};

// 0xCBF43926 is the well-known check value of CRC-32 for the nine digits. Empty input gives 0,
// which is also the directory checksum of a table with no entries.
TEST(Crc32, IsTheIeeeChecksum) {
  EXPECT_EQ(formats::Crc32(Vec("123456789")), 0xCBF43926u);
  EXPECT_EQ(formats::Crc32({}), 0u);
}

// The table's own layout, written after whatever precedes it.
TEST(Table, AppendsDataDirectoryAndTrailer) {
  // The literal is split because a hex escape takes every hex digit that follows; unsplit, the E
  // of ELF would become part of the escape.
  std::vector<uint8_t> exe = Vec("\x7f" "ELF pretend executable");
  std::vector<uint8_t> out = exe;
  std::vector<formats::TableResource> table;
  for (const auto& r : kResources) table.push_back({r.type, r.id, r.data});
  formats::AppendTable(out, table);
  ASSERT_TRUE(std::equal(exe.begin(), exe.end(), out.begin()));
  ResourceTable t;
  ASSERT_EQ(formats::ReadTable(out, t), TableStatus::Valid);
  // Data starts directly after the preceding bytes, without padding.
  EXPECT_EQ(t.dataStart, exe.size());
  ASSERT_EQ(t.entries.size(), kResources.size());
  for (size_t i = 0; i < kResources.size(); ++i) {
    const auto& e = t.entries[i];
    EXPECT_EQ(e.type, kResources[i].type);
    EXPECT_EQ(e.id, kResources[i].id);
    // This has to be an ASSERT, since the next check builds iterators from the same offset and
    // size. Offsets count from the start of the whole buffer, not from dataStart.
    ASSERT_LE(e.offset + e.size, out.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + e.offset, out.begin() + e.offset + e.size), kResources[i].data);
    EXPECT_EQ(e.checksum, formats::Crc32(kResources[i].data));
  }
  EXPECT_EQ(out.size(), exe.size() + 314 + kResources.size() * formats::kEntrySize + formats::kTrailerSize);
  EXPECT_EQ(std::memcmp(out.data() + out.size() - 8, "OS2RES01", 8), 0);
}

// A real program of the host to bind to.
std::vector<uint8_t> Program() { return rc::ReadWholeFile("/bin/true"); }

// The table bound to an executable: the content of its section.
std::vector<uint8_t> TableOf(const std::vector<uint8_t>& exe) {
  // A span does not own its bytes, so they are copied out. This lets a caller pass a temporary,
  // such as a file just read, and keep the result.
  std::span<const uint8_t> t = rc::BoundTable(exe);
  return {t.begin(), t.end()};
}

TEST(Bind, PutsTheTableIntoTheResourceSection) {
  std::vector<uint8_t> exe = Program();
  std::vector<uint8_t> out = rc::Bind(exe, kResources);
  std::span<const uint8_t> section;
  ASSERT_EQ(formats::FindSection(out, formats::kResourceSection, section), formats::SectionStatus::Found);
  std::vector<uint8_t> table = TableOf(out);
  ResourceTable t;
  ASSERT_EQ(formats::ReadTable(table, t), TableStatus::Valid);
  // Within the section the table has nothing before it, so data starts at 0 and entry offsets
  // count from the section's start, not from the start of the executable.
  EXPECT_EQ(t.dataStart, 0u);
  ASSERT_EQ(t.entries.size(), kResources.size());
  for (size_t i = 0; i < kResources.size(); ++i) {
    const auto& e = t.entries[i];
    EXPECT_EQ(std::make_pair(e.type, e.id), std::make_pair(kResources[i].type, kResources[i].id));
    EXPECT_EQ(std::vector<uint8_t>(table.begin() + e.offset, table.begin() + e.offset + e.size),
              kResources[i].data);
    EXPECT_EQ(e.checksum, formats::Crc32(kResources[i].data));
  }
  EXPECT_EQ(table.size(), 314 + kResources.size() * formats::kEntrySize + formats::kTrailerSize);
  EXPECT_EQ(std::memcmp(table.data() + table.size() - 8, "OS2RES01", 8), 0);
}

TEST(Bind, RebindingReplacesTheOldResources) {
  std::vector<uint8_t> exe = Program();
  std::vector<uint8_t> once = rc::Bind(exe, {{123, 1, Vec("old resource")}});
  // Equality is byte for byte over the whole file: a second bind must leave no trace of the first,
  // neither old data nor a grown file.
  EXPECT_EQ(rc::Bind(once, kResources), rc::Bind(exe, kResources));
  // Binding an empty list over an existing table leaves a table that is just its trailer, with no
  // data and no directory.
  EXPECT_EQ(TableOf(rc::Bind(once, {})).size(), formats::kTrailerSize);
}

TEST(Bind, RefusesWhatIsNoElfExecutable) {
  // The inputs are a short text, a longer one without the ELF magic, and one that has the magic
  // but marks itself as 32-bit and is zero after that.
  for (const std::string& bytes : {std::string("executable"), std::string(200, 'x'),
                                   std::string("\x7f" "ELF\x01\x01") + std::string(100, '\0')}) {
    EXPECT_THROW(rc::Bind(Vec(bytes), kResources), rc::Error);
    EXPECT_THROW(rc::BoundTable(Vec(bytes)), rc::Error);
  }
  // An executable with nothing bound is not an error: it gives an empty table, while a file of the
  // wrong kind throws.
  EXPECT_TRUE(rc::BoundTable(Program()).empty());
}

// A table written by hand, with a correct directory checksum unless asked,
// so that each bound check is reached on its own.
struct RawEntry {
  uint32_t type, id;
  uint64_t offset;
  uint32_t size;
};
// Lays out exeSize filler bytes, the directory at 24 bytes an entry, then a 24-byte trailer:
// directory offset, count, checksum, magic. The last three parameters each falsify one trailer
// field; the checksum is still taken over the directory really written, whatever the count or
// offset claims.
std::vector<uint8_t> RawTable(size_t exeSize, const std::vector<RawEntry>& entries, int64_t countDelta = 0,
                              uint32_t checksumXor = 0, int64_t dirOffsetDelta = 0) {
  std::vector<uint8_t> out(exeSize, 'x');
  std::vector<uint8_t> dir;
  auto put = [](std::vector<uint8_t>& v, uint64_t x, int n) {
    // Writes the lowest n bytes of x in little-endian order, so 0x0102 with n = 2 becomes 02 01.
    for (int k = 0; k < n; ++k) v.push_back(uint8_t(x >> (8 * k)));
  };
  for (const auto& e : entries) {
    put(dir, e.type, 4);
    put(dir, e.id, 4);
    put(dir, e.offset, 8);
    put(dir, e.size, 4);
    put(dir, 0, 4);  // resource checksums are not the table's concern
  }
  uint64_t dirOffset = out.size();
  out.insert(out.end(), dir.begin(), dir.end());
  put(out, dirOffset + dirOffsetDelta, 8);
  put(out, entries.size() + countDelta, 4);
  put(out, formats::Crc32(dir) ^ checksumXor, 4);
  out.insert(out.end(), formats::kTrailerMagic, formats::kTrailerMagic + 8);
  return out;
}

struct TableCase {
  const char* name;
  std::vector<uint8_t> file;
  TableStatus want;
};

std::vector<TableCase> TableCases() {
  std::vector<uint8_t> noMagic = RawTable(40, {{1, 1, 0, 4}});
  // Flips one bit of the last magic byte, turning the final '1' into '0'.
  noMagic.back() ^= 1;
  // With 40 filler bytes the directory starts at 40, so data may end at 40 (36 + 4 is valid) but
  // not at 42 (38 + 4). An offset of 41 fails even with size 0. The wrapping cases catch sums done
  // too narrowly: 8 + 0xFFFFFFFF is 7 in 32 bits, and 2^64 - 3 + 4 is 1 in 64 bits. The huge count
  // is 0x10000000, whose size at 24 bytes an entry also overflows 32 bits.
  return {
      {"good", RawTable(40, {{1, 1, 0, 4}, {1, 2, 36, 4}}), TableStatus::Valid},
      {"empty table", RawTable(40, {}), TableStatus::Valid},
      {"shorter than a trailer", Vec("OS2RES01"), TableStatus::None},
      {"no magic", noMagic, TableStatus::None},
      {"plain file", Vec(std::string(100, 'z')), TableStatus::None},
      {"directory checksum", RawTable(40, {{1, 1, 0, 4}}, 0, 1), TableStatus::Damaged},
      {"count larger", RawTable(40, {{1, 1, 0, 4}}, 1), TableStatus::Damaged},
      {"count smaller", RawTable(40, {{1, 1, 0, 4}, {1, 2, 4, 4}}, -1), TableStatus::Damaged},
      {"huge count", RawTable(40, {{1, 1, 0, 4}}, 0xFFFFFFF), TableStatus::Damaged},
      {"directory offset past the end", RawTable(40, {}, 0, 0, 1000), TableStatus::Damaged},
      {"directory offset inside", RawTable(40, {{1, 1, 0, 4}}, 0, 0, -3), TableStatus::Damaged},
      {"data past the directory", RawTable(40, {{1, 1, 38, 4}}), TableStatus::Damaged},
      {"offset past the directory", RawTable(40, {{1, 1, 41, 0}}), TableStatus::Damaged},
      {"size wraps", RawTable(40, {{1, 1, 8, 0xFFFFFFFF}}), TableStatus::Damaged},
      {"offset wraps", RawTable(40, {{1, 1, ~uint64_t(0) - 2, 4}}), TableStatus::Damaged},
      {"same resource twice", RawTable(40, {{1, 1, 0, 4}, {1, 1, 4, 4}}), TableStatus::Damaged},
  };
}

// An executable whose resource section holds these bytes.
std::vector<uint8_t> WithSection(const std::vector<uint8_t>& content) {
  std::vector<uint8_t> out;
  std::string error;
  // Calls PutSection directly because Bind would write a well-formed table. It is an EXPECT
  // because ASSERT macros cannot be used in a function that returns a value.
  EXPECT_TRUE(formats::PutSection(Program(), formats::kResourceSection, content, out, error)) << error;
  return out;
}

TEST(ReadTable, ChecksTrailerDirectoryAndBounds) {
  for (const auto& c : TableCases()) {
    SCOPED_TRACE(c.name);
    ResourceTable t;
    EXPECT_EQ(formats::ReadTable(c.file, t), c.want);
    if (c.want == TableStatus::Damaged) {
      // A damaged table must stop a rebind rather than be silently replaced.
      EXPECT_THROW(rc::Bind(WithSection(c.file), kResources), rc::Error);
    }
  }
}

// ---- the rc program ----

struct RcRun {
  int status;
  // RunRc fills this struct by position, so err has to stay before out.
  std::string err, out;
};

RcRun RunRc(const ScratchDir& d, const std::string& args) {
  // The arguments pass through the shell unquoted, so paths must not contain spaces or shell
  // characters. Each run overwrites the stdout and stderr files of the one before.
  std::string cmd = std::string(RC_PATH) + " " + args + " >" + (d / "stdout") + " 2>" + (d / "stderr");
  int st = std::system(cmd.c_str());
  // Gives -1 when the program did not exit normally, for example when a signal ended it, so a
  // crash cannot pass for an exit code.
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, test_support::ReadText(d / "stderr"), test_support::ReadText(d / "stdout")};
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order; sorting makes two listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture for each test, so each starts with its own directory holding an
// executable, a data file and a script that compiles.
class RcProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file("/bin/true", d_ / "in.exe");
    d_.Write("data.bin", "payload");
    d_.Write("ok.rc", "RESOURCE 123 20 data.bin\n");
  }
  ScratchDir d_;
};

TEST_F(RcProgram, BindsAndTheResultStillRuns) {
  // The / operator binds tighter than +, so each path is joined first and the spaces are added
  // afterwards.
  RcRun r = RunRc(d_, d_ / "ok.rc" + " " + d_ / "in.exe" + " " + d_ / "out.exe" + " --depfile " + d_ / "out.d");
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(::stat((d_ / "out.exe").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_EQ(std::system((d_ / "out.exe").c_str()), 0);
  std::vector<uint8_t> bytes = TableOf(rc::ReadWholeFile(d_ / "out.exe"));
  ResourceTable t;
  ASSERT_EQ(formats::ReadTable(bytes, t), TableStatus::Valid);
  ASSERT_EQ(t.entries.size(), 1u);
  EXPECT_EQ(std::string(bytes.begin() + t.entries[0].offset, bytes.begin() + t.entries[0].offset + 7), "payload");
  // The rule names the output, then the script, the data file it read and finally the input
  // executable.
  EXPECT_EQ(test_support::ReadText(d_ / "out.d"),
            d_ / "out.exe" + ": " + d_ / "ok.rc" + " " + d_ / "data.bin" + " " + d_ / "in.exe" + "\n");
  r = RunRc(d_, "--list " + d_ / "out.exe");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("123    20"), std::string::npos) << r.out;
}

TEST_F(RcProgram, ControlsOfABoundDialog) {
  d_.Write("dlg.rc", "DLGTEMPLATE 5 BEGIN DIALOG \"t\", 5, 1, 2, 30, 40 BEGIN\n"
                     "PUSHBUTTON \"OK\", 1, 3, 4, 10, 8 END END\n");
  ASSERT_EQ(RunRc(d_, d_ / "dlg.rc" + " " + d_ / "in.exe" + " " + d_ / "out.exe").status, 0);
  RcRun r = RunRc(d_, "--controls " + d_ / "out.exe" + " 5 --cell 8 16");
  EXPECT_EQ(r.status, 0) << r.err;
  // A dialog unit is a quarter of the cell width and an eighth of its height, so an 8 by 16 cell
  // makes both 2 pixels and the 30 by 40 dialog 60 by 80. Script y counts from the bottom, pixel y
  // from the top: the button's top edge is at 4 + 8 = 12 units, or 24 pixels, giving 80 - 24 = 56.
  EXPECT_EQ(r.out, "dialog 5 FRAME 1 2 30 40 0 0 60 80\ncontrol 1 BUTTON 3 4 10 8 6 56 20 16\n");
  r = RunRc(d_, "--controls " + d_ / "out.exe" + " 6");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no dialog 6 is bound"), std::string::npos) << r.err;
}

TEST_F(RcProgram, AScriptErrorLeavesNoOutput) {
  d_.Write("bad.rc", "RESOURCE 123 20 data.bin\nRESOURCE 123 20 data.bin\n");
  d_.Write("old.exe", "previous output");
  // Taken once the input files exist but before the first run, so anything a failed run leaves
  // behind shows up as a difference.
  auto before = Listing(d_.path());
  RcRun r = RunRc(d_, d_ / "bad.rc" + " " + d_ / "in.exe" + " " + d_ / "out.exe");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err.rfind("rc: " + d_ / "bad.rc" + ":2: duplicate resource", 0), 0u) << r.err;
  r = RunRc(d_, d_ / "bad.rc" + " " + d_ / "in.exe" + " " + d_ / "old.exe");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(test_support::ReadText(d_ / "old.exe"), "previous output");
  auto after = Listing(d_.path());
  // RunRc itself creates these two files, so they are left out of the comparison.
  after.erase(std::remove_if(after.begin(), after.end(), [](auto& n) { return n == "stdout" || n == "stderr"; }),
              after.end());
  EXPECT_EQ(after, before);
}

TEST_F(RcProgram, RefusesAnExecutableWithADamagedTable) {
  // The 1 spoils the directory checksum; the section and the rest of the table are well formed.
  std::vector<uint8_t> damaged = WithSection(RawTable(64, {{1, 1, 0, 4}}, 0, 1));
  d_.Write("damaged.exe", std::string(damaged.begin(), damaged.end()));
  RcRun r = RunRc(d_, d_ / "ok.rc" + " " + d_ / "damaged.exe" + " " + d_ / "out.exe");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("damaged resource table"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(d_ / "out.exe"));
}

TEST_F(RcProgram, UsageErrorsAndHelp) {
  RcRun help = RunRc(d_, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: rc"), std::string::npos);
  // In order: no arguments, too few, too many, an unknown option with the right number of
  // operands, and an option without its value.
  for (const char* args : {"", "only.rc", "a b c d", "--bogus a b c", "-I"}) {
    SCOPED_TRACE(args);
    RcRun r = RunRc(d_, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: rc"), std::string::npos);
  }
  // In order: no file, a dialog id of 0, two ids, a cell size with one number, and a cell width of
  // 0.
  for (const char* args : {"--controls", "--controls a.exe 0", "--controls a.exe 1 2",
                           "--controls a.exe --cell 7", "--controls a.exe --cell 0 15"}) {
    SCOPED_TRACE(args);
    RcRun r = RunRc(d_, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: rc"), std::string::npos);
  }
  RcRun missing = RunRc(d_, d_ / "ok.rc" + " " + d_ / "none.exe" + " " + d_ / "out.exe");
  // Exit code 1 means a well-formed command that failed at its work; 2 is kept for wrong usage.
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.exe: cannot read"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(d_ / "out.exe"));
}

}  // namespace
