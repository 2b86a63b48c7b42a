/*
 * Turns the bytes of a pack into a checked list of members, then decodes a member's data or EA
 * block on request. Constructing a Reader walks the whole header chain at once, so a broken
 * structure is refused before any data is decoded, and the later calls rely on the region bounds
 * checked there. Bytes and RegionInput hide whether the pack is in memory or behind a descriptor.
 * Structural and decoding errors leave as FormatError, failed reads as ReadError. After
 * construction the Reader is not changed: each decoding call brings its own scratch buffer.
 */
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/le.h"
#include "pack/pack.h"

namespace pack {
namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

[[noreturn]] void Damaged(const std::string& what) {
  throw FormatError(ErrorKind::Damaged, "damaged pack: " + what);
}

// Names the other PACK variants; returns nothing for an unknown signature.
const char* VariantName(const uint8_t* header, size_t available) {
  // Needs at least 4 bytes at header. The caller also passes how many bytes the file still has,
  // since the PACK2 test reads up to byte 29.
  if (header[0] != 0xA5 || header[1] != 0x96) return nullptr;
  if (header[2] == 0xFF && header[3] == 0xFF) return "an older single-file PACK (A5 96 FF FF)";
  if (header[2] == 0x00 && header[3] == 0x14) return "an older single-file PACK (A5 96 00 14)";
  if (header[2] == 0x14 && header[3] == 0x0A) return "an older single-file PACK (A5 96 14 0A)";
  if (header[2] == 0xFD && header[3] == 0xFF && available >= 30 &&
      std::memcmp(header + 24, "FTCOMP", 6) == 0) {
    return "PACK2 (A5 96 FD FF), which uses another compression";
  }
  return nullptr;
}

// Reads n bytes at offset of the file; a file cut short while it is read is
// a damaged pack, a failed read a ReadError.
void ReadAt(int fd, uint8_t* dst, size_t n, size_t offset) {
  // Loops because pread may return fewer bytes than asked for. It takes its offset from the call
  // and leaves the descriptor's position alone, so workers can decode several members through one
  // Reader at the same time.
  size_t have = 0;
  while (have < n) {
    const ssize_t r = pread(fd, dst + have, n - have, static_cast<off_t>(offset + have));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw ReadError(errno);
    }
    if (r == 0) Damaged("the file ended before offset " + std::to_string(offset + n));
    have += static_cast<size_t>(r);
  }
}

}  // namespace

Reader::Reader(std::span<const uint8_t> file) : file_(file), size_(file.size()) { ReadChain(); }

Reader::Reader(int fd) : fd_(fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) throw ReadError(errno);
  // A directory passes fstat, so it is turned away here with its own errno instead of being
  // reported as a bad pack.
  if (S_ISDIR(st.st_mode)) throw ReadError(EISDIR);
  size_ = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  ReadChain();
}

// The caller must have checked that offset + n lies within the file, as subspan does not check it.
// For a descriptor the span points into scratch and holds only until scratch is next resized, so a
// second call with the same scratch ends the first result.
std::span<const uint8_t> Reader::Bytes(size_t offset, size_t n,
                                       std::vector<uint8_t>& scratch) const {
  if (fd_ < 0) return file_.subspan(offset, n);
  scratch.resize(n);
  ReadAt(fd_, scratch.data(), n, offset);
  return scratch;
}

void Reader::ReadChain() {
  const size_t size = size_;
  size_t offset = 0;
  std::vector<uint8_t> scratch;
  for (;;) {
    // Cannot wrap: offset is 0 or a next offset already found to be no larger than size. A next
    // offset equal to size gives 0 here and is reported as a header cut short.
    const size_t available = size - offset;
    if (available < 4) {
      if (offset == 0) {
        throw FormatError(ErrorKind::Damaged,
                          "not a PACK file: it is only " + std::to_string(size) + " bytes long");
      }
      Damaged("the member header at offset " + std::to_string(offset) + " is cut short");
    }
    // The header and, when it fits, the name: one read for both.
    const size_t firstRead = std::min<size_t>(available, kHeaderSize + 260);
    const uint8_t* h = Bytes(offset, firstRead, scratch).data();
    // Tested before the header's full length, so that a file of even 4 bytes can still be named as
    // another variant or as no pack at all.
    if (std::memcmp(h + field::kSignature, kSignature, sizeof kSignature) != 0) {
      if (const char* variant = VariantName(h, available)) {
        throw FormatError(ErrorKind::Unsupported, std::string("unsupported PACK variant: ") +
                                                      variant + "; only A5 96 FE FF is read");
      }
      if (offset == 0) {
        throw FormatError(ErrorKind::Damaged,
                          "not a PACK file: it does not begin with the signature A5 96 FE FF");
      }
      Damaged("the member at offset " + std::to_string(offset) +
              " does not begin with the PACK signature");
    }
    if (available < kHeaderSize) {
      Damaged("the member header at offset " + std::to_string(offset) + " is cut short (" +
              std::to_string(available) + " of " + std::to_string(kHeaderSize) + " bytes)");
    }

    Member m;
    m.offset = static_cast<uint32_t>(offset);
    m.dosDate = le::Load16(h + field::kDosDate);
    m.dosTime = le::Load16(h + field::kDosTime);
    m.attributes = h[field::kAttributes];
    m.eaOffset = le::Load32(h + field::kEaOffset);
    m.statedSize = le::Load32(h + field::kStatedSize);
    m.nextOffset = le::Load32(h + field::kNextOffset);
    const uint16_t nameLength = le::Load16(h + field::kNameLength);

    if (m.nextOffset != 0) {
      // Offsets must grow strictly, which is what ends the loop: a chain that points back or at
      // itself would otherwise go round forever.
      if (m.nextOffset <= offset) {
        Damaged("the next member offset " + Hex(m.nextOffset) + " of the member at offset " +
                std::to_string(offset) + " does not lie after it");
      }
      if (m.nextOffset > size) {
        Damaged("next member offset past the end of the file (" + Hex(m.nextOffset) + ", file " +
                std::to_string(size) + " bytes)");
      }
      m.end = m.nextOffset;
    } else {
      // Needed for the last member only, as the other ends are 32-bit offsets from a header. It
      // keeps the cast below exact.
      if (size > UINT32_MAX) Damaged("the file is larger than a pack can describe");
      m.end = static_cast<uint32_t>(size);
    }
    // A member may have no data but must hold its header and name. At offset 100 with a 20-byte
    // name field, a next offset of 146 passes (46 bytes) and 145 is refused.
    if (kHeaderSize + nameLength > m.end - offset) {
      Damaged("the header and name of the member at offset " + std::to_string(offset) +
              " run past the member's end");
    }
    // The first read covers name fields of up to 260 bytes; a longer one is read again whole. The
    // fixed fields are already copied, so replacing h loses nothing.
    if (kHeaderSize + nameLength > firstRead) {
      h = Bytes(offset, kHeaderSize + nameLength, scratch).data();
    }
    const char* name = reinterpret_cast<const char*>(h + kHeaderSize);
    const void* nul = std::memchr(name, 0, nameLength);
    m.storedPath.assign(name, nul ? static_cast<const char*>(nul) - name : nameLength);
    // Counts the whole name field, whatever follows its first NUL included, so the data starts in
    // the right place even when the path is shorter than its field.
    m.dataBegin = static_cast<uint32_t>(offset + kHeaderSize + nameLength);
    if (m.eaOffset != 0) {
      // Both ends are allowed: an EA offset equal to dataBegin means no file data, and one equal
      // to the member's end means an empty EA block.
      if (m.eaOffset < m.dataBegin || m.eaOffset > m.end) {
        Damaged("the EA offset " + Hex(m.eaOffset) + " of " + m.storedPath +
                " lies outside the member");
      }
      m.dataEnd = m.eaOffset;
    } else {
      m.dataEnd = m.end;
    }
    members_.push_back(std::move(m));
    if (members_.back().nextOffset == 0) break;
    offset = members_.back().nextOffset;
  }
}

void Reader::ReadData(const Member& m, std::vector<uint8_t>& out, DecodeStats* stats) const {
  std::vector<uint8_t> scratch;
  auto data = Bytes(m.dataBegin, m.dataEnd - m.dataBegin, scratch);
  // A known size is also the decoder's limit, so data that is too long fails during decoding and
  // the comparison afterwards finds data that is too short.
  const bool check = m.SizeKnown();
  // A decoded size is a 32-bit number; more than that is never right.
  const size_t limit = check ? m.statedSize : UINT32_MAX;
  try {
    LzwDecode(data, out, limit, stats);
  } catch (const FormatError& e) {
    throw FormatError(e.kind(), std::string(e.what()) + " in " + m.storedPath);
  }
  if (check && out.size() != m.statedSize) {
    Damaged("the size of " + m.storedPath + " does not match its data (" +
            std::to_string(m.statedSize) + " bytes stated, " + std::to_string(out.size()) +
            " decoded)");
  }
}

namespace {

// A member's compressed data in pieces: the region itself from memory, or
// read from the file a piece at a time.
class RegionInput : public LzwInput {
 public:
  RegionInput(std::span<const uint8_t> memory, int fd, size_t begin, size_t end)
      : memory_(memory), fd_(fd), at_(begin), end_(end) {}

  // Memory gives the whole region in one piece and then an empty one. A file gives pieces of
  // 1048575 bytes, the largest multiple of 3 within 1 MiB: a region of 2500000 bytes comes as
  // 1048575, 1048575 and 402850.
  std::span<const uint8_t> Next() override {
    if (fd_ < 0) {
      const auto piece = done_ ? std::span<const uint8_t>() : memory_.subspan(at_, end_ - at_);
      done_ = true;
      return piece;
    }
    if (at_ == end_) return {};
    // Whole pairs of codes: 3 bytes each.
    constexpr size_t kPiece = (size_t{1} << 20) / 3 * 3;
    // The first piece is the largest, because what remains only shrinks, so the buffer made for it
    // fits every later one. Each read overwrites the piece before, which LzwInput permits.
    const size_t n = std::min(kPiece, end_ - at_);
    // As large as the member needs, and not zeroed: a small member's data
    // costs no more than its size.
    if (!piece_) piece_ = std::make_unique_for_overwrite<uint8_t[]>(n);
    ReadAt(fd_, piece_.get(), n, at_);
    at_ += n;
    return std::span<const uint8_t>(piece_.get(), n);
  }

 private:
  std::span<const uint8_t> memory_;
  int fd_;
  size_t at_, end_;
  bool done_ = false;
  std::unique_ptr<uint8_t[]> piece_;
};

}  // namespace

void Reader::ReadDataWindowed(const Member& m, std::span<uint8_t> first, LzwWindow& window) const {
  RegionInput input(file_, fd_, m.dataBegin, m.dataEnd);
  const bool check = m.SizeKnown();
  const size_t limit = check ? m.statedSize : UINT32_MAX;
  size_t decoded = 0;
  // Reading happens inside the decoder here, so a file found cut short also gets the member's name
  // added; a ReadError passes through unchanged.
  try {
    decoded = LzwDecodeWindowed(input, first, window, limit);
  } catch (const FormatError& e) {
    throw FormatError(e.kind(), std::string(e.what()) + " in " + m.storedPath);
  }
  // Runs after the window has received everything, Done included, so a call to Done does not yet
  // mean that the stated size was met.
  if (check && decoded != m.statedSize) {
    Damaged("the size of " + m.storedPath + " does not match its data (" +
            std::to_string(m.statedSize) + " bytes stated, " + std::to_string(decoded) +
            " decoded)");
  }
}

std::vector<uint8_t> Reader::ReadData(const Member& m) const {
  std::vector<uint8_t> out;
  ReadData(m, out);
  return out;
}

std::vector<ExtendedAttribute> Reader::ReadEas(const Member& m) const {
  std::vector<ExtendedAttribute> eas;
  if (m.eaOffset == 0) return eas;
  std::vector<uint8_t> block, scratch;
  try {
    LzwDecode(Bytes(m.eaOffset, m.end - m.eaOffset, scratch), block, UINT32_MAX);
  } catch (const FormatError& e) {
    throw FormatError(e.kind(), std::string(e.what()) + " in the EAs of " + m.storedPath);
  }
  const auto bad = [&](const char* what) {
    Damaged(std::string("the EAs of ") + m.storedPath + " are malformed (" + what + ")");
  };
  size_t at = 0;
  while (at < block.size()) {
    if (block.size() - at < kEaRecordHeaderSize) bad("a record header is cut short");
    const uint8_t* r = block.data() + at;
    const uint32_t next = le::Load32(r + ea_field::kNext);
    ExtendedAttribute ea;
    ea.flags = r[ea_field::kFlags];
    const size_t nameLength = r[ea_field::kNameLength];
    const size_t valueLength = le::Load16(r + ea_field::kValueLength);
    // The 1 is the name's NUL, which the name length leaves out. A 5-byte name with an 8-byte
    // value makes 8 + 5 + 1 + 8 = 22 bytes, so next must be 0 or at least 22; a larger one leaves
    // a gap that is skipped.
    const size_t recordLength = kEaRecordHeaderSize + nameLength + 1 + valueLength;
    if (recordLength > block.size() - at) bad("a record runs past the block's end");
    if (next != 0 && next < recordLength) bad("a record overlaps the next");
    ea.name.assign(reinterpret_cast<const char*>(r + kEaRecordHeaderSize), nameLength);
    const uint8_t* value = r + kEaRecordHeaderSize + nameLength + 1;
    ea.value.assign(value, value + valueLength);
    eas.push_back(std::move(ea));
    if (next == 0) break;
    // A next offset that lands exactly on the block's end is accepted and ends the loop like a
    // last record. Since next is at least recordLength, each round moves forward.
    if (next > block.size() - at) bad("a record's next offset lies past the block's end");
    at += next;
  }
  return eas;
}

bool EaText(const ExtendedAttribute& ea, std::string& text) {
  const std::vector<uint8_t>& v = ea.value;
  // Even an empty text takes 4 bytes, its type and its length. Here and below, text is assigned
  // only when the result is true.
  if (v.size() < 4) return false;
  const uint16_t type = le::Load16(v.data());
  if (type == kEaText) {
    const size_t length = le::Load16(v.data() + 2);
    if (length > v.size() - 4) return false;
    text.assign(reinterpret_cast<const char*>(v.data() + 4), length);
    return true;
  }
  if (type == kEaMultiValued || type == kEaMultiOneType) {
    // Type, code page, count, then the entries: each with its own type
    // (FFDF), or one type after the count for all of them (FFDE).
    if (v.size() < 6) return false;
    size_t at = 6;
    const size_t count = le::Load16(v.data() + 4);
    uint16_t shared = 0;
    if (type == kEaMultiOneType) {
      if (v.size() < 8) return false;
      shared = le::Load16(v.data() + 6);
      at = 8;
    }
    // Each step is checked before at moves, so at never passes v.size() and the subtractions
    // cannot wrap. In a FFDF value whose first entry is the text "abc", the type is at 6, the
    // length 3 at 8 and the letters at 10 to 12. Entries of other types are stepped over by their
    // length, and those after the first text are not looked at.
    for (size_t i = 0; i < count; ++i) {
      uint16_t entryType = shared;
      if (type == kEaMultiValued) {
        if (v.size() - at < 2) return false;
        entryType = le::Load16(v.data() + at);
        at += 2;
      }
      if (v.size() - at < 2) return false;
      const size_t length = le::Load16(v.data() + at);
      at += 2;
      if (length > v.size() - at) return false;
      if (entryType == kEaText) {
        text.assign(reinterpret_cast<const char*>(v.data() + at), length);
        return true;
      }
      at += length;
    }
  }
  return false;
}

}  // namespace pack
