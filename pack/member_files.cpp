#include "pack/member_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <new>
#include <utility>

#include "common/host_io.h"
#include "common/host_path.h"
#include "common/host_umask.h"
#include "common/temp_files.h"

namespace pack::detail {

namespace {

// A pack of fewer small members than this is decoded and written on the
// command's own thread.
constexpr size_t kThreadedMembers = 16;
// A batch of fewer files than this is flushed on the command's own thread.
constexpr size_t kThreadedFlushes = 16;

}  // namespace

int MemberTempFile::Create(const std::string& hostPath) {
  // Hidden (a leading dot), so that a directory listing never shows it;
  // named and held so that the next writer can tell a killed run's.
  return temp_files::TempFile::Create(host_path::Parent(hostPath), temp_files::kUnpackPrefix);
}

int MemberTempFile::Finish(const FileStamp& stamp) {
  const mode_t mode = ((stamp.attributes & kAttrReadOnly) ? 0444 : 0666) & ~host_umask::Current();
  if (fchmod(fd(), mode) != 0) return errno;
  std::time_t when;
  if (FromDosStamp(stamp.dosDate, stamp.dosTime, when)) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    if (futimens(fd(), times) != 0) return errno;
  }
  // Only a hint, so that the flush finds the write-back under way.
  sync_file_range(fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
  return 0;
}

int MemberTempFile::WriteWhole(const std::string& hostPath, std::span<const uint8_t> bytes,
                         const FileStamp& stamp) {
  if (int e = Create(hostPath)) return e;
  if (int e = host_io::WriteAll(fd(), bytes.data(), bytes.size())) return e;
  return Finish(stamp);
}

int MemberTempFile::Flush() {
  if (fsync(fd()) != 0) return errno;
  return 0;
}

FileWorkers::~FileWorkers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  flushWork_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void FileWorkers::SetLimit(size_t threads) {
  std::lock_guard lock(mutex_);
  limit_ = threads;
}

size_t FileWorkers::ThreadsFor(size_t members) {
  // Decoding and writing on a few cores beside the command's own thread;
  // more only crowd the file system's locks (four was the fastest for a tree
  // of 2000 files, eight slower). A small pack is done on the command's
  // thread: starting threads costs more than its few members gain.
  constexpr size_t kMost = 4;
  const size_t cores = std::max<size_t>(1, std::thread::hardware_concurrency());
  if (members < kThreadedMembers) return 0;
  return std::min(kMost, cores);
}

void FileWorkers::Start(bool flusher) {
  // Under the mutex. A thread that cannot be made leaves its work to the
  // command, which does what no worker has begun as it waits for it.
  try {
    threads_.emplace_back([this, flusher] { Run(flusher); });
    ++(flusher ? flushers_ : workers_);
  } catch (const std::system_error&) {
    if (flusher)
      flushers_ = kFlushers;
    else
      limit_ = workers_;
  }
}

void FileWorkers::Queue(FileJob& job, FileJob::Stage stage) {
  std::lock_guard lock(mutex_);
  job.stage = stage;
  job.progress = FileJob::Progress::kQueued;
  queues_[static_cast<int>(stage)].push_back(&job);
  if (stage == FileJob::Stage::kFlush) {
    if (idleFlushers_ == 0 && flushers_ < kFlushers) Start(true);
    flushWork_.notify_one();
  } else {
    if (idleWorkers_ == 0 && workers_ < limit_) Start(false);
    work_.notify_one();
  }
}

void FileWorkers::Wait(FileJob& job, FileJob::Stage stage) {
  std::unique_lock lock(mutex_);
  if (job.stage < stage && job.progress != FileJob::Progress::kDone) {
    // The stage before is finished first, here too when it is still queued.
    const FileJob::Stage before = job.stage;
    lock.unlock();
    Wait(job, before);
    lock.lock();
  }
  if (job.stage < stage || (job.stage == stage && job.progress == FileJob::Progress::kQueued)) {
    if (job.stage == stage) {
      // Queued, or never handed over (a new job is at its first stage).
      std::deque<FileJob*>& queue = queues_[static_cast<int>(stage)];
      if (auto at = std::find(queue.begin(), queue.end(), &job); at != queue.end()) queue.erase(at);
    }
    job.stage = stage;
    job.progress = FileJob::Progress::kRunning;
    lock.unlock();
    Do(job);
    lock.lock();
    Finished(job);
    return;
  }
  done_.wait(lock, [&] { return job.stage > stage || job.progress == FileJob::Progress::kDone; });
}

bool FileWorkers::WriteFailed() {
  std::lock_guard lock(mutex_);
  return failed_;
}

void FileWorkers::Finished(FileJob& job) {
  // Under the mutex.
  job.progress = FileJob::Progress::kDone;
  failed_ |= job.stage == FileJob::Stage::kWrite && job.error != 0;
  done_.notify_all();
}

void FileWorkers::Run(bool flusher) {
  std::deque<FileJob*>& flushes = queues_[static_cast<int>(FileJob::Stage::kFlush)];
  std::deque<FileJob*>& writes = queues_[static_cast<int>(FileJob::Stage::kWrite)];
  std::deque<FileJob*>& decodes = queues_[static_cast<int>(FileJob::Stage::kDecode)];
  std::unique_lock lock(mutex_);
  for (;;) {
    ++(flusher ? idleFlushers_ : idleWorkers_);
    if (flusher)
      flushWork_.wait(lock, [&] { return stop_ || !flushes.empty(); });
    else
      work_.wait(lock, [&] { return stop_ || !writes.empty() || !decodes.empty(); });
    --(flusher ? idleFlushers_ : idleWorkers_);
    if (stop_) return;
    // Files before decoding: they free their data and let the batch go on.
    std::deque<FileJob*>& queue = flusher ? flushes : !writes.empty() ? writes : decodes;
    FileJob& job = *queue.front();
    queue.pop_front();
    job.progress = FileJob::Progress::kRunning;
    lock.unlock();
    Do(job);
    lock.lock();
    Finished(job);
  }
}

namespace {

void DecodeMember(FileJob& job) {
  try {
    job.reader->ReadData(*job.member, job.data);
  } catch (...) {
    // FormatError, ReadError or bad_alloc: thrown again, in pack order, by
    // the command.
    job.decodeFailure = std::current_exception();
  }
}

void WriteFile(FileJob& job) {
  try {
    job.error = job.temp.WriteWhole(job.host, job.data, job.stamp);
  } catch (const std::bad_alloc&) {
    job.error = ENOMEM;  // the temporary file's name could not be made
  }
  std::vector<uint8_t>().swap(job.data);
}

}  // namespace

void FileWorkers::Do(FileJob& job) {
  switch (job.stage) {
    case FileJob::Stage::kDecode: DecodeMember(job); break;
    case FileJob::Stage::kWrite: WriteFile(job); break;
    case FileJob::Stage::kFlush: job.flushError = job.temp.Flush(); break;
  }
}

bool CommitBatch::Add(std::unique_ptr<FileJob> job) {
  pending_.push_back(std::move(job));
  return pending_.size() >= kMaxFiles;
}

int CommitBatch::Commit(FileWorkers& workers, std::vector<Done>& done, std::string& failedDisplay) {
  using Stage = FileJob::Stage;
  // Every file first, also after a failure: none may be left in a worker's
  // hands when the batch lets it go.
  for (const auto& job : pending_) workers.Wait(*job, Stage::kWrite);
  size_t written = 0;
  while (written < pending_.size() && pending_[written]->error == 0) ++written;
  // The flushes wait together; a few are not worth the threads (the first
  // flush writes the journal for all of them, and the others are quick).
  if (written >= kThreadedFlushes) {
    for (size_t i = 0; i < written; ++i) workers.Queue(*pending_[i], Stage::kFlush);
  }
  for (size_t i = 0; i < written; ++i) workers.Wait(*pending_[i], Stage::kFlush);
  int error = 0;
  size_t good = 0;
  for (; good < pending_.size(); ++good) {
    const FileJob& job = *pending_[good];
    if ((error = job.error) != 0 || (error = job.flushError) != 0) break;
  }
  size_t renamed = 0;
  for (; renamed < good; ++renamed) {
    FileJob& job = *pending_[renamed];
    if (int e = job.temp.Rename(job.host)) {
      error = e;
      break;
    }
    done.push_back({std::move(job.stored), job.display});
  }
  if (error != 0) failedDisplay = pending_[renamed]->display;
  // The new names, on disk: each directory once.
  std::vector<std::string> folders;
  for (size_t i = 0; i < renamed; ++i) {
    std::string folder = host_path::Parent(pending_[i]->host);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
  }
  for (const std::string& folder : folders) {
    UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) continue;
    // A folder that cannot be flushed holds the files anyway; the data
    // of each is on disk.
    fsync(fd.get());
  }
  pending_.clear();  // removes what was not renamed
  return error;
}

}  // namespace pack::detail
