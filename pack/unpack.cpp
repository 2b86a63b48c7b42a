#include "pack/unpack.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "common/ascii.h"
#include "common/codepage.h"
#include "common/host_io.h"
#include "common/open_files.h"
#include "common/os2_errno.h"
#include "common/unique_fd.h"
#include "pack/member_files.h"
#include "pack/pack.h"

namespace pack {
namespace {

std::string_view LastComponent(std::string_view stored) {
  size_t slash = stored.find_last_of('\\');
  return slash == std::string_view::npos ? stored : stored.substr(slash + 1);
}

struct Options {
  std::string pack;
  std::string target;
  std::string member;
  bool haveMember = false;
  bool show = false;
};

// Returns an empty text on success, else what was wrong.
std::string ParseArgs(const std::vector<std::string>& args, Options& o) {
  size_t positional = 0;
  for (const std::string& word : args) {
    if (ascii::StartsWithIgnoreCase(word, "/n:")) {
      if (o.haveMember) return "/N: is given twice";
      o.member = word.substr(3);
      if (o.member.empty()) return "/N: needs a file name";
      o.haveMember = true;
    } else if (ascii::EqualIgnoreCase(word, "/show")) {
      o.show = true;
    } else if (positional == 0) {
      o.pack = word;
      ++positional;
    } else if (positional == 1) {
      o.target = word;
      ++positional;
    } else {
      return "too many arguments (" + word + ")";
    }
  }
  if (positional == 0) return "no pack file given";
  if (o.pack.empty()) return "the pack file name is empty";
  return {};
}

std::string AttributeText(uint8_t a) {
  std::string t = "-----";
  if (a & kAttrReadOnly) t[0] = 'R';
  if (a & kAttrHidden) t[1] = 'H';
  if (a & kAttrSystem) t[2] = 'S';
  if (a & kAttrDirectory) t[3] = 'D';
  if (a & kAttrArchived) t[4] = 'A';
  return t;
}

// Counts a member's decoded bytes in one buffer that is used over and over,
// so that learning a member's size holds no more than a window of it.
class CountingWindow : public LzwWindow {
 public:
  std::span<uint8_t> first() { return buffer_; }
  std::span<uint8_t> Full(std::span<const uint8_t> final) override {
    counted_ += final.size();
    return buffer_;
  }
  void Done(std::span<const uint8_t> rest) override { counted_ += rest.size(); }
  size_t counted() const { return counted_; }

 private:
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kLzwWindowMin);
  size_t counted_ = 0;
};

// A stored name (code-page text) as the output shows it.
std::string Shown(const std::string& stored, bool hostText) {
  return hostText ? codepage::ToUtf8(stored) : stored;
}

// A stated size of 1 also stands for "not known", so such a member is
// decoded to learn what it holds: a real 1-byte file is listed as 1 byte.
void ShowMember(std::FILE* out, const Reader& reader, const Member& m, bool hostText) {
  char size[16];
  if (m.SizeKnown()) {
    std::snprintf(size, sizeof size, "%10u", static_cast<unsigned>(m.statedSize));
  } else {
    try {
      CountingWindow window;
      reader.ReadDataWindowed(m, window.first(), window);
      std::snprintf(size, sizeof size, "%10zu", window.counted());
    } catch (const FormatError&) {
      std::snprintf(size, sizeof size, "%10s", "?");  // listed, not unpacked: damage shows there
    }
  }
  char when[24] = "                   ";
  if (m.HasTimeStamp()) {
    std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + (m.dosDate >> 9),
                  (m.dosDate >> 5) & 15u, m.dosDate & 31u, static_cast<unsigned>(m.dosTime >> 11),
                  (m.dosTime >> 5) & 63u, (m.dosTime & 31u) * 2);
  }
  std::fprintf(out, "%s  %s  %s  %s\n", size, when, AttributeText(m.attributes).c_str(),
               Shown(m.storedPath, hostText).c_str());
}

// The code of a failure to make or write a member's file.
int WriteFailureCode(int err) {
  return static_cast<int>(os2_errno::Code(err, os2_errno::Context::kCreating));
}

// A file in the way of a member is replaced only when the system would let
// any write replace it: a read-only file stays (5) until its attribute is
// cleared, as it does for a delete or a copy, and so does an open one (32).
// 0 when there is none or it may be replaced.
int CheckReplaceable(const std::string& host) {
  struct stat st;
  if (lstat(host.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) return 0;
  if ((st.st_mode & S_IWUSR) == 0) return rc::kAccessDenied;
  if (open_files::CheckNotOpen(host) != 0) return static_cast<int>(os2_errno::Code(EBUSY));
  return 0;
}

int Fail(const UnpackOutput& output, int code, const std::string& message) {
  std::fprintf(output.err, "unpack: %s\n", message.c_str());
  return code;
}

int FailFormat(const UnpackOutput& output, const std::string& pack, const FormatError& e) {
  return Fail(output, e.kind() == ErrorKind::Unsupported ? rc::kNotSupported : rc::kInvalidData,
              pack + ": " + Shown(e.what(), output.hostText));
}

}  // namespace

bool IsBareDrive(const std::string& target) {
  return target.size() == 2 && target[1] == ':' && ascii::IsLetter(target[0]);
}

int ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t limit) {
  bytes.clear();
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return errno;
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return kNotRegularFile;
  if (static_cast<uint64_t>(st.st_size) > limit) return EFBIG;
  // Read straight into a buffer of the file's size; should the file have
  // grown meanwhile, the rest is appended.
  size_t have = 0;
  bytes.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
  uint8_t more[1 << 16];
  for (;;) {
    const bool full = have == bytes.size();
    ssize_t r = full ? read(fd.get(), more, sizeof more)
                     : read(fd.get(), bytes.data() + have, bytes.size() - have);
    if (r < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return errno;
    }
    if (r == 0) break;
    if (full) bytes.insert(bytes.end(), more, more + r);
    have += static_cast<size_t>(r);
    if (have > limit) {
      bytes.clear();
      return EFBIG;
    }
  }
  bytes.resize(have);
  return 0;
}

std::string ReadHostFileError(int e, uint64_t limit) {
  if (e == EISDIR) return "is a directory";
  if (e == kNotRegularFile) return "is not a regular file";
  if (e == EFBIG && limit != UINT64_MAX) return "is larger than " + std::to_string(limit) + " bytes";
  return std::strerror(e);
}

namespace {

using detail::CommitBatch;
using detail::FileJob;
using detail::FileWorkers;
using detail::TempFile;

// Anonymous memory for decoding a member. For a large member it is asked
// for in huge pages where the system gives them (a few page faults instead
// of one every 4 KiB); not before, since the first touch of a huge page
// clears all of its 2 MiB, which costs more than a small member's decoding.
class DecodeBuffer {
 public:
  static constexpr size_t kHuge = size_t{2} << 20;

  explicit DecodeBuffer(size_t size) : size_(size) {
    mapped_ = size + kHuge;
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<uint8_t*>(p);
    const uintptr_t at = reinterpret_cast<uintptr_t>(base_);
    data_ = base_ + ((kHuge - at % kHuge) % kHuge);
  }
  DecodeBuffer(const DecodeBuffer&) = delete;
  DecodeBuffer& operator=(const DecodeBuffer&) = delete;
  ~DecodeBuffer() { munmap(base_, mapped_); }
  std::span<uint8_t> span() const { return {data_, size_}; }

  // From now on in huge pages (pages already touched stay as they are).
  void PreferHugePages() {
    if (huge_) return;
    huge_ = true;
    madvise(data_, size_, MADV_HUGEPAGE);  // only a hint
  }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t size_;
  size_t mapped_ = 0;
  bool huge_ = false;
};

// Members are decoded through a window of this size: one that fits is
// decoded and checked whole before its place is made; a larger one is
// written a window at a time, its place made when the first is full.
constexpr size_t kWindowSize = size_t{4} << 20;

// Thrown out of the decoder when the member's file cannot be made or
// written; the cause is with the caller's MemberFile.
struct MemberFileStopped {};

// Writes the parts of a large member's file on a thread of its own, in
// order, so that writing and flushing overlap the decoding of the next
// parts: each part's write-back is started as soon as it is written, and
// when the thread has nothing else to do and 2 MiB or more have been written
// since, it waits for them on disk (an early flush of the temporary file), so
// that the flush before the rename finds little left to write. The thread
// starts with the first part.
class PartWriter {
 public:
  PartWriter() = default;
  PartWriter(const PartWriter&) = delete;
  PartWriter& operator=(const PartWriter&) = delete;
  ~PartWriter() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // Queues bytes to be written at the file's current end; they must stay as
  // they are until the part is done (see WaitUntilFewer and Wait).
  void Start(int fd, std::span<const uint8_t> bytes, size_t at) {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    {
      std::lock_guard lock(mutex_);
      parts_.push_back({fd, bytes, at});
    }
    wake_.notify_all();
  }

  // Waits until fewer than n parts are queued or being written; 0 or the
  // errno of a write that failed (the parts after it are not written).
  int WaitUntilFewer(size_t n) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return parts_.size() < n || error_ != 0; });
    return error_;
  }
  // Waits for every part; 0 or the errno of a write that failed. The next
  // file starts afresh.
  int Wait() {
    const int e = WaitUntilFewer(1);
    std::lock_guard lock(mutex_);
    parts_.clear();
    error_ = 0;
    unflushed_ = 0;
    return e;
  }

 private:
  struct Part {
    int fd;
    std::span<const uint8_t> bytes;
    size_t at;
  };
  static constexpr size_t kFlushEvery = size_t{2} << 20;

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || (!parts_.empty() && error_ == 0); });
      if (stop_) return;
      const Part part = parts_.front();
      lock.unlock();
      int e = host_io::WriteAll(part.fd, part.bytes.data(), part.bytes.size());
      // Only a hint: the flush before the rename is what counts.
      if (e == 0)
        sync_file_range(part.fd, static_cast<off_t>(part.at), static_cast<off_t>(part.bytes.size()),
                        SYNC_FILE_RANGE_WRITE);
      lock.lock();
      unflushed_ += part.bytes.size();
      const bool idle = parts_.size() == 1;
      if (e == 0 && idle && unflushed_ >= kFlushEvery) {
        unflushed_ = 0;
        lock.unlock();
        if (fdatasync(part.fd) != 0) e = errno;
        lock.lock();
      }
      if (e != 0) error_ = e;
      parts_.pop_front();
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Part> parts_;  // the first is being written
  size_t unflushed_ = 0;
  bool stop_ = false;
  int error_ = 0;
  std::thread thread_;
};

// Takes a member's decoded data from the decoder's window and writes it to
// a temporary file, which open makes (with the member's place) when the
// first data is final. The first full window, and then each full slice,
// is written on the writer's thread while decoding goes on in the other
// buffer; the end of the member is written at once.
class MemberFile : public LzwWindow {
 public:
  // open: true when the file is made; else it set what went wrong.
  MemberFile(std::span<uint8_t> first, std::span<uint8_t> second, PartWriter& writer,
             TempFile& temp, const std::function<bool()>& open)
      : buffers_{first, second}, writer_(writer), temp_(temp), open_(open) {}
  MemberFile(const MemberFile&) = delete;
  MemberFile& operator=(const MemberFile&) = delete;
  // A part under way is waited for before its file or buffer can go.
  ~MemberFile() {
    if (pending_) writer_.Wait();
  }

  std::span<uint8_t> Full(std::span<const uint8_t> final) override {
    Open();
    // At most kInFlight parts queued: the slice given back next is never one
    // of them (it was last given out kSlots parts ago, the first window
    // kSlots / 2 + 1 parts ago).
    Check(writer_.WaitUntilFewer(kInFlight));
    writer_.Start(temp_.fd(), final, written_);
    pending_ = true;
    written_ += final.size();
    return NextSlice();
  }
  void Done(std::span<const uint8_t> rest) override {
    Open();
    if (pending_) {
      pending_ = false;
      Check(writer_.Wait());
    }
    Check(host_io::WriteAll(temp_.fd(), rest.data(), rest.size()));
  }

  int writeError() const { return writeError_; }

 private:
  void Open() {
    if (opened_) return;
    if (!open_()) throw MemberFileStopped{};
    opened_ = true;
  }
  void Check(int e) {
    if ((writeError_ = e) != 0) throw MemberFileStopped{};
  }

  // After the first window the decoder goes on in slices of the two
  // buffers in turn, the second's first (the first buffer is the part being
  // written): each slice's write-back starts soon after it is decoded, so
  // the flush at the end waits for little more than the last slice.
  static constexpr size_t kSlice = size_t{1} << 20;
  static constexpr size_t kPerBuffer = kWindowSize / kSlice;
  static constexpr size_t kSlots = 2 * kPerBuffer;
  static constexpr size_t kInFlight = kPerBuffer;  // before the next part is queued
  static_assert(kSlice >= kLzwWindowMin && kWindowSize % kSlice == 0 && kPerBuffer >= 2);
  std::span<uint8_t> NextSlice() {
    const size_t slot = slices_++ % kSlots;
    return buffers_[slot < kPerBuffer ? 1 : 0].subspan((slot % kPerBuffer) * kSlice, kSlice);
  }

  std::span<uint8_t> buffers_[2];
  size_t slices_ = 0;
  PartWriter& writer_;
  TempFile& temp_;
  const std::function<bool()>& open_;
  bool opened_ = false;
  bool pending_ = false;
  size_t written_ = 0;
  int writeError_ = 0;
};

}  // namespace

int ReplaceFile(const std::string& hostPath, std::span<const uint8_t> bytes,
                const FileStamp& stamp) {
  auto job = std::make_unique<FileJob>();
  if (int e = job->temp.WriteWhole(hostPath, bytes, stamp)) return e;
  job->host = job->display = hostPath;
  job->MarkWritten();
  CommitBatch batch;
  FileWorkers none;
  batch.Add(std::move(job));
  std::vector<CommitBatch::Done> done;
  std::string failed;
  return batch.Commit(none, done, failed);
}

const char* UnpackArgumentsHelp() {
  return "  TARGET   a directory, into which every member is written under its file name,\n"
         "           or a drive such as C:, on which every member goes to its stored path;\n"
         "           the current directory when left out\n"
         "  /N:name  unpack only the member of that file name (case is ignored)\n"
         "  /SHOW    list the members (size, date and time, attributes, stored path)\n";
}

const char* UnpackUsage() {
  static const std::string text =
      std::string("usage: unpack PACKFILE [TARGET] [/N:name] [/SHOW]\n") + UnpackArgumentsHelp();
  return text.c_str();
}

int RunUnpack(const std::vector<std::string>& args, UnpackPlace& place,
              const UnpackOutput& output) {
  Options options;
  if (std::string wrong = ParseArgs(args, options); !wrong.empty()) {
    std::fprintf(output.err, "unpack: %s\n%s", wrong.c_str(), UnpackUsage());
    return rc::kInvalidParameter;
  }

  Failure failure;
  std::string packHost;
  if (!place.FindPack(options.pack, packHost, failure)) {
    return Fail(output, failure.code, failure.message);
  }
  // Read as needed, so that memory does not grow with the pack.
  const auto cannotRead = [&](int e) {
    return Fail(output, static_cast<int>(os2_errno::Code(e, os2_errno::Context::kExisting)),
                "cannot read the pack file " + options.pack + ": " + std::strerror(e));
  };
  // Without O_NONBLOCK, opening a FIFO would wait for a writer; only a
  // regular file is a pack (the system refuses a directory with 5, as it
  // does any other file it cannot read as one).
  const UniqueFd packFd(open(packHost.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!packFd) return cannotRead(errno);
  if (struct stat st; fstat(packFd.get(), &st) != 0) {
    return cannotRead(errno);
  } else if (!S_ISREG(st.st_mode)) {
    return Fail(output, rc::kAccessDenied,
                "cannot read the pack file " + options.pack + ": " +
                    ReadHostFileError(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile));
  }

  // Files are committed in batches; whatever ends the command first
  // commits the files completed before it. Declared in this order so that
  // the workers are gone before the jobs and the reader they work on.
  CommitBatch batch;
  std::optional<Reader> reader;
  std::vector<std::unique_ptr<FileJob>> ahead;  // a member's job while it is decoded ahead
  FileWorkers workers;
  // The decoded data held: of the members decoded ahead, and of the placed
  // ones whose files are not known to be written yet (oldest first; the
  // batch owns their jobs). Bounded, so memory does not grow with the pack.
  constexpr size_t kAheadFiles = 256;
  constexpr size_t kHeldBytes = size_t{8} << 20;
  size_t heldBytes = 0;
  std::deque<FileJob*> unwritten;
  const auto commit = [&]() -> int {
    // The commit writes them all, and drops their jobs.
    for (const FileJob* job : unwritten) heldBytes -= job->member->statedSize;
    unwritten.clear();
    std::vector<CommitBatch::Done> done;
    std::string failed;
    const int e = batch.Commit(workers, done, failed);
    if (output.verbose) {
      for (const CommitBatch::Done& d : done) {
        std::fprintf(output.out, "%s -> %s\n", Shown(d.stored, output.hostText).c_str(),
                     d.display.c_str());
      }
    }
    if (e) {
      return Fail(output, WriteFailureCode(e), "cannot write " + failed + ": " + std::strerror(e));
    }
    return rc::kOk;
  };
  const auto failAfterCommit = [&](int code, const std::string& message) {
    if (int c = commit()) return c;
    return Fail(output, code, message);
  };
  const auto cannotReplace = [](int c, const std::string& display) {
    return Failure{
        c, "cannot replace " + display +
               (c == rc::kAccessDenied ? ": it is read-only" : ": it is open in a program")};
  };

  try {
    reader.emplace(packFd.get());
    // The name sought in the code page; one the page cannot write names no
    // member.
    std::string member = options.member;
    if (output.hostText && !codepage::FromUtf8(options.member, member)) member.clear();
    std::vector<const Member*> chosen;
    for (const Member& m : reader->members()) {
      if (!options.haveMember || (!member.empty() && codepage::EqualIgnoreCase(
                                                         LastComponent(m.storedPath), member))) {
        chosen.push_back(&m);
      }
    }
    if (chosen.empty() && options.haveMember) {
      return Fail(output, rc::kFileNotFound,
                  "the pack " + options.pack + " holds no member named " + options.member);
    }
    if (options.show) {
      for (const Member* m : chosen) ShowMember(output.out, *reader, *m, output.hostText);
      return rc::kOk;
    }

    std::vector<std::vector<std::string>> paths(chosen.size());
    for (size_t i = 0; i < chosen.size(); ++i) {
      std::string why;
      if (!CheckStoredPath(chosen[i]->storedPath, paths[i], why)) {
        return Fail(output, rc::kInvalidName,
                    options.pack + ": the member \"" +
                        Shown(chosen[i]->storedPath, output.hostText) +
                        "\" is refused: " + Shown(why, output.hostText) +
                        "; nothing was unpacked");
      }
    }

    bool tree = false;
    if (!place.OpenTarget(options.target, tree, failure)) {
      return Fail(output, failure.code, failure.message);
    }

    // A file member that fits in a window goes through the workers: decoded
    // ahead (within bounds), then placed here in pack order, then written
    // and flushed by a worker; a larger one is decoded here a window at a
    // time.
    const auto fits = [](const Member& m) {
      return !(m.attributes & kAttrDirectory) && m.SizeKnown() &&
             m.statedSize <= kWindowSize - kLzwDecodeRoom;
    };
    workers.SetLimit(FileWorkers::ThreadsFor(static_cast<size_t>(
        std::count_if(chosen.begin(), chosen.end(), [&](const Member* m) { return fits(*m); }))));
    ahead.resize(chosen.size());
    size_t scheduled = 0;

    DecodeBuffer window(kWindowSize), other(kWindowSize);
    PartWriter writer;
    for (size_t i = 0; i < chosen.size(); ++i) {
      // Room for decoding ahead is made by waiting for the oldest writes
      // (done here when no worker has begun them).
      while (heldBytes >= kHeldBytes && !unwritten.empty()) {
        workers.Wait(*unwritten.front(), FileJob::Stage::kWrite);
        heldBytes -= unwritten.front()->member->statedSize;
        unwritten.pop_front();
      }
      while (scheduled < chosen.size() && scheduled - i < kAheadFiles && heldBytes < kHeldBytes) {
        const Member& a = *chosen[scheduled];
        if (fits(a)) {
          // Kept before it is queued, so that it outlives the queue whatever
          // happens.
          ahead[scheduled] = std::make_unique<FileJob>();
          FileJob& job = *ahead[scheduled];
          job.reader = &*reader;
          job.member = &a;
          heldBytes += a.statedSize;
          workers.Queue(job, FileJob::Stage::kDecode);
        }
        ++scheduled;
      }
      // A file that failed stops the command at once (the commit tells it).
      if (workers.WriteFailed()) {
        if (int c = commit()) return c;
      }

      const Member& m = *chosen[i];
      std::string host, display;
      if (m.attributes & kAttrDirectory) {
        // A directory entry: made in a tree, nothing to do in one directory.
        if (tree && !place.PlaceMember(paths[i], true, host, display, failure)) {
          return failAfterCommit(failure.code, failure.message);
        }
        continue;
      }
      const FileStamp stamp{m.dosDate, m.dosTime, m.attributes};
      if (std::unique_ptr<FileJob> job = std::move(ahead[i])) {
        workers.Wait(*job, FileJob::Stage::kDecode);
        if (job->decodeFailure) std::rethrow_exception(job->decodeFailure);
        if (!place.PlaceMember(paths[i], false, host, display, failure)) {
          return failAfterCommit(failure.code, failure.message);
        }
        if (int c = CheckReplaceable(host)) {
          const Failure refused = cannotReplace(c, display);
          return failAfterCommit(refused.code, refused.message);
        }
        job->host = std::move(host);
        job->display = std::move(display);
        job->stored = m.storedPath;
        job->stamp = stamp;
        FileJob& placed = *job;
        const bool full = batch.Add(std::move(job));
        unwritten.push_back(&placed);
        workers.Queue(placed, FileJob::Stage::kWrite);
        if (full) {
          if (int c = commit()) return c;
        }
        continue;
      }

      if (!m.SizeKnown() || m.statedSize >= DecodeBuffer::kHuge) {
        window.PreferHugePages();
        other.PreferHugePages();
      }
      auto job = std::make_unique<FileJob>();
      bool placed = false;
      int createError = 0;
      const std::function<bool()> open = [&] {
        if (!place.PlaceMember(paths[i], false, host, display, failure)) return false;
        if (int c = CheckReplaceable(host)) {
          failure = cannotReplace(c, display);
          return false;
        }
        placed = true;
        return (createError = job->temp.Create(host)) == 0;
      };
      MemberFile file(window.span(), other.span(), writer, job->temp, open);
      try {
        reader->ReadDataWindowed(m, window.span(), file);
      } catch (const MemberFileStopped&) {
        if (!placed) return failAfterCommit(failure.code, failure.message);
        const int e = createError ? createError : file.writeError();
        return failAfterCommit(WriteFailureCode(e),
                               "cannot write " + display + ": " + std::strerror(e));
      }
      if (int e = job->temp.Finish(stamp)) {
        return failAfterCommit(WriteFailureCode(e),
                               "cannot write " + display + ": " + std::strerror(e));
      }
      job->host = std::move(host);
      job->display = std::move(display);
      job->stored = m.storedPath;
      job->MarkWritten();
      if (batch.Add(std::move(job))) {
        if (int c = commit()) return c;
      }
    }
    if (int c = commit()) return c;
  } catch (const FormatError& e) {
    if (int c = commit()) return c;
    return FailFormat(output, options.pack, e);
  } catch (const ReadError& e) {
    if (int c = commit()) return c;
    return cannotRead(e.err());
  } catch (const std::bad_alloc&) {
    if (int c = commit()) return c;
    return Fail(output, rc::kNotEnoughMemory, options.pack + ": not enough memory to unpack it");
  }
  return rc::kOk;
}

}  // namespace pack
