// The leftovers of killed writers: removed by the next writer into the
// folder, and nothing else is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <set>
#include <string>

#include "common/host_path.h"
#include "common/temp_files.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

// The id of a process that has ended.
pid_t DeadPid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(TempFiles, ALaterWriterRemovesOnlyTheLeftoversOfWritersThatAreGone) {
  test_support::ScratchDir dir;
  const std::string dead = std::to_string(DeadPid());
  const std::string alive = std::to_string(getppid());
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {".unpack-" + dead + "-AbC123", true},
      {".~copy" + dead + "-xYz789", true},
      {".unpack-" + alive + "-AbC123", false},          // its writer runs
      {".unpack-" + std::to_string(getpid()) + "-qqqqqq", false},  // this process's own
      {".unpack-AbC123", false},                         // no writer named
      {".unpack-" + dead + "-toolongname", false},      // not of our making
      {".unpackx" + dead + "-AbC123", false},
      {"unpack-" + dead + "-AbC123", false},
      {".~copy" + dead + "-held01", false},             // held open by someone
  };
  for (const Case& c : cases) Touch(dir / c.name);
  // Somebody else has the last one open through the system's calls.
  pid_t holder;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  if ((holder = fork()) == 0) {
    int fd = open((dir / (".~copy" + dead + "-held01")).c_str(), O_RDONLY);
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &lock);
    (void)!write(ready[1], "k", 1);
    pause();
    _exit(0);
  }
  char k;
  ASSERT_EQ(read(ready[0], &k, 1), 1);

  std::string path;
  int fd = temp_files::Create(dir.path(), temp_files::kUnpackPrefix, path);
  ASSERT_GE(fd, 0);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);

  std::set<std::string> left = test_support::Names(dir.path());
  for (const Case& c : cases) EXPECT_EQ(left.count(c.name), c.removed ? 0u : 1u) << c.name;
  // The new file carries this process's id and is not taken for a leftover
  // by a writer that comes after.
  std::string name = path.substr(path.rfind('/') + 1);
  EXPECT_EQ(name.rfind(".unpack-" + std::to_string(getpid()) + "-", 0), 0u) << name;
  EXPECT_EQ(temp_files::RemoveLeftovers(dir.path()), 1) << "the held one, now let go";
  EXPECT_EQ(test_support::Names(dir.path()).count(name), 1u);
  close(fd);
}

// A folder is swept once per process: a leftover that appears later stays
// until the process forgets what it swept (as a test's fresh start does).
TEST(TempFiles, AFolderIsSweptOncePerProcess) {
  test_support::ScratchDir dir;
  std::string first, second, third;
  int fd = temp_files::Create(dir.path(), temp_files::kCopyPrefix, first);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string leftover = ".unpack-" + std::to_string(DeadPid()) + "-AbC123";
  Touch(dir / leftover);
  fd = temp_files::Create(dir.path(), temp_files::kCopyPrefix, second);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(test_support::Names(dir.path()).count(leftover), 1u) << "swept already";
  temp_files::ForgetSweptFoldersForTesting();
  fd = temp_files::Create(dir.path(), temp_files::kCopyPrefix, third);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(test_support::Names(dir.path()).count(leftover), 0u) << "swept again";
  for (const std::string* p : {&first, &second, &third}) unlink(p->c_str());
}

// A temporary file goes when it is dropped before it took its name, however
// far it got; once renamed, it is the target's. A rename onto a name that
// must stay free fails there and leaves the target as it was.
TEST(TempFiles, ATempFileIsRemovedUnlessItTookItsName) {
  struct Case {
    const char* what;
    bool close;
    unsigned flags;
    bool targetExists;
    int renameErr;  // -1: no rename
    bool renamed;
  } cases[] = {
      {"dropped open", false, 0, false, -1, false},
      {"dropped closed", true, 0, false, -1, false},
      {"renamed open", false, 0, true, 0, true},
      {"renamed closed", true, 0, false, 0, true},
      {"onto a taken name", true, RENAME_NOREPLACE, true, EEXIST, false},
      {"onto a free name", true, RENAME_NOREPLACE, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    const std::string target = dir / "target";
    if (c.targetExists) Touch(target);
    {
      temp_files::TempFile temp;
      ASSERT_EQ(temp.Create(dir.path(), temp_files::kCopyPrefix), 0);
      ASSERT_EQ(write(temp.fd(), "new", 3), 3);
      if (c.close) {
        EXPECT_EQ(temp.Close(), 0);
      }
      if (c.renameErr >= 0) {
        EXPECT_EQ(temp.Rename(target, c.flags), c.renameErr);
      }
    }
    const std::set<std::string> left = test_support::Names(dir.path());
    std::set<std::string> expected;
    if (c.renamed || c.targetExists) expected.insert("target");
    EXPECT_EQ(left, expected);
    if (c.renamed || c.targetExists) {
      EXPECT_EQ(test_support::ReadText(target), c.renamed ? "new" : "x");
    }
  }
}

}  // namespace
