// The headless back end: no screen; the user's actions come from a script
// file, and the transcript layer (transcript.h) writes what a person would
// have seen and done, with the script's lines as the user lines. The formats
// are a public interface (unattended installs and the end-to-end tests rely
// on them):
//
//   script (PM_SCRIPT), one action a line, '#' starts a comment line:
//     select ID TEXT | type ID TEXT | check ID 0|1 | press ID | key esc |
//     close | answer ok | answer cancel
//   transcript (PM_TRANSCRIPT):
//     title ID TEXT | text ID TEXT | enable ID 0|1 | check ID N |
//     list ID clear | list ID insert INDEX TEXT | list ID select INDEX |
//     move ID X Y | show ID | dismiss ID RESULT |
//     box error CAPTION | box warning CAPTION | box 0xSTYLE CAPTION |
//     boxtext TEXT | answer ok|cancel | sleep MS | user LINE |
//     ignored REASON LINE | error TEXT | exit CODE
//
// A TEXT is the rest of the line after one blank, as it stands, in caret
// notation: a character below 0x20 as ^@ .. ^_, and '^' as ^^. Both files
// are UTF-8 text: the program's texts (code-page text) are written as their
// characters, and a script's texts are taken into the code page; a select
// or type whose text holds a character the code page lacks is not done
// ("ignored codepage LINE"), and a script that is not UTF-8 is refused.
// ASCII reads and writes the same either way.
//
// Script lines are taken one per look for input (WinPeekMsg with an empty
// queue) while a dialog is up, acting on the newest dialog; answer lines
// only while a box is up. At the end of the script the user closes the
// window. A program that goes on looking for input 100 times in a row with
// nothing to take is stopped: an error line, then exit status 1.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/pm/backend.h"
#include "platform/pm/transcript.h"

namespace pm {

// PM_SCREEN's form "WxH" with both numbers positive.
bool ParseScreenSize(std::string_view text, int& width, int& height);

// A headless back end reading its actions from scriptPath and writing its
// transcript to transcriptPath; an empty path means no script (the user does
// nothing but close the window at once) or no transcript. Null with error
// set when a file cannot be opened or the screen size is not positive.
std::unique_ptr<Backend> MakeHeadlessBackend(const std::string& scriptPath,
                                             const std::string& transcriptPath, int screenW,
                                             int screenH, std::string& error);

// The same from PM_SCRIPT, PM_TRANSCRIPT and PM_SCREEN (default 1024x768).
std::unique_ptr<Backend> MakeHeadlessBackendFromEnvironment(std::string& error);

}  // namespace pm
