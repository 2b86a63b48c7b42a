/*
 * Builds packs as a chain of members, each a header with its stored path followed by its LZW
 * codes, and also checks names and converts DOS time stamps. PackBuilder gathers the pack in
 * memory, while PackFileWriter streams it to a temporary file through a buffer. A header goes out
 * before the next member's place is known, so both remember where the last member starts and patch
 * its link later. Streaming needs Create, then BeginMember, AddData and EndMember for each member,
 * then Commit. Broken rules throw at once, but a write error is held in error_ until Commit
 * returns it.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/host_io.h"
#include "common/le.h"
#include "pack/member_files.h"
#include "pack/pack.h"

namespace pack {
namespace {

// The member rules; size is the data's.
void CheckMember(const NewMember& m, uint64_t size) {
  if (m.storedPath.empty()) throw std::invalid_argument("a member has no stored path");
  if (m.storedPath.find('\0') != std::string::npos) {
    throw std::invalid_argument("a stored path holds a NUL character");
  }
  // The field holds the path and its NUL; keep within what OS/2 paths allow.
  if (m.storedPath.size() > kMaxStoredPath) {
    throw std::invalid_argument("the stored path " + m.storedPath + " is too long");
  }
  // The largest size accepted is 4294967294, so the later casts of a size to 32 bits lose nothing.
  if (size >= UINT32_MAX) {
    throw std::invalid_argument(m.storedPath + " is too large for a pack (4 GiB or more)");
  }
}

size_t HeaderLength(const NewMember& m) { return kHeaderSize + m.storedPath.size() + 1; }

// The header and stored path into h, HeaderLength(m) bytes all zero before;
// the next member's offset stays 0 until there is one.
void StoreHeader(uint8_t* h, const NewMember& m, uint32_t size) {
  std::memcpy(h + field::kSignature, kSignature, sizeof kSignature);
  le::Store16(h + field::kDosDate, m.dosDate);
  le::Store16(h + field::kDosTime, m.dosTime);
  h[field::kAttributes] = m.attributes;  // followed by three zero bytes
  le::Store32(h + field::kEaOffset, 0);  // no EA block
  le::Store32(h + field::kStatedSize, size);
  // The length counts the NUL: a path of 8 characters is stored as 9. The NUL itself is the zero
  // byte already in h.
  le::Store16(h + field::kNameLength, static_cast<uint16_t>(m.storedPath.size() + 1));
  std::memcpy(h + kHeaderSize, m.storedPath.data(), m.storedPath.size());
}

[[noreturn]] void TooLargePack() { throw std::invalid_argument("the pack would exceed 4 GiB"); }

}  // namespace

void PackBuilder::Add(const NewMember& m) {
  CheckMember(m, m.data.size());
  std::vector<uint8_t>& out = out_;
  const size_t start = out.size();
  // The chain: the member before points at this one.
  if (lastStart_ != SIZE_MAX)
    le::Store32(out.data() + lastStart_ + field::kNextOffset, static_cast<uint32_t>(start));
  out.resize(start + HeaderLength(m), 0);
  // out.data() is taken after the resize, which may have moved the bytes.
  StoreHeader(out.data() + start, m, static_cast<uint32_t>(m.data.size()));

  EncodeStats encode;
  LzwEncodeAppend(m.data, out, &encode);
  stats_.encode.codes += encode.codes;
  stats_.encode.backoffs += encode.backoffs;
  // This also keeps the next member's start, which is out.size() now, within the 32 bits of the
  // link.
  if (out.size() > UINT32_MAX) TooLargePack();
  lastStart_ = start;
}

// The pack file's bytes in order, kept a while in the buffer.
class PackFileWriter::Output : public LzwOutput {
 public:
  explicit Output(PackFileWriter& writer) : writer_(writer) {}
  void Write(std::span<const uint8_t> piece) override { writer_.Write(piece); }

 private:
  PackFileWriter& writer_;
};

namespace {
// The file is written in pieces of about this size.
constexpr size_t kFileBuffer = size_t{256} << 10;
}  // namespace

PackFileWriter::PackFileWriter() = default;
PackFileWriter::~PackFileWriter() = default;

int PackFileWriter::Create(const std::string& hostPath) {
  auto job = std::make_unique<detail::FileJob>();
  // The job stays local until the temporary file exists, so a failure here leaves the writer's
  // members as they were.
  if (int e = job->temp.Create(hostPath)) return e;
  job_ = std::move(job);
  target_ = hostPath;
  output_ = std::make_unique<Output>(*this);
  encoder_ = std::make_unique<LzwEncoder>(*output_);
  buffer_.reserve(kFileBuffer);
  return 0;
}

// Appends bytes, first emptying the buffer into the file if they would not fit. A piece is never
// split: with 262000 bytes held, a 200-byte header would pass 262144, so the 262000 go out and the
// header starts a new buffer. A piece larger than the buffer's usual size makes it grow.
void PackFileWriter::Write(std::span<const uint8_t> bytes) {
  if (buffer_.size() + bytes.size() > kFileBuffer) {
    if (error_ == 0) error_ = host_io::WriteAll(job_->temp.fd(), buffer_.data(), buffer_.size());
    // Counted even after an error, so that member offsets and the 4 GiB check stay consistent
    // until Commit reports it.
    written_ += buffer_.size();
    buffer_.clear();
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// Into the buffer when the place is still there, else into the file.
void PackFileWriter::Store32(uint64_t offset, uint32_t value) {
  // written_ is the pack offset of the buffer's first byte: with 262144 written, offset 262154 is
  // index 10 in the buffer.
  if (offset >= written_) {
    le::Store32(buffer_.data() + (offset - written_), value);
    return;
  }
  uint8_t bytes[4];
  le::Store32(bytes, value);
  // The four bytes may begin in the file and end in the buffer.
  const size_t inFile = static_cast<size_t>(std::min<uint64_t>(4, written_ - offset));
  std::memcpy(buffer_.data(), bytes + inFile, 4 - inFile);
  if (error_ != 0) return;
  size_t done = 0;
  while (done < inFile) {
    // pwrite leaves the file position alone, so the patch does not disturb where appending goes
    // on. Short writes are continued, and a result of 0 becomes EIO so that the loop ends.
    const ssize_t n = pwrite(job_->temp.fd(), bytes + done, inFile - done,
                             static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void PackFileWriter::BeginMember(const NewMember& m, uint64_t size) {
  CheckMember(m, size);
  const uint64_t start = written_ + buffer_.size();
  if (start > UINT32_MAX) TooLargePack();
  // The mark for "no member yet" is UINT64_MAX because 0 is the first member's real offset.
  if (lastStart_ != UINT64_MAX) Store32(lastStart_ + field::kNextOffset, static_cast<uint32_t>(start));
  // Sized for the longest path CheckMember lets through, so that check has to come first.
  uint8_t header[kHeaderSize + kMaxStoredPath + 1] = {};
  StoreHeader(header, m, static_cast<uint32_t>(size));
  Write(std::span<const uint8_t>(header, HeaderLength(m)));
  lastStart_ = start;
  path_ = m.storedPath;
  statedSize_ = size;
  dataSize_ = 0;
}

// The size given to BeginMember is only a forecast; the bytes are counted here, and the limit is
// tested again before the encoder gets them.
void PackFileWriter::AddData(std::span<const uint8_t> piece) {
  dataSize_ += piece.size();
  if (dataSize_ >= UINT32_MAX) {
    throw std::invalid_argument(path_ + " is too large for a pack (4 GiB or more)");
  }
  encoder_->Add(piece);
}

void PackFileWriter::EndMember() {
  EncodeStats encode;
  // Finish hands over the last codes, so it must precede the size check below.
  encoder_->Finish(&encode);
  stats_.encode.codes += encode.codes;
  stats_.encode.backoffs += encode.backoffs;
  // If 100 bytes were stated but 90 came, the header is patched to 90, wherever it lies by now.
  if (dataSize_ != statedSize_) {
    Store32(lastStart_ + field::kStatedSize, static_cast<uint32_t>(dataSize_));
  }
  if (written_ + buffer_.size() > UINT32_MAX) TooLargePack();
}

int PackFileWriter::Commit() {
  if (!job_) return EBADF;
  if (error_ == 0) error_ = host_io::WriteAll(job_->temp.fd(), buffer_.data(), buffer_.size());
  written_ += buffer_.size();
  buffer_.clear();
  if (error_ != 0) return error_;
  // As ReplaceFile: the stamp as a write sets it, flushed, renamed, the
  // folder flushed.
  if (int e = job_->temp.Finish(FileStamp{})) return error_ = e;
  job_->host = job_->display = target_;
  job_->MarkWritten();
  detail::CommitBatch batch;
  detail::FileWorkers none;
  batch.Add(std::move(job_));
  std::vector<detail::CommitBatch::Done> done;
  std::string failed;
  return batch.Commit(none, done, failed);
}

std::vector<uint8_t> PackBuilder::Finish() {
  // Forgetting the last start keeps a following Add from patching a link in the buffer that is
  // handed away here.
  lastStart_ = SIZE_MAX;
  stats_ = {};
  return std::exchange(out_, {});
}

std::vector<uint8_t> WritePack(std::span<const NewMember> members, WriteStats* stats) {
  PackBuilder builder;
  for (const NewMember& m : members) builder.Add(m);
  // Read before Finish, which clears the counts.
  if (stats) *stats = builder.stats();
  return builder.Finish();
}

bool ValidFileName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The unsigned value keeps bytes from 0x80 up from counting as control characters. A NUL is
    // caught by the first test; strchr would also match it, as the string's end.
    if (u < 0x20 || std::strchr("<>:\"/\\|*?", c) != nullptr) return false;
  }
  return true;
}

// Splits a stored path into components, giving the reason in why on failure; components then holds
// the parts accepted so far. "\OS2\A.SYS" gives "OS2" and "A.SYS".
bool CheckStoredPath(std::string_view stored, std::vector<std::string>& components,
                     std::string& why) {
  components.clear();
  if (stored.empty()) {
    why = "it has no name";
    return false;
  }
  if (stored.size() >= 2 && stored[1] == ':') {
    why = "it names a drive";
    return false;
  }
  // Stored paths use backslashes; a forward slash is what a host path has.
  if (stored.find('/') != std::string_view::npos) {
    why = "it holds a forward slash, as a host path does";
    return false;
  }
  // One leading backslash is skipped. A second one, a trailing one or a lone "\" leaves an empty
  // part, which is refused below.
  size_t at = stored[0] == '\\' ? 1 : 0;
  for (;;) {
    size_t end = stored.find('\\', at);
    std::string_view part = stored.substr(at, end == std::string_view::npos ? end : end - at);
    if (part.empty()) {
      why = "it has an empty component";
      return false;
    }
    if (part == "." || part == "..") {
      why = "it has a \"" + std::string(part) + "\" component";
      return false;
    }
    if (!ValidFileName(part)) {
      why = "\"" + std::string(part) + "\" is not a valid file name";
      return false;
    }
    components.emplace_back(part);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return true;
}

// Reads the stamp as local time and leaves when untouched if it returns false. Date 0x5A64 splits
// into 45, 3 and 4, which is 2025-03-04; time 0x6BAF into 13, 29 and 15, which is 13:29:30. Both
// words zero mean there is no stamp.
bool FromDosStamp(uint16_t dosDate, uint16_t dosTime, std::time_t& when) {
  if (dosDate == 0 && dosTime == 0) return false;
  std::tm tm{};
  tm.tm_year = 80 + (dosDate >> 9);
  tm.tm_mon = ((dosDate >> 5) & 15) - 1;
  tm.tm_mday = dosDate & 31;
  tm.tm_hour = dosTime >> 11;
  tm.tm_min = (dosTime >> 5) & 63;
  tm.tm_sec = (dosTime & 31) * 2;
  // The bit fields can hold more than a clock shows: a seconds field of 30 or 31 would give 60 or
  // 62.
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 59) {
    return false;
  }
  // Lets mktime work out whether daylight saving applies; 0 would put summer stamps an hour off.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  when = t;
  return true;
}

// Times outside what the format holds are clamped to its nearest end. Seconds are halved, so
// 13:29:31 comes back as 13:29:30.
void ToDosStamp(std::time_t when, uint16_t& dosDate, uint16_t& dosTime) {
  std::tm tm{};
  if (localtime_r(&when, &tm) == nullptr || tm.tm_year < 80) {
    dosDate = (1 << 5) | 1;  // 1980-01-01 00:00:00
    dosTime = 0;
    return;
  }
  // The year has 7 bits counted from 1980, so the last is 2107; the stamp becomes its final one,
  // December 31 at 23:59:58.
  if (tm.tm_year > 80 + 127) {
    dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  dosDate = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  dosTime = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

}  // namespace pack
