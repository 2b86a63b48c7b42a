/*
 * Looks up the value of a system constant by its spelling in a script. The table is built by
 * macros that turn each constant into a pair of its own name and its value, so the values come
 * from platform/os2.h and can't drift from it. SystemName searches it from the start; the script
 * lexer asks it after its own #define names.
 */
#include "tools/rc/names.h"

#include <string_view>

#include "platform/os2.h"

namespace rc {
namespace {

// name views a string literal, so it stays valid for the whole run.
struct Name {
  std::string_view name;
  int64_t value;
};

// Window classes are small integers carried in a pointer; the script uses
// the integer.
#define CLS(n) \
  { #n, int64_t(uint32_t(uintptr_t(n))) }
// #n keeps the constant's spelling, as an argument of # is not macro-expanded. int64_t holds both
// signed and unsigned 32-bit constants without changing their value.
#define VAL(n) \
  { #n, int64_t(n) }

const Name kNames[] = {
    CLS(WC_FRAME),
    CLS(WC_BUTTON),
    CLS(WC_STATIC),
    CLS(WC_ENTRYFIELD),
    CLS(WC_LISTBOX),
    CLS(WC_MLE),
    VAL(DID_OK),
    VAL(DID_CANCEL),
    VAL(DID_ERROR),
    VAL(WS_VISIBLE),
    VAL(WS_DISABLED),
    VAL(WS_CLIPCHILDREN),
    VAL(WS_CLIPSIBLINGS),
    VAL(WS_PARENTCLIP),
    VAL(WS_SAVEBITS),
    VAL(WS_SYNCPAINT),
    VAL(WS_GROUP),
    VAL(WS_TABSTOP),
    VAL(FS_ICON),
    VAL(FS_TASKLIST),
    VAL(FS_DLGBORDER),
    VAL(FS_BORDER),
    VAL(FS_SIZEBORDER),
    VAL(FCF_TITLEBAR),
    VAL(FCF_SYSMENU),
    VAL(FCF_MENU),
    VAL(FCF_SIZEBORDER),
    VAL(FCF_MINBUTTON),
    VAL(FCF_MAXBUTTON),
    VAL(FCF_DLGBORDER),
    VAL(FCF_BORDER),
    VAL(FCF_TASKLIST),
    VAL(FCF_ICON),
    VAL(SS_TEXT),
    VAL(SS_GROUPBOX),
    VAL(SS_ICON),
    VAL(DT_LEFT),
    VAL(DT_CENTER),
    VAL(DT_RIGHT),
    VAL(DT_TOP),
    VAL(DT_VCENTER),
    VAL(DT_BOTTOM),
    VAL(DT_MNEMONIC),
    VAL(DT_WORDBREAK),
    VAL(ES_LEFT),
    VAL(ES_AUTOSCROLL),
    VAL(ES_MARGIN),
    VAL(ES_READONLY),
    VAL(LS_MULTIPLESEL),
    VAL(LS_HORZSCROLL),
    VAL(BS_PUSHBUTTON),
    VAL(BS_CHECKBOX),
    VAL(BS_AUTOCHECKBOX),
    VAL(BS_DEFAULT),
    VAL(BS_NOPOINTERFOCUS),
    VAL(MLS_WORDWRAP),
    VAL(MLS_BORDER),
    VAL(MLS_VSCROLL),
    VAL(MLS_HSCROLL),
    VAL(MLS_READONLY),
    VAL(PP_FOREGROUNDCOLOR),
    VAL(PP_FOREGROUNDCOLORINDEX),
    VAL(PP_BACKGROUNDCOLOR),
    VAL(PP_BACKGROUNDCOLORINDEX),
    VAL(CLR_DEFAULT),
    VAL(CLR_WHITE),
    VAL(CLR_BLACK),
    VAL(CLR_BACKGROUND),
    VAL(CLR_BLUE),
    VAL(CLR_RED),
    VAL(CLR_PINK),
    VAL(CLR_GREEN),
    VAL(CLR_CYAN),
    VAL(CLR_YELLOW),
    VAL(CLR_NEUTRAL),
    VAL(CLR_DARKGRAY),
    VAL(CLR_DARKBLUE),
    VAL(CLR_DARKRED),
    VAL(CLR_DARKPINK),
    VAL(CLR_DARKGREEN),
    VAL(CLR_DARKCYAN),
    VAL(CLR_BROWN),
    VAL(CLR_PALEGRAY),
    VAL(RT_POINTER),
    VAL(RT_DIALOG),
};

#undef CLS
#undef VAL

}  // namespace

// The match is exact, case included. An unknown name gives nullopt and not 0, so a constant whose
// value is 0 still counts as known.
std::optional<int64_t> SystemName(std::string_view name) {
  for (const auto& n : kNames)
    if (n.name == name) return n.value;
  return std::nullopt;
}

}  // namespace rc
