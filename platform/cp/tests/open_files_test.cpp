// Open files cannot be deleted or replaced, whoever holds them open: this
// process through a stream, another process, or the running program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "platform/cp/system.h"
#include "platform/os2.h"
#include "tests/support/pack_data.h"
#include "tests/support/temp_system.h"

namespace {

using test_support::TempSystem;

// The command-line operations below spell this path, or its folder, out as text, so a change here
// has to be made in them too.
constexpr const char* kFile = "C:\\Data\\open.txt";

// Brings the calls that report through errno to the same return codes as the Dos calls. It has to
// wrap the call directly, since errno only holds until the next library call that sets it.
int Code(int result) { return result == 0 ? 0 : int(os2::ApiretFromErrno(errno)); }

// Every way of deleting or replacing a file, each giving its return code
// (0 for success).
struct Operation {
  const char* what;
  std::function<int()> run;
};

// Built once, on first use. The operations capture nothing and work on fixed paths, so each
// depends on Reset having laid out the folder before it runs.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"DosDelete", [] { return int(DosDelete(kFile)); }},
      {"DosCopy over it", [] { return int(DosCopy("C:\\Data\\other.txt", kFile, DCPY_EXISTING)); }},
      {"remove", [] { return Code(os2_remove(kFile)); }},
      {"rename over it", [] { return Code(os2_rename("C:\\Data\\other.txt", kFile)); }},
      {"rename it", [] { return Code(os2_rename(kFile, "C:\\Data\\moved.txt")); }},
      {"fopen w empties it",
       [] {
         // Opening is itself the change here, as "w" empties the file. The -1 only makes Code read
         // errno, and closing at once keeps the operation from holding the file itself.
         FILE* f = os2_fopen(kFile, "w");
         if (!f) return Code(-1);
         fclose(f);
         return 0;
       }},
      {"del it", [] { return os2_system("del C:\\Data\\open.txt"); }},
      {"del a pattern", [] { return os2_system("del C:\\Data\\*.txt"); }},
      {"unpack over it", [] { return os2_system("unpack C:\\open.pk@ C:\\Data"); }},
  };
  return operations;
}

class OpenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes = test_support::Bytes("from the pack");
    std::vector<pack::NewMember> members(1);
    // The member is named in capitals while the file on disk is open.txt, so unpacking into
    // C:\Data replaces that file only because names match in any case.
    members[0] = {"\\OPEN.TXT", bytes};
    std::vector<uint8_t> pack = pack::WritePack(members);
    sys.WriteFile("C:\\open.pk@", std::string(pack.begin(), pack.end()));
  }

  // The folder as each operation finds it.
  void Reset() {
    // The result of unlink is ignored because a name may well not be there: moved.txt exists only
    // after the rename operation has succeeded.
    for (const char* name : {"open.txt", "other.txt", "moved.txt"}) {
      unlink(sys.Host(std::string("C:\\Data\\") + name).c_str());
    }
    sys.WriteFile(kFile, "the open file");
    sys.WriteFile("C:\\Data\\other.txt", "other");
  }

  // Each operation while hold() keeps the file open gives 32 and leaves the
  // file as it was; after release() the same operation works.
  void ExpectRefusedWhileOpen(const std::function<void()>& hold,
                              const std::function<void()>& release) {
    for (const Operation& op : Operations()) {
      SCOPED_TRACE(op.what);
      Reset();
      // Holding comes after Reset, which unlinks and rewrites the file. A stream opened earlier
      // would hold the old, unlinked file instead of this one.
      hold();
      testing::internal::CaptureStderr();
      int rc = op.run();
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(rc, ERROR_SHARING_VIOLATION);
      // The return code alone would not show a "w" open that emptied the file before it was
      // refused.
      EXPECT_EQ(sys.ReadFile(kFile), "the open file");
      release();
      // There is no Reset in between, so this run also needs the refused one to have left
      // other.txt in place for the copy and the rename.
      EXPECT_EQ(op.run(), 0) << "once it is closed";
    }
  }

  TempSystem sys;
};

TEST_F(OpenFiles, AStreamOfThisProcessHoldsItsFile) {
  // None of these modes empties the file on opening, so the text written by Reset can still be
  // compared while the stream is open.
  const char* modes[] = {"r", "a", "r+b"};
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    FILE* held = nullptr;
    ExpectRefusedWhileOpen([&] { held = os2_fopen(kFile, mode); ASSERT_NE(held, nullptr); },
                           [&] { fclose(held); });
  }
}

TEST_F(OpenFiles, AnotherProcessHoldsItsFile) {
  pid_t child = -1;
  // The child reports through the pipe after its open, so the parent's read returns only once the
  // file is held. Otherwise an operation could run first and succeed.
  auto hold = [&] {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FILE* f = os2_fopen(kFile, "r");
      char done = f ? 1 : 0;
      (void)!write(ready[1], &done, 1);
      pause();  // holds it until killed
      _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read below
    // return 0 instead of blocking for good.
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    ASSERT_EQ(done, 1) << "the other process could not open the file";
  };
  auto release = [&] {
    // The child never closes its stream; its end does. Waiting for it makes sure the file is let
    // go before the operation runs again, and leaves no zombie.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
  };
  ExpectRefusedWhileOpen(hold, release);
}

// The running program's file: this test program, seen through a drive.
TEST_F(OpenFiles, TheRunningProgramCannotBeDeletedOrReplaced) {
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  char self[PATH_MAX];
  // readlink adds no terminator, so one byte is kept back for the one set below.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  std::string path(self);
  std::string folder = path.substr(0, path.rfind('/'));
  std::string name = path.substr(path.rfind('/') + 1);
  // Drive E: becomes the folder the test program lies in: /build/bin/tests gives the folder
  // /build/bin and the name E:\tests.
  sys.LinkDrive('e', folder);
  std::string os2Path = "E:\\" + name;
  sys.WriteFile("C:\\other.bin", "other");
  testing::internal::CaptureStderr();
  EXPECT_EQ(DosDelete(os2Path.c_str()), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(DosCopy("C:\\other.bin", os2Path.c_str(), DCPY_EXISTING), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(os2_system(("del " + os2Path).c_str()), ERROR_SHARING_VIOLATION);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(access(self, X_OK), 0) << "the program is still there";
}

}  // namespace
