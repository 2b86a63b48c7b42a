#include <cstring>
#include <utility>

#include "common/le.h"
#include "pack/pack.h"

namespace pack {
void PackBuilder::Add(const NewMember& m) {
  if (m.storedPath.empty()) throw std::invalid_argument("a member has no stored path");
  if (m.storedPath.find('\0') != std::string::npos) {
    throw std::invalid_argument("a stored path holds a NUL character");
  }
  // The field holds the path and its NUL; keep within what OS/2 paths allow.
  if (m.storedPath.size() > kMaxStoredPath) {
    throw std::invalid_argument("the stored path " + m.storedPath + " is too long");
  }
  if (m.data.size() >= UINT32_MAX) {
    throw std::invalid_argument(m.storedPath + " is too large for a pack (4 GiB or more)");
  }
  std::vector<uint8_t>& out = out_;
  const size_t start = out.size();
  // The chain: the member before points at this one.
  if (lastStart_ != SIZE_MAX)
    le::Store32(out.data() + lastStart_ + field::kNextOffset, static_cast<uint32_t>(start));
  const size_t nameLength = m.storedPath.size() + 1;
  out.resize(start + kHeaderSize + nameLength, 0);
  uint8_t* h = out.data() + start;
  std::memcpy(h + field::kSignature, kSignature, sizeof kSignature);
  le::Store16(h + field::kDosDate, m.dosDate);
  le::Store16(h + field::kDosTime, m.dosTime);
  h[field::kAttributes] = m.attributes;  // followed by three zero bytes
  le::Store32(h + field::kEaOffset, 0);  // no EA block
  le::Store32(h + field::kStatedSize, static_cast<uint32_t>(m.data.size()));
  le::Store16(h + field::kNameLength, static_cast<uint16_t>(nameLength));
  std::memcpy(h + kHeaderSize, m.storedPath.data(), m.storedPath.size());

  EncodeStats encode;
  LzwEncodeAppend(m.data, out, &encode);
  stats_.encode.codes += encode.codes;
  stats_.encode.backoffs += encode.backoffs;
  if (out.size() > UINT32_MAX) throw std::invalid_argument("the pack would exceed 4 GiB");
  lastStart_ = start;
}

std::vector<uint8_t> PackBuilder::Finish() {
  lastStart_ = SIZE_MAX;
  stats_ = {};
  return std::exchange(out_, {});
}

std::vector<uint8_t> WritePack(std::span<const NewMember> members, WriteStats* stats) {
  PackBuilder builder;
  for (const NewMember& m : members) builder.Add(m);
  if (stats) *stats = builder.stats();
  return builder.Finish();
}

bool ValidFileName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::strchr("<>:\"/\\|*?", c) != nullptr) return false;
  }
  return true;
}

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

bool FromDosStamp(uint16_t dosDate, uint16_t dosTime, std::time_t& when) {
  if (dosDate == 0 && dosTime == 0) return false;
  std::tm tm{};
  tm.tm_year = 80 + (dosDate >> 9);
  tm.tm_mon = ((dosDate >> 5) & 15) - 1;
  tm.tm_mday = dosDate & 31;
  tm.tm_hour = dosTime >> 11;
  tm.tm_min = (dosTime >> 5) & 63;
  tm.tm_sec = (dosTime & 31) * 2;
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 59) {
    return false;
  }
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  when = t;
  return true;
}

void ToDosStamp(std::time_t when, uint16_t& dosDate, uint16_t& dosTime) {
  std::tm tm{};
  if (localtime_r(&when, &tm) == nullptr || tm.tm_year < 80) {
    dosDate = (1 << 5) | 1;  // 1980-01-01 00:00:00
    dosTime = 0;
    return;
  }
  if (tm.tm_year > 80 + 127) {
    dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  dosDate = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  dosTime = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

}  // namespace pack
