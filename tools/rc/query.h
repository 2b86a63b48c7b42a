// What rc --list and rc --controls print about a bound executable: the
// resource table, and the controls of a bound dialog template with their
// rectangles, for scripts and tests that must not copy the layout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rc {

// The font cell that dialog units are measured in: a horizontal unit is a
// quarter of the average character width, a vertical one an eighth of the
// character height.
struct Cell {
  int width = 0;
  int height = 0;
};

// Lines "type id offset size checksum" (offset in the file) under a
// heading; a resource whose
// checksum fails is marked DAMAGED. Returns false when one is. A file
// without resources gives "NAME: no resources".
bool ListResources(const std::string& name, std::span<const uint8_t> file, std::string& out);

// One line for the dialog and one for each of its controls, in template
// order:
//   dialog ID FRAME X Y CX CY
//   control ID CLASS X Y CX CY [LEFT TOP WIDTH HEIGHT]
// ID is decimal (65535 for a control without one); CLASS is FRAME, STATIC,
// BUTTON, ENTRYFIELD, LISTBOX, MLE or a number; X Y CX CY are dialog units
// as the template holds them, from the lower left corner of the dialog.
// With a cell, each line adds the rectangle in pixels from the top left
// corner of the dialog, rounded as the window system rounds. Without a
// dialog id, every dialog in the table. Throws Error when the table, the
// dialog or its template is missing or damaged.
void ListControls(std::span<const uint8_t> file, std::optional<uint32_t> dialogId,
                  std::optional<Cell> cell, std::string& out);

}  // namespace rc
