// The window system's record of a run (PM_TRANSCRIPT): one line for each
// change a person would have seen and each thing the person did, written
// the same way whatever draws the dialog. It is a layer laid over any back
// end: the window system tells the layer, the layer writes the line and
// passes the notification on.
//
//   title ID TEXT | text ID TEXT | enable ID 0|1 | check ID N |
//   list ID clear | list ID insert INDEX TEXT | list ID select INDEX |
//   move ID X Y | show ID | dismiss ID RESULT |
//   box error CAPTION | box warning CAPTION | box 0xSTYLE CAPTION |
//   boxtext TEXT | answer ok|cancel | sleep MS | user LINE |
//   ignored REASON LINE | error TEXT | exit CODE
//
// A TEXT is the rest of the line after one blank, as it stands, in caret
// notation (a character below 0x20 as ^@ .. ^_, '^' as ^^), in UTF-8: the
// program's texts are code-page text, written as their characters.
//
// What the person did is a `user` line in the headless script's own words
// (select, type, check, press, key esc, close, answer), so that a
// transcript of a run in a window or a terminal reads like the script that
// would repeat it. Under the headless back end the user lines are the
// script's lines as written, and the back end writes them itself.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pm/backend.h"

namespace pm {

// Caret notation. Encoding writes every character below 0x20 as '^' and the
// character plus 0x40, and '^' as "^^" -- except 0x1E, whose caret form would
// be "^^" too: it is left as it stands so that every text reads back as it
// was. Decoding turns "^^" into '^', '^' and one of '@' .. '_' into the
// control character, and keeps any other '^' as it is.
std::string EncodeCaret(std::string_view text);
std::string DecodeCaret(std::string_view text);

// A text of the program (code-page text) as the transcript writes it:
// caret notation, in UTF-8.
std::string TranscriptText(std::string_view text);

// The transcript file. Each line is flushed at once, so that a crash leaves
// what happened.
class Transcript {
 public:
  explicit Transcript(FILE* out) : out_(out) {}
  ~Transcript() { Close(); }
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  bool on() const { return out_ != nullptr; }

  // One line; a pending user line goes first.
  void Write(std::string_view line);

  // The user line of an action that is being tried: written before the
  // first line the action causes, or when the action is done and caused
  // nothing; dropped when the action is refused.
  void SetPending(std::string userLine) { pending_ = std::move(userLine); }
  void FlushPending();
  void DropPending() { pending_.reset(); }

  // The back end reads the person's actions from a script and writes their
  // user lines itself; the window system then writes none.
  void SetScripted() { scripted_ = true; }
  bool scripted() const { return scripted_; }

  void Close();

 private:
  void WriteRaw(std::string_view line);

  FILE* out_;
  std::optional<std::string> pending_;
  bool scripted_ = false;
};

// Opens PM_TRANSCRIPT's file for writing. Null with error set when it
// cannot be created; an empty path gives a transcript that writes nothing.
std::shared_ptr<Transcript> OpenTranscript(const std::string& path, std::string& error);

// The layer: every notification is written to transcript, then passed on to
// inner, which the layer owns.
std::unique_ptr<Backend> WithTranscript(std::unique_ptr<Backend> inner,
                                        std::shared_ptr<Transcript> transcript);

// A person did this (a line in the script's words, without "user "): the
// transcript of the back end in use, if any, gets its user line, unless the
// back end is scripted.
void NoteUserAction(std::string_view line);

}  // namespace pm
