// The controls of a dialog template bound to an executable, for the GUI
// tests: they click and look where the template puts a control instead of
// at copied numbers.
//   dialog_layout EXE [DIALOG_ID]
// One line per control in template order (which is Tab order):
//   ID X Y CX CY STYLE CLASS
// in dialog units from the dialog's lower left corner, STYLE in hex, CLASS
// the low 16 bits of the WC_* class. The first line is the frame's.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "formats/dialog_template.h"
#include "formats/elf_section.h"
#include "formats/resource_table.h"
#include "platform/os2.h"

namespace {

void Print(const formats::TemplateItem& item) {
  std::printf("%u %d %d %d %d %x %u\n", unsigned(item.id), item.x, item.y, item.cx, item.cy,
              unsigned(item.style), unsigned(item.classId));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: dialog_layout EXE [DIALOG_ID]\n");
    return 2;
  }
  const unsigned long want = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 1000;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  std::span<const uint8_t> run;
  formats::ResourceTable table;
  if (formats::FindSection(file, formats::kResourceSection, run) != formats::SectionStatus::Found ||
      formats::ReadTable(run, table) != formats::TableStatus::Valid) {
    std::fprintf(stderr, "dialog_layout: %s has no valid resources\n", argv[1]);
    return 1;
  }
  for (const formats::ResourceEntry& e : table.entries) {
    if (e.type != RT_DIALOG || e.id != want) continue;
    if (e.offset > run.size() || e.size > run.size() - e.offset) break;
    formats::DialogTemplate dlg;
    if (!formats::DecodeTemplate(run.subspan(e.offset, e.size), dlg)) break;
    Print(dlg.frame);
    for (const formats::TemplateItem& c : dlg.frame.children) Print(c);
    return 0;
  }
  std::fprintf(stderr, "dialog_layout: no readable dialog %lu in %s\n", want, argv[1]);
  return 1;
}
