// The OS/2 PACK container (signature A5 96 FE FF): a chain of members, one
// after the other from the file's first byte. All integers little endian;
// every offset counts from the start of the file. A member:
//
//   header      26 bytes:
//                  0  u8[4]  signature A5 96 FE FF
//                  4  u16    DOS date of the file  } both 0: no time stamp
//                  6  u16    DOS time of the file  }
//                  8  u8     attributes (kAttr*), then three zero bytes
//                 12  u32    offset of the EA block; 0: none
//                 16  u32    size of the decoded data; 1: not known
//                 20  u32    offset of the next member's header; 0: the last
//                 24  u16    length of the stored-path field, its NUL included
//   stored path  that many bytes: the path (backslashes, one leading one
//                allowed), up to its first NUL
//   data         LZW codes (pack/lzw.h), up to the EA block or the member's end
//   EA block     LZW codes too, from its offset to the member's end; decoded,
//                a run of records: u32 offset of the next record from this
//                one (0: the last), u8 flags, u8 name length, u16 value
//                length, the name and a NUL, then the typed value (kEa*)
//
// A member ends where the next one begins, the last one at the file's end.
// The next offset lies after its member's header; the EA offset within the
// member, after the stored path.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pack/lzw.h"

namespace pack {

enum class ErrorKind {
  Damaged,      // not a pack, or a pack whose structure or data is broken
  Unsupported,  // another PACK variant, named in the message
};

// Every rejection of a pack: a message in plain words, fit to show a user.
class FormatError : public std::runtime_error {
 public:
  FormatError(ErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

constexpr size_t kHeaderSize = 26;
constexpr uint8_t kSignature[4] = {0xA5, 0x96, 0xFE, 0xFF};

// Where each field of the header lies, from the header's first byte.
namespace field {
constexpr size_t kSignature = 0;
constexpr size_t kDosDate = 4;
constexpr size_t kDosTime = 6;
constexpr size_t kAttributes = 8;
constexpr size_t kEaOffset = 12;
constexpr size_t kStatedSize = 16;
constexpr size_t kNextOffset = 20;
constexpr size_t kNameLength = 24;
}  // namespace field
static_assert(field::kNameLength + 2 == kHeaderSize);

// The same for a record of a decoded EA block, and the size of its fixed part.
namespace ea_field {
constexpr size_t kNext = 0;
constexpr size_t kFlags = 4;
constexpr size_t kNameLength = 5;
constexpr size_t kValueLength = 6;
}  // namespace ea_field
constexpr size_t kEaRecordHeaderSize = 8;

// The longest stored path the writer puts in its field, before the NUL.
constexpr size_t kMaxStoredPath = 257;

// Attribute bits of a member, as OS/2 has them.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchived = 0x20;

// A stated size of 1 means "not known" in some genuine packs: it is not
// checked against the decoded data.
constexpr uint32_t kSizeUnknown = 1;

struct Member {
  uint32_t offset = 0;     // of the member's header
  std::string storedPath;  // as stored, up to the first NUL of its field
  uint16_t dosDate = 0;    // both 0: no time stamp
  uint16_t dosTime = 0;
  uint8_t attributes = 0;
  uint32_t eaOffset = 0;  // 0: no EA block
  uint32_t statedSize = 0;
  uint32_t nextOffset = 0;  // 0: the last member
  uint32_t dataBegin = 0;   // the compressed data: [dataBegin, dataEnd)
  uint32_t dataEnd = 0;
  uint32_t end = 0;  // the member's end; an EA block is [eaOffset, end)

  bool HasTimeStamp() const { return dosDate != 0 || dosTime != 0; }
  bool SizeKnown() const { return statedSize != kSizeUnknown; }
};

struct ExtendedAttribute {
  uint8_t flags = 0;
  std::string name;
  std::vector<uint8_t> value;  // the typed value as stored: 2-byte type first
};

// Typed EA values.
constexpr uint16_t kEaBinary = 0xFFFE;
constexpr uint16_t kEaText = 0xFFFD;
constexpr uint16_t kEaMultiValued = 0xFFDF;   // each entry with its own type
constexpr uint16_t kEaMultiOneType = 0xFFDE;  // one type for all entries

// The text of a text value, or of the first text in a multi-valued one;
// false when the value holds no text.
bool EaText(const ExtendedAttribute& ea, std::string& text);

// A pack file that could not be read (an errno value).
class ReadError : public std::runtime_error {
 public:
  explicit ReadError(int err) : std::runtime_error("read error"), err_(err) {}
  int err() const { return err_; }

 private:
  int err_;
};

class Reader {
 public:
  // Walks the member chain of a pack held in memory (the bytes must outlive
  // the reader) and checks every header. Throws FormatError.
  explicit Reader(std::span<const uint8_t> file);
  // The same for an open pack file, read as needed (the descriptor must
  // outlive the reader): the headers now, a member's data when it is
  // decoded, so that memory does not grow with the pack. Also throws
  // ReadError.
  explicit Reader(int fd);

  const std::vector<Member>& members() const { return members_; }

  // Decodes a member's data and checks it against the stated size. Throws
  // FormatError.
  void ReadData(const Member& member, std::vector<uint8_t>& out,
                DecodeStats* stats = nullptr) const;
  std::vector<uint8_t> ReadData(const Member& member) const;
  // The same through a window (LzwDecodeWindowed), starting in first: the
  // data in pieces of a few MiB at most, whatever the member's size.
  void ReadDataWindowed(const Member& member, std::span<uint8_t> first, LzwWindow& window) const;

  // Decodes and parses a member's EA block (none: empty). Throws FormatError.
  std::vector<ExtendedAttribute> ReadEas(const Member& member) const;

 private:
  void ReadChain();
  // n bytes at offset: in the memory, or read into scratch.
  std::span<const uint8_t> Bytes(size_t offset, size_t n, std::vector<uint8_t>& scratch) const;

  std::span<const uint8_t> file_;
  int fd_ = -1;
  size_t size_ = 0;
  std::vector<Member> members_;
};

struct NewMember {
  std::string storedPath;  // e.g. "\VORBEX\VORBEX.EXE"
  std::span<const uint8_t> data;
  uint16_t dosDate = 0;
  uint16_t dosTime = 0;
  uint8_t attributes = kAttrArchived;
};

struct WriteStats {
  EncodeStats encode;  // summed over the members
};

// Builds a pack member by member, each encoded straight onto the end of the
// pack, so that the caller can drop a member's data once it is added.
// Member rules as for WritePack.
class PackBuilder {
 public:
  void Add(const NewMember& member);
  const WriteStats& stats() const { return stats_; }
  // The pack; the builder is empty afterwards.
  std::vector<uint8_t> Finish();

 private:
  std::vector<uint8_t> out_;
  size_t lastStart_ = SIZE_MAX;  // the header of the member added last
  WriteStats stats_;
};

namespace detail {
struct FileJob;
}

// Writes a pack straight to the file it replaces, member by member and each
// member's data in pieces, through fixed buffers: memory stays bounded
// whatever the sizes. The bytes are those WritePack gives for the same
// members. The pack goes to a hidden temporary file beside its target and
// takes the target's name only in Commit, flushed; dropped before, the
// temporary file is removed, so that a partial pack never poses as complete.
// Member rules as for WritePack (std::invalid_argument).
class PackFileWriter {
 public:
  PackFileWriter();
  ~PackFileWriter();
  PackFileWriter(const PackFileWriter&) = delete;
  PackFileWriter& operator=(const PackFileWriter&) = delete;

  // Makes the temporary file beside hostPath. 0 or an errno value.
  int Create(const std::string& hostPath);
  // Starts a member: member.data is not used (the data comes by AddData),
  // size is what the data are expected to hold. EndMember stores the size
  // the data turned out to have when it differs.
  void BeginMember(const NewMember& member, uint64_t size);
  void AddData(std::span<const uint8_t> piece);
  void EndMember();
  // 0, or the errno of the first write that failed (what follows it is not
  // written; Commit then fails with it).
  int error() const { return error_; }
  const WriteStats& stats() const { return stats_; }
  // Writes the rest, flushes the file to disk, renames it over the target
  // and flushes the folder. 0 or an errno value; on failure the target is
  // untouched.
  int Commit();

 private:
  class Output;
  void Write(std::span<const uint8_t> bytes);
  void Store32(uint64_t offset, uint32_t value);

  std::unique_ptr<detail::FileJob> job_;
  std::string target_;
  std::unique_ptr<Output> output_;
  std::unique_ptr<LzwEncoder> encoder_;
  std::vector<uint8_t> buffer_;  // the file from offset written_ on
  uint64_t written_ = 0;
  int error_ = 0;
  uint64_t lastStart_ = UINT64_MAX;  // the header of the member begun last
  std::string path_;                 // of the member under way
  uint64_t statedSize_ = 0;
  uint64_t dataSize_ = 0;
  WriteStats stats_;
};

// Builds a pack of the members in order, with no EA blocks. The caller
// checks the stored paths (CheckStoredPath); a path that cannot be stored
// at all (empty, with a NUL, too long for its field) or data of 4 GiB or more
// throws std::invalid_argument.
std::vector<uint8_t> WritePack(std::span<const NewMember> members, WriteStats* stats = nullptr);

// Checks a stored path for unpacking and splits it at its backslashes: one
// leading backslash is allowed; a drive, a forward slash (a host path), an
// empty component, "." or "..", or a component that is not a valid OS/2
// file name is refused with the reason in why.
bool CheckStoredPath(std::string_view stored, std::vector<std::string>& components,
                     std::string& why);

// A valid OS/2 file name component: not empty, at most 255 characters, no
// control character and none of < > : " / \ | * ?
bool ValidFileName(std::string_view name);

// DOS time stamps in local time. FromDosStamp is false for a stamp that is
// absent or names no real date; ToDosStamp clamps to 1980-2107.
bool FromDosStamp(uint16_t dosDate, uint16_t dosTime, std::time_t& when);
void ToDosStamp(std::time_t when, uint16_t& dosDate, uint16_t& dosTime);

}  // namespace pack
