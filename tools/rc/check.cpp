/*
 * Checks that an executable carries the resources the installer loads, and reads its version text.
 * CheckInstaller gets the table through BoundTable, looks up each expected resource, tests its
 * checksum and only then has CheckContent decode it by kind. Problems are gathered as text in one
 * list, so one run reports as many as it can; an empty list means that none was found. A file that
 * BoundTable refuses raises Error instead.
 */
#include "tools/rc/check.h"

#include <exception>

#include "app/dialog_ids.h"
#include "common/ascii.h"
#include "formats/dialog_template.h"
#include "formats/elf_section.h"
#include "formats/icon.h"
#include "formats/resource_table.h"
#include "pack/pack.h"
#include "platform/os2.h"
#include "tools/rc/bind.h"
#include "tools/rc/script.h"

namespace rc {
namespace {

constexpr char kVersionSection[] = ".vorbex.version";

enum class Kind { Dialog, Icon, Text, Pack };

// A name a step relies on, and which step.
struct Needed {
  const char* member;
  const char* why;
};

// Every resource the installer loads: what it is and, for a pack, the
// members that a step names.
struct Expected {
  uint32_t type;
  uint32_t id;
  Kind kind;
  const char* what;
  std::vector<Needed> members;
};

// Only what is listed here is checked: a bound resource without a row is passed over in silence,
// so a new resource or a new file name used by a step needs its entry here.
const std::vector<Expected>& ExpectedResources() {
  static const std::vector<Expected> kExpected = {
      {RT_DIALOG, DLG_INSTALL, Kind::Dialog, "the install dialog", {}},
      {RT_POINTER, 1, Kind::Icon, "the icon", {}},
      {RT_PAYLOAD, RES_README, Kind::Text, "the read-me", {}},
      {RT_PAYLOAD,
       RES_PACK_EXECUTE,
       Kind::Pack,
       "execute.pk@",
       {{"vorbex.hlp", "the first step takes it out alone, into the help directory"},
        {"VORBEX.EXE",
         "the desktop's program object runs it; Uninstall is offered while it exists"},
        {"vorbex.inf", "the desktop's information object opens it"},
        {"BRENTIVA.EXE", "the desktop's Brentiva object runs it"},
        {"CALDOMIR.DOC", "the desktop's shadow CALDOMIR.DOC points at it"},
        {"TORMILEX.DOC", "the desktop's shadow TORMILEX.DOC points at it"}}},
      {RT_PAYLOAD, RES_PACK_DOC, Kind::Pack, "doc.pk@", {}},
      {RT_PAYLOAD, RES_PACK_NELKA1, Kind::Pack, "nelka1.pk@", {}},
      {RT_PAYLOAD, RES_PACK_NELKA2, Kind::Pack, "nelka2.pk@", {}},
      {RT_PAYLOAD, RES_PACK_NELKA3, Kind::Pack, "nelka3.pk@", {}},
  };
  return kExpected;
}

// The controls of the install dialog that the program reads or fills.
struct Control {
  uint16_t id;
  const char* what;
};
const Control kControls[] = {
    {ID_INSTALL, "the Install button"},
    {ID_CANCEL, "the Cancel button"},
    {ID_UNINSTALL, "the Uninstall button"},
    {ID_INSTALL_DIR, "the install directory field"},
    {ID_DOCS_DIR, "the documentation directory field"},
    {ID_SAMPLE_DIR, "the NELKA directory field"},
    {ID_ROW4_DIR, "the fourth row's field"},
    {ID_ROW1_CHECK, "the install row's check box"},
    {ID_DOCS_CHECK, "the documentation check box"},
    {ID_SAMPLE_CHECK, "the NELKA check box"},
    {ID_ROW4_CHECK, "the fourth row's check box"},
    {ID_ROW1_LABEL, "the install row's label"},
    {ID_DOCS_LABEL, "the documentation row's label"},
    {ID_SAMPLE_LABEL, "the NELKA row's label"},
    {ID_README, "the read-me field"},
    {ID_HELP_LIST, "the help path list"},
    {ID_SOURCE_TEXT, "the Copy From text"},
    {ID_STATUS_LINE, "the status line"},
    {ID_UPDATE_CONFIG, "the Update CONFIG.SYS check box"},
    {ID_DESKTOP_FOLDER, "the Create Desktop Folder check box"},
};

// Searches all levels below item, depth first. The id of item itself is not compared, so the
// dialog's own frame cannot pass for a control.
bool HasControl(const formats::TemplateItem& item, uint16_t id) {
  for (const formats::TemplateItem& child : item.children)
    if (child.id == id || HasControl(child, id)) return true;
  return false;
}

std::string Name(const Expected& e) {
  return "resource " + std::to_string(e.type) + " " + std::to_string(e.id) + " (" + e.what + ")";
}

// The pieces missing from one present, undamaged resource.
void CheckContent(const Expected& e, std::span<const uint8_t> bytes,
                  std::vector<std::string>& problems) {
  switch (e.kind) {
    case Kind::Dialog: {
      formats::DialogTemplate dlg;
      if (!formats::DecodeTemplate(bytes, dlg)) {
        problems.push_back(Name(e) + ": not a valid dialog template");
        return;
      }
      for (const Control& c : kControls)
        if (!HasControl(dlg.frame, c.id))
          problems.push_back(Name(e) + ": no control " + std::to_string(c.id) + " (" + c.what +
                             ")");
      return;
    }
    case Kind::Icon: {
      std::vector<formats::IconImage> images;
      if (!formats::DecodeIcon(bytes, images) || images.empty())
        problems.push_back(Name(e) + ": not a valid icon");
      return;
    }
    // Text has no structure to decode; the checksum tested by the caller is the whole check.
    case Kind::Text: return;
    case Kind::Pack: break;
  }
  // The outer try reports a pack that cannot be opened at all as one problem. The inner one keeps
  // a member that does not decode from hiding the members after it.
  try {
    pack::Reader reader(bytes);
    std::vector<uint8_t> data;
    for (const pack::Member& m : reader.members()) {
      std::vector<std::string> components;
      std::string why;
      if (!pack::CheckStoredPath(m.storedPath, components, why)) {
        problems.push_back(Name(e) + ": member " + m.storedPath + " cannot be unpacked: " + why);
        // Skips the decoding only; the member still counts in the search for needed names below.
        continue;
      }
      try {
        reader.ReadData(m, data);
      } catch (const std::exception& x) {
        problems.push_back(Name(e) + ": member " + m.storedPath + " does not decode: " + x.what());
      }
    }
    // A pack is unpacked into a directory, each member under its file name.
    for (const Needed& n : e.members) {
      bool found = false;
      for (const pack::Member& m : reader.members()) {
        // Only the part after the last backslash counts: \VORBEX\vorbex.hlp gives vorbex.hlp, and
        // a path without a backslash is used whole.
        const size_t slash = m.storedPath.find_last_of('\\');
        const std::string base =
            slash == std::string::npos ? m.storedPath : m.storedPath.substr(slash + 1);
        if (ascii::EqualIgnoreCase(base, n.member)) found = true;
      }
      if (!found) problems.push_back(Name(e) + ": no member " + n.member + " (" + n.why + ")");
    }
  } catch (const std::exception& x) {
    problems.push_back(Name(e) + ": not a pack that decodes: " + x.what());
  }
}

}  // namespace

std::vector<std::string> CheckInstaller(std::span<const uint8_t> exe) {
  std::vector<std::string> problems;
  std::span<const uint8_t> file = BoundTable(exe);
  formats::ResourceTable table;
  // An empty span, from a missing or an empty section, counts as no table and is not passed to
  // ReadTable.
  switch (file.empty() ? formats::TableStatus::None : formats::ReadTable(file, table)) {
    case formats::TableStatus::None: problems.push_back("no resources are bound"); return problems;
    case formats::TableStatus::Damaged:
      problems.push_back("the resource table is damaged");
      return problems;
    case formats::TableStatus::Valid: break;
  }
  for (const Expected& e : ExpectedResources()) {
    const formats::ResourceEntry* entry = nullptr;
    // The loop runs to the end, so of several entries with the same type and id the last one is
    // checked.
    for (const auto& t : table.entries)
      if (t.type == e.type && t.id == e.id) entry = &t;
    if (entry == nullptr) {
      problems.push_back(Name(e) + ": missing");
      continue;
    }
    // Offsets count from the start of the table, not of the executable. subspan does not check its
    // range, so the entry must lie within the table.
    std::span<const uint8_t> bytes = file.subspan(entry->offset, entry->size);
    // Damaged bytes are not decoded, which keeps one fault from being reported twice.
    if (formats::Crc32(bytes) != entry->checksum) {
      problems.push_back(Name(e) + ": damaged (its checksum fails)");
      continue;
    }
    CheckContent(e, bytes, problems);
  }
  return problems;
}

std::optional<std::string> InstallerVersion(std::span<const uint8_t> exe) {
  std::span<const uint8_t> bytes;
  // Any other status, a file that is not ELF included, gives no version rather than an Error,
  // unlike CheckInstaller.
  if (formats::FindSection(exe, kVersionSection, bytes) != formats::SectionStatus::Found)
    return std::nullopt;
  std::string text(bytes.begin(), bytes.end());
  // The text ends at the first NUL, so "2.1" followed by padding gives "2.1"; without a NUL the
  // whole section is the text.
  if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace rc
