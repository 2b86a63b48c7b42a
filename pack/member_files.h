// The files of an unpack on their way to their names: each is written to a
// hidden temporary file beside its target, flushed, and renamed over the
// target in pack order. Workers decode members ahead of the command and
// write and flush their files, so that decoding, the file system's work and
// the waits for the disk overlap; the command itself places every member and
// renames the files, in order. Internal to the unpack command.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_files.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace pack::detail {

// A member's hidden temporary file beside its target (temp_files::TempFile:
// renamed over the target by Rename, removed when it is dropped unrenamed).
class MemberTempFile : public temp_files::TempFile {
 public:
  // Beside hostPath. 0 or an errno value.
  int Create(const std::string& hostPath);
  // Gives the complete file its stamp and starts its write-back, without
  // waiting for it. 0 or an errno value.
  int Finish(const FileStamp& stamp);
  // Waits until the file is on disk. 0 or an errno value.
  int Flush();
  // Create, bytes written, Finish. 0 or an errno value.
  int WriteWhole(const std::string& hostPath, std::span<const uint8_t> bytes,
                 const FileStamp& stamp);
};

// One member's file, from its decoded data to its name: decoded (before the
// member is placed), written (made, filled and stamped, its write-back
// started), flushed (waited for on disk).
struct FileJob {
  const Reader* reader = nullptr;
  const Member* member = nullptr;
  std::vector<uint8_t> data;
  std::exception_ptr decodeFailure;
  // Set by the command when it places the member.
  std::string host, display, stored;
  FileStamp stamp;
  MemberTempFile temp;
  int error = 0;       // errno of making, writing or stamping the file
  int flushError = 0;  // errno of flushing it

  enum class Stage { kDecode, kWrite, kFlush };
  enum class Progress { kQueued, kRunning, kDone };
  // Guarded by the workers' mutex once the job is handed to them.
  Stage stage = Stage::kDecode;
  Progress progress = Progress::kQueued;

  // A file the command made and wrote itself, ready for its flush.
  void MarkWritten() {
    stage = Stage::kWrite;
    progress = Progress::kDone;
  }
};

// The workers: a few threads that decode and write, and more that only wait
// for flushes (a file system writes the journal entries of flushes that
// wait together in one commit). Jobs are handed over by pointer and must
// outlive the workers' use of them: the destructor finishes the tasks under
// way, drops the queued ones and joins the threads. A job waited for
// before a worker has begun it is done by the waiter, so the command never
// waits on a queue, and with no threads everything is done as it is waited
// for.
class FileWorkers {
 public:
  FileWorkers() = default;
  FileWorkers(const FileWorkers&) = delete;
  FileWorkers& operator=(const FileWorkers&) = delete;
  ~FileWorkers();

  // At most threads decoding and writing workers from now on, started as
  // work comes (flushing threads are always allowed).
  void SetLimit(size_t threads);
  // A worker count for this machine, for a pack of so many small members.
  static size_t ThreadsFor(size_t members);

  // Queues a stage of job: decoding its member; writing its file once its
  // host path is set (the decoded data are dropped after); flushing it once
  // it is written.
  void Queue(FileJob& job, FileJob::Stage stage);
  // Waits until that stage of job is done, doing it here when no worker has
  // begun it (or it was never queued).
  void Wait(FileJob& job, FileJob::Stage stage);
  // A file has failed to be written: the command stops placing members.
  bool WriteFailed();

 private:
  void Start(bool flusher);
  void Run(bool flusher);
  void Finished(FileJob& job);
  static void Do(FileJob& job);

  static constexpr size_t kFlushers = 16;
  std::mutex mutex_;
  std::condition_variable work_, flushWork_, done_;
  std::deque<FileJob*> queues_[3];  // by stage
  std::vector<std::thread> threads_;
  size_t workers_ = 0, flushers_ = 0;
  size_t idleWorkers_ = 0, idleFlushers_ = 0;
  size_t limit_ = 0;
  bool stop_ = false;
  bool failed_ = false;
};

// Complete files waiting for their rename, in pack order. Each file is on
// disk before its name is, so a crash leaves the old file or the new one
// under a name, never a partial one. The batch is bounded so that its open
// files stay few.
class CommitBatch {
 public:
  static constexpr size_t kMaxFiles = 128;

  struct Done {
    std::string stored;
    std::string display;
  };

  // Takes a job whose file is written or queued for writing; true when the
  // batch is full and is to be committed.
  bool Add(std::unique_ptr<FileJob> job);

  // Waits for every pending file, flushes them (together), renames them in
  // order and flushes each of their directories once; at the first failure the files before it stay
  // renamed, the rest are removed, and failedDisplay names the file. done
  // gets the renamed ones. 0 or an errno value.
  int Commit(FileWorkers& workers, std::vector<Done>& done, std::string& failedDisplay);

 private:
  std::vector<std::unique_ptr<FileJob>> pending_;
};

}  // namespace pack::detail
