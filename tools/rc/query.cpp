/*
 * Turns the resource table bound to an executable into lines of text, either one line for each
 * resource or one for each dialog and control. Both public functions first get the table through
 * ReadBound, then take each entry's bytes as a view into the executable, so exe must stay alive
 * during the call. They treat damage differently: the list marks a bad checksum and goes on, while
 * the control listing throws. Text is appended to the caller's string, which may already hold some
 * lines when an Error is thrown.
 */
#include "tools/rc/query.h"

#include <cstdio>

#include "formats/dialog_template.h"
#include "formats/resource_table.h"
#include "platform/os2.h"
#include "tools/rc/bind.h"
#include "tools/rc/script.h"

namespace rc {
namespace {

// snprintf returns the length the full text would have had, not what it stored. If that is 200,
// the 159 characters that fit are appended; a negative result appends nothing.
void Appendf(std::string& out, const char* format, auto... args) {
  char line[160];
  int n = std::snprintf(line, sizeof line, format, args...);
  if (n > 0) out.append(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

// The WC_ constants are pointers that carry a number, so they are compared by their low 16 bits,
// the form a template stores. A class not in the table gives nullptr, and ItemLine then prints its
// number.
const char* ClassName(uint16_t classId) {
  struct Name {
    PCSZ cls;
    const char* name;
  };
  static const Name kNames[] = {{WC_FRAME, "FRAME"},     {WC_STATIC, "STATIC"},
                                {WC_BUTTON, "BUTTON"},   {WC_ENTRYFIELD, "ENTRYFIELD"},
                                {WC_LISTBOX, "LISTBOX"}, {WC_MLE, "MLE"}};
  for (const Name& n : kNames)
    if (uint16_t(uintptr_t(n.cls)) == classId) return n.name;
  return nullptr;
}

// dialogCy is the height of the whole dialog, needed to turn positions counted from the bottom
// into positions counted from the top. It is unused without a cell.
void ItemLine(const char* kind, uint32_t id, const formats::TemplateItem& item, int16_t dialogCy,
              const std::optional<Cell>& cell, std::string& out) {
  const char* cls = ClassName(item.classId);
  Appendf(out, "%s %u ", kind, unsigned(id));
  if (cls)
    out += cls;
  else
    Appendf(out, "%u", unsigned(item.classId));
  Appendf(out, " %d %d %d %d", item.x, item.y, item.cx, item.cy);
  if (cell) {
    // Each value is converted on its own, as WinLoadDlg converts them.
    const formats::DialogUnits units{cell->width, cell->height};
    auto px = [&](int du) { return long(units.X(du)); };
    auto py = [&](int du) { return long(units.Y(du)); };
    bool isDialog = kind[0] == 'd';
    long left = isDialog ? 0 : px(item.x);
    // With a cell height of 16, a dialog 100 units high and a control at y 10, 14 high, the top is
    // 200 - 20 - 28 = 152 pixels. Converting the sum in one go could round differently.
    long top = isDialog ? 0 : py(dialogCy) - py(item.y) - py(item.cy);
    Appendf(out, " %ld %ld %ld %ld", left, top, px(item.cx), py(item.cy));
  }
  out += '\n';
}

// The table bound to exe and where it lies; false when none is bound.
// Throws Error when it is damaged.
bool ReadBound(std::span<const uint8_t> exe, std::span<const uint8_t>& file,
               formats::ResourceTable& table) {
  file = BoundTable(exe);
  switch (formats::ReadTable(file, table)) {
    case formats::TableStatus::None: return false;
    case formats::TableStatus::Damaged: throw Error("the resource table is damaged");
    case formats::TableStatus::Valid: break;
  }
  return true;
}

}  // namespace

bool ListResources(const std::string& name, std::span<const uint8_t> exe, std::string& out) {
  std::span<const uint8_t> file;
  formats::ResourceTable table;
  if (!ReadBound(exe, file, table)) {
    out += name + ": no resources\n";
    return true;
  }
  // Offsets as they stand in the file, not in the section.
  const uint64_t base = uint64_t(file.data() - exe.data());
  // A bad checksum clears this for good, but the loop runs on so that every entry is listed.
  bool whole = true;
  Appendf(out, "%-6s %-6s %10s %10s  %s\n", "type", "id", "offset", "size", "checksum");
  for (const auto& e : table.entries) {
    bool good = formats::Crc32(file.subspan(e.offset, e.size)) == e.checksum;
    whole = whole && good;
    Appendf(out, "%-6u %-6u %10llu %10u  %08x%s\n", e.type, e.id,
            (unsigned long long)(base + e.offset), e.size, e.checksum, good ? "" : " DAMAGED");
  }
  return whole;
}

// Entries are handled in table order, and the first damaged dialog among those asked for ends the
// listing. Damage in other resources goes unnoticed here.
void ListControls(std::span<const uint8_t> exe, std::optional<uint32_t> dialogId,
                  std::optional<Cell> cell, std::string& out) {
  std::span<const uint8_t> file;
  formats::ResourceTable table;
  if (!ReadBound(exe, file, table)) throw Error("no resources are bound");
  bool found = false;
  for (const auto& e : table.entries) {
    if (e.type != RT_DIALOG || (dialogId && e.id != *dialogId)) continue;
    found = true;
    std::span<const uint8_t> bytes = file.subspan(e.offset, e.size);
    // The checksum is compared before decoding, so changed bytes are reported as damage and not as
    // an invalid template.
    if (formats::Crc32(bytes) != e.checksum)
      throw Error("dialog " + std::to_string(e.id) + " is damaged (checksum)");
    formats::DialogTemplate dlg;
    if (!formats::DecodeTemplate(bytes, dlg))
      throw Error("dialog " + std::to_string(e.id) + " is not a valid dialog template");
    // The dialog's line carries the resource id, which WinLoadDlg gives
    // the dialog whatever id the template's frame holds.
    const formats::TemplateItem& frame = dlg.frame;
    ItemLine("dialog", e.id, frame, frame.cy, cell, out);
    for (const formats::TemplateItem& control : frame.children)
      ItemLine("control", control.id, control, frame.cy, cell, out);
  }
  // Reached with nothing found either because the id asked for is absent or because the table
  // holds no dialog at all; the message tells which.
  if (!found)
    throw Error(dialogId ? "no dialog " + std::to_string(*dialogId) + " is bound"
                         : "no dialog is bound");
}

}  // namespace rc
