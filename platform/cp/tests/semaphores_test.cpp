// Named mutex semaphores shared by the processes of one system.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cp/system.h"
#include "platform/os2.h"
#include "platform/process.h"
#include "tests/support/temp_system.h"

namespace {

constexpr const char* kName = "\\SEM32\\TEST\\LOCK";

// A child process that opens the semaphore, owns it, says so and waits to
// be killed. Returns its pid.
pid_t OwnerProcess() {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    HMTX h = 0;
    APIRET rc = DosCreateMutexSem(kName, &h, DC_SEM_SHARED, FALSE);
    if (rc == ERROR_DUPLICATE_NAME) rc = DosOpenMutexSem(kName, &h);
    if (rc == NO_ERROR) rc = DosRequestMutexSem(h, SEM_INDEFINITE_WAIT);
    char ok = rc == NO_ERROR ? 1 : 0;
    (void)!write(ready[1], &ok, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  if (read(ready[0], &ok, 1) != 1 || !ok) pid = -1;
  close(ready[0]);
  return pid;
}

TEST(MutexSemaphores, OneOwnerAtATimeAcrossProcesses) {
  test_support::TempSystem sys;
  HMTX mine = 0;
  EXPECT_EQ(DosOpenMutexSem(kName, &mine), ERROR_SEM_NOT_FOUND) << "nobody has it open";
  EXPECT_EQ(DosCreateMutexSem("\\NOTSEM\\X", &mine, DC_SEM_SHARED, FALSE), ERROR_INVALID_NAME);

  pid_t owner = OwnerProcess();
  ASSERT_GT(owner, 0);
  EXPECT_EQ(DosCreateMutexSem(kName, &mine, DC_SEM_SHARED, FALSE), ERROR_DUPLICATE_NAME);
  ASSERT_EQ(DosOpenMutexSem(kName, &mine), NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(mine, 100), ERROR_TIMEOUT);
  EXPECT_EQ(DosRequestMutexSem(mine, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);

  // The owner dies owning it: the next one gets it, and is told.
  kill(owner, SIGKILL);
  waitpid(owner, nullptr, 0);
  EXPECT_EQ(DosRequestMutexSem(mine, 1000), ERROR_SEM_OWNER_DIED);
  EXPECT_EQ(DosReleaseMutexSem(mine), NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(mine, 0), NO_ERROR) << "released cleanly this time";
  EXPECT_EQ(DosReleaseMutexSem(mine), NO_ERROR);
  EXPECT_EQ(DosCloseMutexSem(mine), NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(mine, 0), ERROR_INVALID_HANDLE);
}

// A release by a handle that does not own the semaphore changes nothing: the
// owner that then dies is still seen to have died owning it.
TEST(MutexSemaphores, OnlyTheOwnerReleases) {
  test_support::TempSystem sys;
  pid_t owner = OwnerProcess();
  ASSERT_GT(owner, 0);
  HMTX mine = 0;
  ASSERT_EQ(DosOpenMutexSem(kName, &mine), NO_ERROR);
  EXPECT_EQ(DosReleaseMutexSem(mine), ERROR_NOT_OWNER);
  EXPECT_NE(os2::MessageText(ERROR_NOT_OWNER), nullptr);
  kill(owner, SIGKILL);
  waitpid(owner, nullptr, 0);
  EXPECT_EQ(DosRequestMutexSem(mine, 1000), ERROR_SEM_OWNER_DIED);
  EXPECT_EQ(DosReleaseMutexSem(mine), NO_ERROR);
  EXPECT_EQ(DosCloseMutexSem(mine), NO_ERROR);
}

// The owner may request it again: each request needs its release, and only
// the last one lets another process have it.
TEST(MutexSemaphores, RequestsByTheOwnerNest) {
  test_support::TempSystem sys;
  HMTX mine = 0;
  ASSERT_EQ(DosCreateMutexSem(kName, &mine, DC_SEM_SHARED, FALSE), NO_ERROR);
  ASSERT_EQ(DosRequestMutexSem(mine, 0), NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(mine, 0), NO_ERROR) << "its own process id is no dead owner";
  EXPECT_EQ(DosReleaseMutexSem(mine), NO_ERROR);

  // A second handle (another open of it) finds it still owned.
  HMTX other = 0;
  ASSERT_EQ(DosOpenMutexSem(kName, &other), NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(other, 0), ERROR_TIMEOUT) << "one release is still due";
  EXPECT_EQ(DosReleaseMutexSem(mine), NO_ERROR);
  EXPECT_EQ(DosReleaseMutexSem(mine), ERROR_NOT_OWNER);
  EXPECT_EQ(DosRequestMutexSem(other, 0), NO_ERROR) << "released cleanly: no dead owner";
  EXPECT_EQ(DosReleaseMutexSem(other), NO_ERROR);
  EXPECT_EQ(DosCloseMutexSem(other), NO_ERROR);
  EXPECT_EQ(DosCloseMutexSem(mine), NO_ERROR);
}

// The process reset closes the handles the process had open: they are
// refused after it, and nothing of this process still holds the name.
TEST(MutexSemaphores, TheProcessResetClosesEveryHandle) {
  test_support::TempSystem sys;
  HMTX mine = 0, other = 0;
  ASSERT_EQ(DosCreateMutexSem(kName, &mine, DC_SEM_SHARED, FALSE), NO_ERROR);
  ASSERT_EQ(DosOpenMutexSem(kName, &other), NO_ERROR);
  ASSERT_EQ(DosRequestMutexSem(mine, 0), NO_ERROR);
  os2::ResetProcessForTesting();
  EXPECT_EQ(DosRequestMutexSem(mine, 0), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosCloseMutexSem(other), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosOpenMutexSem(kName, &mine), ERROR_SEM_NOT_FOUND) << "no handle holds it open";
  ASSERT_EQ(DosCreateMutexSem(kName, &mine, DC_SEM_SHARED, FALSE), NO_ERROR);
  // Its lock went with the old handle, which still owned it: as after an
  // owner that ended without releasing it.
  EXPECT_EQ(DosRequestMutexSem(mine, 0), ERROR_SEM_OWNER_DIED);
  EXPECT_EQ(DosReleaseMutexSem(mine), NO_ERROR);
  EXPECT_EQ(DosCloseMutexSem(mine), NO_ERROR);
}

}  // namespace
