/*
 * Turns a dialog template into a flat byte string and back. The bytes are the mark DLGT, a version
 * and a code page, then the frame item, with its children nested inside it depth first. WriteItem
 * and ReadItem walk the same fields in the same order, so a change to one needs the same change in
 * the other, and a new layout needs a new kVersion. Reading checks every length against the bytes
 * left and gives up at the first that does not fit.
 */
#include "formats/dialog_template.h"

#include <cstring>

#include "common/le.h"

namespace formats {
namespace {

constexpr uint16_t kVersion = 1;
constexpr int kMaxDepth = 8;  // a dialog is a frame with controls; deeper is malformed

class Writer {
 public:
  void U16(uint16_t v) { le::Append16(out_, v); }
  void U32(uint32_t v) { le::Append32(out_, v); }
  void Bytes(const void* p, size_t n) {
    const size_t at = out_.size();
    // The write position is kept as an index because resize may move the buffer.
    out_.resize(at + n);
    // An empty text or value may come with a null pointer, which memcpy must not be given.
    if (n != 0) std::memcpy(out_.data() + at, p, n);
  }
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  bool U16(uint16_t& v) {
    // at_ never passes the end of in_, so this subtraction cannot wrap; comparing at_ + n with the
    // size instead could overflow for a large n.
    if (in_.size() - at_ < 2) return false;
    v = le::Load16(in_.data() + at_);
    at_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (in_.size() - at_ < 4) return false;
    v = le::Load32(in_.data() + at_);
    at_ += 4;
    return true;
  }
  bool I16(int16_t& v) {
    uint16_t u;
    if (!U16(u)) return false;
    v = int16_t(u);
    return true;
  }
  bool Bytes(size_t n, const uint8_t*& p) {
    if (in_.size() - at_ < n) return false;
    // p points into the input itself, so it is good only while the caller's bytes live; ReadItem
    // copies from it at once.
    p = in_.data() + at_;
    at_ += n;
    return true;
  }
  bool AtEnd() const { return at_ == in_.size(); }

 private:
  std::span<const uint8_t> in_;
  size_t at_ = 0;
};

void WriteItem(Writer& w, const TemplateItem& item) {
  w.U32(item.classId);
  w.U16(item.id);
  w.U32(item.style);
  w.U32(item.frameFlags);
  // Coordinates may be negative: -1 is written as 0xFFFF, and I16 turns it back into -1.
  w.U16(uint16_t(item.x));
  w.U16(uint16_t(item.y));
  w.U16(uint16_t(item.cx));
  w.U16(uint16_t(item.cy));
  w.U16(uint16_t(item.text.size()));
  w.Bytes(item.text.data(), item.text.size());
  w.U16(uint16_t(item.presParams.size()));
  for (const auto& pp : item.presParams) {
    w.U32(pp.id);
    w.U16(uint16_t(pp.value.size()));
    w.Bytes(pp.value.data(), pp.value.size());
  }
  w.U16(uint16_t(item.children.size()));
  for (const auto& child : item.children) WriteItem(w, child);
}

bool ReadItem(Reader& r, TemplateItem& item, int depth) {
  // The frame is depth 0, so nine levels pass and a tenth is refused. This also bounds the
  // recursion, whatever the input says.
  if (depth > kMaxDepth) return false;
  uint32_t classId;
  uint16_t textLen, ppCount, childCount;
  const uint8_t* p;
  // The class takes four bytes in the format but must fit the 16-bit field it is narrowed to
  // below.
  if (!r.U32(classId) || classId > 0xFFFF || !r.U16(item.id) || !r.U32(item.style) ||
      !r.U32(item.frameFlags) || !r.I16(item.x) || !r.I16(item.y) || !r.I16(item.cx) ||
      !r.I16(item.cy) || !r.U16(textLen) || !r.Bytes(textLen, p))
    return false;
  item.classId = uint16_t(classId);
  item.text.assign(reinterpret_cast<const char*>(p), textLen);
  if (!r.U16(ppCount)) return false;
  item.presParams.clear();
  // A count larger than the data can hold ends at the first read that fails, and nothing is
  // reserved from it beforehand.
  for (uint16_t i = 0; i < ppCount; ++i) {
    TemplatePresParam pp;
    uint16_t len;
    if (!r.U32(pp.id) || !r.U16(len) || !r.Bytes(len, p)) return false;
    pp.value.assign(p, p + len);
    item.presParams.push_back(std::move(pp));
  }
  if (!r.U16(childCount)) return false;
  item.children.clear();
  for (uint16_t i = 0; i < childCount; ++i) {
    TemplateItem child;
    if (!ReadItem(r, child, depth + 1)) return false;
    item.children.push_back(std::move(child));
  }
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeTemplate(const DialogTemplate& dlg) {
  Writer w;
  w.Bytes("DLGT", 4);
  w.U16(kVersion);
  w.U16(dlg.codepage);
  WriteItem(w, dlg.frame);
  return w.Take();
}

bool DecodeTemplate(std::span<const uint8_t> bytes, DialogTemplate& dlg) {
  Reader r(bytes);
  const uint8_t* magic;
  uint16_t version;
  if (!r.Bytes(4, magic) || std::memcmp(magic, "DLGT", 4) != 0) return false;
  if (!r.U16(version) || version != kVersion || !r.U16(dlg.codepage)) return false;
  // Bytes left over after the frame make the template invalid. On false, dlg may already be partly
  // filled in.
  return ReadItem(r, dlg.frame, 0) && r.AtEnd();
}

}  // namespace formats
