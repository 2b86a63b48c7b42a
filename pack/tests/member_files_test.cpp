// The workers that decode, write and flush an unpack's files, and the batch
// that renames them.
#include <gtest/gtest.h>

#include "pack/member_files.h"
#include "tests/support/pack_data.h"
#include "tests/support/scratch_dir.h"

namespace pack::detail {
namespace {

using test_support::Names;
using test_support::ReadBytes;
using test_support::ScratchDir;

// Whatever the number of threads, and whatever stage is waited for first, a
// job runs every stage before it in order and its file ends up whole under
// its name: a stage waited for before a worker has begun it (or before it
// was queued at all) is done by the waiter, never waited for forever.
TEST(FileWorkers, EveryStageIsDoneInOrderWhoeverDoesIt) {
  struct Case {
    const char* name;
    size_t threads;
    bool queueWrites;  // else the batch's wait is the first to ask for them
  };
  const std::vector<Case> cases = {
      {"no thread, writes queued", 0, true},
      {"no thread, writes never queued", 0, false},
      {"four threads, writes queued", 4, true},
      {"four threads, writes never queued", 4, false},
  };
  constexpr size_t kFiles = 40;  // more than a batch flushes on one thread
  std::vector<std::vector<uint8_t>> data;
  std::vector<NewMember> members(kFiles);
  for (size_t i = 0; i < kFiles; ++i) {
    data.push_back(test_support::MixedData(1000 + 37 * i, static_cast<uint32_t>(i)));
    members[i] = {"\\F" + std::to_string(i), data[i]};
  }
  const std::vector<uint8_t> bytes = WritePack(members);
  const Reader reader(bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    CommitBatch batch;
    {
      FileWorkers workers;
      workers.SetLimit(c.threads);
      std::vector<std::unique_ptr<FileJob>> jobs;
      for (size_t i = 0; i < kFiles; ++i) {
        auto job = std::make_unique<FileJob>();
        job->reader = &reader;
        job->member = &reader.members()[i];
        workers.Queue(*job, FileJob::Stage::kDecode);
        jobs.push_back(std::move(job));
      }
      for (size_t i = 0; i < kFiles; ++i) {
        FileJob& job = *jobs[i];
        job.host = job.display = dir / ("F" + std::to_string(i));
        // Writing waits for the decoding before it, done or not.
        if (c.queueWrites) {
          workers.Wait(job, FileJob::Stage::kDecode);
          ASSERT_FALSE(job.decodeFailure);
          workers.Queue(job, FileJob::Stage::kWrite);
        } else {
          workers.Wait(job, FileJob::Stage::kWrite);
        }
        batch.Add(std::move(jobs[i]));
      }
      std::vector<CommitBatch::Done> done;
      std::string failed;
      ASSERT_EQ(batch.Commit(workers, done, failed), 0) << failed;
      EXPECT_EQ(done.size(), kFiles);
    }
    EXPECT_EQ(Names(dir.path()).size(), kFiles);  // no temporary file beside them
    for (size_t i = 0; i < kFiles; ++i) {
      EXPECT_TRUE(ReadBytes(dir / ("F" + std::to_string(i))) == data[i]) << i;
    }
  }
}

// Workers that go while jobs are queued finish the ones under way and leave
// the rest undone: no job is still running once they are gone, only the
// written ones have a file (their temporary one), and dropping the jobs
// leaves nothing behind.
TEST(FileWorkers, QueuedJobsAreDroppedWithTheWorkers) {
  constexpr size_t kFiles = 64;
  std::vector<NewMember> members(kFiles);
  std::vector<std::vector<uint8_t>> data;
  for (size_t i = 0; i < kFiles; ++i) {
    data.push_back(test_support::MixedData(20000 + i, static_cast<uint32_t>(i)));
    members[i] = {"\\F" + std::to_string(i), data[i]};
  }
  const std::vector<uint8_t> bytes = WritePack(members);
  const Reader reader(bytes);
  ScratchDir dir;
  std::vector<std::unique_ptr<FileJob>> jobs;
  {
    FileWorkers workers;  // no thread yet: the decoding is done here
    for (size_t i = 0; i < kFiles; ++i) {
      auto job = std::make_unique<FileJob>();
      job->reader = &reader;
      job->member = &reader.members()[i];
      job->host = job->display = dir / ("F" + std::to_string(i));
      workers.Wait(*job, FileJob::Stage::kDecode);
      ASSERT_FALSE(job->decodeFailure);
      jobs.push_back(std::move(job));
    }
    workers.SetLimit(4);
    for (const auto& job : jobs) workers.Queue(*job, FileJob::Stage::kWrite);
  }
  size_t written = 0;
  for (const auto& job : jobs) {
    ASSERT_EQ(job->stage, FileJob::Stage::kWrite);
    ASSERT_NE(job->progress, FileJob::Progress::kRunning);
    if (job->progress == FileJob::Progress::kDone) {
      EXPECT_EQ(job->error, 0);
      ++written;
    }
  }
  EXPECT_EQ(Names(dir.path()).size(), written);  // a temporary file for each written job
  jobs.clear();
  EXPECT_TRUE(Names(dir.path()).empty());
}

}  // namespace
}  // namespace pack::detail
