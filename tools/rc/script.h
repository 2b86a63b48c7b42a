// The resource script compiler: reads a script in the style of OS/2's
// resource scripts and gives the resources it defines, in script order.
//
//   DLGTEMPLATE id [LOADONCALL|PRELOAD|MOVEABLE|FIXED|DISCARDABLE]...
//   BEGIN
//     DIALOG "title", id, x, y, cx, cy [, style [, FCF_flags]]
//       [PRESPARAMS ppid, value [, value]...]...
//     BEGIN
//       CONTROL "text", id, x, y, cx, cy, WC_class, style
//         [PRESPARAMS ppid, value [, value]...]...
//       (or a short form: GROUPBOX, LTEXT, RTEXT, CTEXT, ENTRYFIELD, MLE,
//        PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX, AUTOCHECKBOX: "text", id, x,
//        y, cx, cy [, style]; LISTBOX id, x, y, cx, cy [, style])
//     END
//   END
//   ICON id file            (RT_POINTER)
//   POINTER id file         (RT_POINTER)
//   RESOURCE type id file   (the file's bytes as they are)
//   CODEPAGE n              (code page of the dialogs that follow; 850)
//
// Numbers are decimal or hexadecimal (0x), with an optional leading minus
// and L/U suffixes. A value may be a number, a name from platform/os2.h or
// from a #define, names joined with "|", "NOT name" to clear bits, and
// parentheses. Comments: /* */ and //. Preprocessor lines: #include
// (os2.h is built in and skipped), #define NAME [numeric value], #undef,
// #ifdef, #ifndef, #if, #else, #endif. BEGIN/END may be written { }.
// Keywords are case-insensitive; names are not.
//
// A file named by a statement or an #include is looked up beside the file
// that names it, then in the include directories in order.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

// Every failure of the compiler or binder; for a script, what() reads
// "FILE:LINE: message".
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Resource {
  uint32_t type = 0;
  uint32_t id = 0;
  std::vector<uint8_t> data;
};

struct Compiled {
  std::vector<Resource> resources;
  std::vector<std::string> inputs;  // every file read: the script, includes, data files
};

// Throws Error for the first fault found.
Compiled CompileScript(const std::string& scriptPath, const std::vector<std::string>& includeDirs);

}  // namespace rc
