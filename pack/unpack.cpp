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
  if (e == EFBIG && limit != UINT64_MAX)
    return "is larger than " + std::to_string(limit) + " bytes";
  return std::strerror(e);
}

namespace {

using detail::CommitBatch;
using detail::FileJob;
using detail::FileWorkers;
using detail::MemberTempFile;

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
             MemberTempFile& temp, const std::function<bool()>& open)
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
  MemberTempFile& temp_;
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

namespace {

// A file member that fits in a window goes through the workers: decoded
// ahead (within bounds), then placed in pack order, then written and
// flushed by a worker; a larger one is decoded in place a window at a time.
bool FitsWindow(const Member& m) {
  return !(m.attributes & kAttrDirectory) && m.SizeKnown() &&
         m.statedSize <= kWindowSize - kLzwDecodeRoom;
}

// The look-ahead over the chosen members and its three bounds: no more than
// kAheadFiles members past the one being placed, no more than kHeldBytes of
// decoded data held (of the members decoded ahead, and of the placed ones
// whose files are not known to be written yet), and the end of the list.
// It owns the jobs decoded ahead and the workers, these declared last so
// that they are gone before the jobs they work on.
class Scheduler {
 public:
  // Before the first Advance: the members the command unpacks, in order.
  void Start(const Reader& reader, const std::vector<const Member*>& chosen) {
    reader_ = &reader;
    chosen_ = &chosen;
    workers_.SetLimit(FileWorkers::ThreadsFor(static_cast<size_t>(std::count_if(
        chosen.begin(), chosen.end(), [](const Member* m) { return FitsWindow(*m); }))));
    ahead_.resize(chosen.size());
  }

  // Before member i is placed: makes room by waiting for the oldest writes
  // (done here when no worker has begun them), then queues the decoding of
  // the members ahead that the bounds allow.
  void Advance(size_t i) {
    while (heldBytes_ >= kHeldBytes && !unwritten_.empty()) {
      workers_.Wait(*unwritten_.front(), FileJob::Stage::kWrite);
      heldBytes_ -= unwritten_.front()->member->statedSize;
      unwritten_.pop_front();
    }
    const std::vector<const Member*>& chosen = *chosen_;
    while (scheduled_ < chosen.size() && scheduled_ - i < kAheadFiles && heldBytes_ < kHeldBytes) {
      const Member& a = *chosen[scheduled_];
      if (FitsWindow(a)) {
        // Kept before it is queued, so that it outlives the queue whatever
        // happens.
        ahead_[scheduled_] = std::make_unique<FileJob>();
        FileJob& job = *ahead_[scheduled_];
        job.reader = reader_;
        job.member = &a;
        heldBytes_ += a.statedSize;
        workers_.Queue(job, FileJob::Stage::kDecode);
      }
      ++scheduled_;
    }
  }

  // Member i's job when it was decoded ahead; null for a member placed in
  // place (a directory, or a file that does not fit a window).
  std::unique_ptr<FileJob> TakeAhead(size_t i) { return std::move(ahead_[i]); }

  // A placed job (the batch owns it now): its data stays held until its
  // file is written.
  void Placed(FileJob& job) {
    unwritten_.push_back(&job);
    workers_.Queue(job, FileJob::Stage::kWrite);
  }

  // The batch is about to be committed, which writes every placed file and
  // drops their jobs.
  void Committing() {
    for (const FileJob* job : unwritten_) heldBytes_ -= job->member->statedSize;
    unwritten_.clear();
  }

  FileWorkers& workers() { return workers_; }

 private:
  static constexpr size_t kAheadFiles = 256;
  static constexpr size_t kHeldBytes = size_t{8} << 20;

  const Reader* reader_ = nullptr;
  const std::vector<const Member*>* chosen_ = nullptr;
  size_t scheduled_ = 0;
  size_t heldBytes_ = 0;
  std::deque<FileJob*> unwritten_;
  std::vector<std::unique_ptr<FileJob>> ahead_;  // a member's job while it is decoded ahead
  FileWorkers workers_;
};

// One run of the command once its words are parsed. Files are committed in
// batches; whatever ends the command first commits the files completed
// before it. A step that ends the command gives its exit code; nullopt goes
// on.
class Unpacker {
 public:
  Unpacker(const Options& options, UnpackPlace& place, const UnpackOutput& output)
      : options_(options), place_(place), output_(output) {}

  int Run() {
    std::string packHost;
    if (!place_.FindPack(options_.pack, packHost, failure_)) {
      return Fail(output_, failure_.code, failure_.message);
    }
    // Read as needed, so that memory does not grow with the pack. Without
    // O_NONBLOCK, opening a FIFO would wait for a writer; only a regular
    // file is a pack (the system refuses a directory with 5, as it does any
    // other file it cannot read as one).
    packFd_.Reset(open(packHost.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!packFd_) return CannotRead(errno);
    if (struct stat st; fstat(packFd_.get(), &st) != 0) {
      return CannotRead(errno);
    } else if (!S_ISREG(st.st_mode)) {
      return Fail(output_, rc::kAccessDenied,
                  "cannot read the pack file " + options_.pack + ": " +
                      ReadHostFileError(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile));
    }
    try {
      reader_.emplace(packFd_.get());
      if (std::optional<int> ended = ChooseAndCheck()) return *ended;
      if (!place_.OpenTarget(options_.target, tree_, failure_)) {
        return Fail(output_, failure_.code, failure_.message);
      }
      if (std::optional<int> ended = PlaceAll()) return *ended;
      if (int c = Commit()) return c;
    } catch (const FormatError& e) {
      if (int c = Commit()) return c;
      return FailFormat(output_, options_.pack, e);
    } catch (const ReadError& e) {
      if (int c = Commit()) return c;
      return CannotRead(e.err());
    } catch (const std::bad_alloc&) {
      if (int c = Commit()) return c;
      return Fail(output_, rc::kNotEnoughMemory,
                  options_.pack + ": not enough memory to unpack it");
    }
    return rc::kOk;
  }

 private:
  // The decoding buffers and the part writer of the members placed in place.
  struct InPlace {
    DecodeBuffer window{kWindowSize}, other{kWindowSize};
    PartWriter writer;
  };

  int CannotRead(int e) {
    return Fail(output_, static_cast<int>(os2_errno::Code(e, os2_errno::Context::kExisting)),
                "cannot read the pack file " + options_.pack + ": " + std::strerror(e));
  }

  // Writes the placed files and renames them over their targets; 0 or the
  // code of the write that failed.
  int Commit() {
    scheduler_.Committing();
    std::vector<CommitBatch::Done> done;
    std::string failed;
    const int e = batch_.Commit(scheduler_.workers(), done, failed);
    if (output_.verbose) {
      for (const CommitBatch::Done& d : done) {
        std::fprintf(output_.out, "%s -> %s\n", Shown(d.stored, output_.hostText).c_str(),
                     d.display.c_str());
      }
    }
    if (e) {
      return Fail(output_, WriteFailureCode(e), "cannot write " + failed + ": " + std::strerror(e));
    }
    return rc::kOk;
  }

  int FailAfterCommit(int code, const std::string& message) {
    if (int c = Commit()) return c;
    return Fail(output_, code, message);
  }

  static Failure CannotReplace(int c, const std::string& display) {
    return Failure{
        c, "cannot replace " + display +
               (c == rc::kAccessDenied ? ": it is read-only" : ": it is open in a program")};
  }

  // The members that /N: takes (all without it), listed for /SHOW, and
  // their stored paths checked before anything is written.
  std::optional<int> ChooseAndCheck() {
    // The name sought in the code page; one the page cannot write names no
    // member.
    std::string member = options_.member;
    if (output_.hostText && !codepage::FromUtf8(options_.member, member)) member.clear();
    for (const Member& m : reader_->members()) {
      if (!options_.haveMember ||
          (!member.empty() && codepage::EqualIgnoreCase(LastComponent(m.storedPath), member))) {
        chosen_.push_back(&m);
      }
    }
    if (chosen_.empty() && options_.haveMember) {
      return Fail(output_, rc::kFileNotFound,
                  "the pack " + options_.pack + " holds no member named " + options_.member);
    }
    if (options_.show) {
      for (const Member* m : chosen_) ShowMember(output_.out, *reader_, *m, output_.hostText);
      return rc::kOk;
    }
    paths_.resize(chosen_.size());
    for (size_t i = 0; i < chosen_.size(); ++i) {
      std::string why;
      if (!CheckStoredPath(chosen_[i]->storedPath, paths_[i], why)) {
        return Fail(
            output_, rc::kInvalidName,
            options_.pack + ": the member \"" + Shown(chosen_[i]->storedPath, output_.hostText) +
                "\" is refused: " + Shown(why, output_.hostText) + "; nothing was unpacked");
      }
    }
    return std::nullopt;
  }

  // Every chosen member in pack order.
  std::optional<int> PlaceAll() {
    scheduler_.Start(*reader_, chosen_);
    InPlace inPlace;
    for (size_t i = 0; i < chosen_.size(); ++i) {
      scheduler_.Advance(i);
      // A file that failed stops the command at once (the commit tells it).
      if (scheduler_.workers().WriteFailed()) {
        if (int c = Commit()) return c;
      }
      const Member& m = *chosen_[i];
      if (m.attributes & kAttrDirectory) {
        // A directory entry: made in a tree, nothing to do in one directory.
        std::string host, display;
        if (tree_ && !place_.PlaceMember(paths_[i], true, host, display, failure_)) {
          return FailAfterCommit(failure_.code, failure_.message);
        }
        continue;
      }
      std::optional<int> ended;
      if (std::unique_ptr<FileJob> job = scheduler_.TakeAhead(i)) {
        ended = PlaceSmall(i, std::move(job));
      } else {
        ended = PlaceLarge(i, inPlace);
      }
      if (ended) return ended;
    }
    return std::nullopt;
  }

  // A member decoded ahead: placed here, then written by a worker.
  std::optional<int> PlaceSmall(size_t i, std::unique_ptr<FileJob> job) {
    const Member& m = *chosen_[i];
    FileWorkers& workers = scheduler_.workers();
    workers.Wait(*job, FileJob::Stage::kDecode);
    if (job->decodeFailure) std::rethrow_exception(job->decodeFailure);
    std::string host, display;
    if (!place_.PlaceMember(paths_[i], false, host, display, failure_)) {
      return FailAfterCommit(failure_.code, failure_.message);
    }
    if (int c = CheckReplaceable(host)) {
      const Failure refused = CannotReplace(c, display);
      return FailAfterCommit(refused.code, refused.message);
    }
    job->host = std::move(host);
    job->display = std::move(display);
    job->stored = m.storedPath;
    job->stamp = FileStamp{m.dosDate, m.dosTime, m.attributes};
    FileJob& placed = *job;
    const bool full = batch_.Add(std::move(job));
    scheduler_.Placed(placed);
    if (full) {
      if (int c = Commit()) return c;
    }
    return std::nullopt;
  }

  // A member too large for a window, or of unknown size: decoded here a
  // window at a time into its file, which is made (with its place) when the
  // first window is final.
  std::optional<int> PlaceLarge(size_t i, InPlace& inPlace) {
    const Member& m = *chosen_[i];
    if (!m.SizeKnown() || m.statedSize >= DecodeBuffer::kHuge) {
      inPlace.window.PreferHugePages();
      inPlace.other.PreferHugePages();
    }
    auto job = std::make_unique<FileJob>();
    std::string host, display;
    bool placed = false;
    int createError = 0;
    const std::function<bool()> open = [&] {
      if (!place_.PlaceMember(paths_[i], false, host, display, failure_)) return false;
      if (int c = CheckReplaceable(host)) {
        failure_ = CannotReplace(c, display);
        return false;
      }
      placed = true;
      return (createError = job->temp.Create(host)) == 0;
    };
    MemberFile file(inPlace.window.span(), inPlace.other.span(), inPlace.writer, job->temp, open);
    try {
      reader_->ReadDataWindowed(m, inPlace.window.span(), file);
    } catch (const MemberFileStopped&) {
      if (!placed) return FailAfterCommit(failure_.code, failure_.message);
      const int e = createError ? createError : file.writeError();
      return FailAfterCommit(WriteFailureCode(e),
                             "cannot write " + display + ": " + std::strerror(e));
    }
    if (int e = job->temp.Finish(FileStamp{m.dosDate, m.dosTime, m.attributes})) {
      return FailAfterCommit(WriteFailureCode(e),
                             "cannot write " + display + ": " + std::strerror(e));
    }
    job->host = std::move(host);
    job->display = std::move(display);
    job->stored = m.storedPath;
    job->MarkWritten();
    if (batch_.Add(std::move(job))) {
      if (int c = Commit()) return c;
    }
    return std::nullopt;
  }

  const Options& options_;
  UnpackPlace& place_;
  const UnpackOutput& output_;
  Failure failure_;
  bool tree_ = false;
  std::vector<const Member*> chosen_;
  std::vector<std::vector<std::string>> paths_;
  // In this order, so that the workers are gone before the jobs, the reader
  // they work on and the pack file it reads.
  UniqueFd packFd_;
  CommitBatch batch_;
  std::optional<Reader> reader_;
  Scheduler scheduler_;
};

}  // namespace

int RunUnpack(const std::vector<std::string>& args, UnpackPlace& place,
              const UnpackOutput& output) {
  Options options;
  if (std::string wrong = ParseArgs(args, options); !wrong.empty()) {
    std::fprintf(output.err, "unpack: %s\n%s", wrong.c_str(), UnpackUsage());
    return rc::kInvalidParameter;
  }
  return Unpacker(options, place, output).Run();
}

}  // namespace pack
