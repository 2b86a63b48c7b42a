// The binary dialog template (resource type RT_DIALOG): written by rc,
// read by WinLoadDlg. Our own layout, all integers little endian:
//
//   "DLGT"  u16 version (1)  u16 codepage
//   item    the frame, whose children follow it in template order
//
//   item:   u32 classId (WC_* low 16 bits; the high 16 bits are zero)
//           u16 id (65535: no id)  u32 style  u32 frameFlags
//           i16 x  i16 y  i16 cx  i16 cy
//           u16 textLen, textLen bytes (code page text, no NUL)
//           u16 presParamCount, each: u32 ppId, u16 len, len bytes
//           u16 childCount, childCount items
//
// Coordinates are dialog units from the lower left corner; the frame's are
// relative to its parent, every control's to the dialog. Nothing may follow
// the frame item; items nest at most 8 deep.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace formats {

// Dialog units to pixels with a font's cell: a horizontal unit is a quarter
// of the average character width, a vertical one an eighth of the character
// height. Each value is converted on its own (a control's right edge is
// X(x) + X(cx), not X(x + cx)), as WinLoadDlg and rc's listings do.
struct DialogUnits {
  int64_t charWidth = 0;
  int64_t charHeight = 0;
  int64_t X(int64_t du) const { return du * charWidth / 4; }
  int64_t Y(int64_t du) const { return du * charHeight / 8; }
};

struct TemplatePresParam {
  uint32_t id = 0;             // PP_*
  std::vector<uint8_t> value;  // PP_FOREGROUNDCOLORINDEX: a 4-byte LONG
};

struct TemplateItem {
  uint16_t classId = 0;  // low 16 bits of WC_FRAME, WC_STATIC, ...
  uint16_t id = 0;       // 65535 for "no id"
  uint32_t style = 0;
  uint32_t frameFlags = 0;  // FCF_* for a frame
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::string text;
  std::vector<TemplatePresParam> presParams;
  std::vector<TemplateItem> children;
};

struct DialogTemplate {
  uint16_t codepage = 850;
  TemplateItem frame;
};

std::vector<uint8_t> EncodeTemplate(const DialogTemplate& dlg);
// False for anything malformed (never reads out of bounds).
bool DecodeTemplate(std::span<const uint8_t> bytes, DialogTemplate& dlg);

}  // namespace formats
