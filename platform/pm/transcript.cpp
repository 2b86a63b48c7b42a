/*
 * Lays a recording layer over another back end: nearly every notification becomes one text line,
 * written before the call goes on to the inner back end, so a line stands ahead of whatever the
 * call causes. OpenTranscript makes the file object, WithTranscript builds the layer round it, and
 * the layer's constructor registers it with the process, which is how NoteUserAction finds it
 * without knowing the layer. Lines go through Transcript::Write, which puts out a pending user
 * line first. After Exiting has closed the file, notifications are still forwarded but leave no
 * line.
 */
#include "platform/pm/transcript.h"

#include <cerrno>
#include <cstring>

#include "common/codepage.h"
#include "platform/pm/window.h"
#include "platform/process_state.h"

namespace pm {
namespace {

// The transcript of the layer in use (WindowSystemState::transcript).
Transcript*& Active() { return os2::TheProcess().windowSystem.transcript; }

std::string Id(const Window& w) { return std::to_string(w.id); }

// The inner back end, owned by the layer and made before the forwarding
// base that refers to it.
struct OwnedInner {
  std::unique_ptr<Backend> inner;
};

// Bases are destroyed in reverse order too, so the inner back end outlives the forwarding base
// that holds a reference to it.
class TranscriptLayer : private OwnedInner, public ForwardingBackend {
 public:
  TranscriptLayer(std::unique_ptr<Backend> inner, std::shared_ptr<Transcript> transcript)
      : OwnedInner{std::move(inner)},
        ForwardingBackend(*OwnedInner::inner),
        out_(std::move(transcript)) {
    // A raw pointer, valid because out_ shares ownership for as long as the layer lives. The layer
    // made last is the one in use.
    Active() = out_.get();
  }
  ~TranscriptLayer() override {
    // When a new layer is made before the old one is destroyed, the pointer already belongs to the
    // new one and must be left alone.
    if (Active() == out_.get()) Active() = nullptr;
  }

  void TextChanged(const Window& w) override {
    Note([&] {
      return (w.cls == WindowClass::Frame ? "title " : "text ") + Id(w) + " " +
             TranscriptText(w.text);
    });
    ForwardingBackend::TextChanged(w);
  }
  void EnableChanged(const Window& w) override {
    Note([&] { return "enable " + Id(w) + (w.enabled ? " 1" : " 0"); });
    ForwardingBackend::EnableChanged(w);
  }
  void CheckChanged(const Window& w) override {
    Note([&] { return "check " + Id(w) + " " + std::to_string(w.check); });
    ForwardingBackend::CheckChanged(w);
  }
  void ListCleared(const Window& w) override {
    Note([&] { return "list " + Id(w) + " clear"; });
    ForwardingBackend::ListCleared(w);
  }
  void ListInserted(const Window& w, int index) override {
    Note([&] {
      // The text is read back from the window, so the item must already be in the list at this
      // index; at() throws otherwise.
      return "list " + Id(w) + " insert " + std::to_string(index) + " " +
             TranscriptText(w.items.at(size_t(index)));
    });
    ForwardingBackend::ListInserted(w, index);
  }
  void ListSelected(const Window& w, int index) override {
    Note([&] { return "list " + Id(w) + " select " + std::to_string(index); });
    ForwardingBackend::ListSelected(w, index);
  }
  void Moved(const Window& w) override {
    Note([&] { return "move " + Id(w) + " " + std::to_string(w.x) + " " + std::to_string(w.y); });
    ForwardingBackend::Moved(w);
  }
  void Shown(const Window& w) override {
    Note([&] { return "show " + Id(w); });
    ForwardingBackend::Shown(w);
  }
  void Dismissed(const Window& w, ULONG result) override {
    Note([&] { return "dismiss " + Id(w) + " " + std::to_string(result); });
    ForwardingBackend::Dismissed(w, result);
  }
  void Slept(ULONG ms) override {
    // Short sleeps leave no line but are still passed on: 99 gives none, 100 gives "sleep 100".
    if (ms >= 100) Note([&] { return "sleep " + std::to_string(ms); });
    ForwardingBackend::Slept(ms);
  }

  ULONG RunMessageBox(HWND owner, std::string_view text, std::string_view caption,
                      ULONG style) override {
    if (out_->on()) {
      // The style in lower-case hexadecimal with "0x" when it is neither of
      // the two kinds with a name of their own.
      std::string kind;
      // The whole style is compared, so one further flag is enough to turn the name into the
      // hexadecimal form.
      if (style == (MB_OK | MB_ERROR)) {
        kind = "error";
      } else if (style == (MB_OKCANCEL | MB_WARNING)) {
        kind = "warning";
      } else {
        // Room enough for a 32-bit style: "0x", eight digits and the terminating zero make 11.
        char hex[16];
        snprintf(hex, sizeof hex, "0x%x", unsigned(style));
        kind = hex;
      }
      out_->Write("box " + kind + " " + TranscriptText(caption));
      out_->Write("boxtext " + TranscriptText(text));
    }
    ULONG result = ForwardingBackend::RunMessageBox(owner, text, caption, style);
    if (out_->on()) {
      // Every result other than the affirmative one for this style is recorded as cancel.
      const char* answer = result == BoxAnswer(style, true) ? "answer ok" : "answer cancel";
      // The answer is known only once the inner box has returned, so its user line comes after the
      // box's own two lines and just before the answer line.
      if (!out_->scripted()) out_->Write(std::string("user ") + answer);
      out_->Write(answer);
    }
    return result;
  }

  void Exiting(int code) override {
    // A second call writes no second exit line, yet still reaches the inner back end.
    if (!exited_) {
      exited_ = true;
      if (out_->on()) out_->Write("exit " + std::to_string(code));
      out_->Close();
    }
    ForwardingBackend::Exiting(code);
  }

 private:
  // The line is made only when there is a transcript to write it to, so a
  // run without one spends nothing on it.
  template <typename MakeLine>
  void Note(MakeLine makeLine) {
    if (out_->on()) out_->Write(makeLine());
  }

  std::shared_ptr<Transcript> out_;
  bool exited_ = false;
};

}  // namespace

std::string EncodeCaret(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, a code-page byte from 0x80 up would be negative and pass the test for
    // control characters below.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '^') {
      out += "^^";
    } else if (u < 0x20 && u != 0x1E) {
      out += '^';
      // A line feed, 0x0A, becomes 0x4A, so "^J"; a text with line breaks thus stays on one
      // transcript line.
      out += char(u + 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

std::string DecodeCaret(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A '^' at the very end has no partner and is kept as it is.
    if (c == '^' && i + 1 < text.size()) {
      char n = text[i + 1];
      if (n == '^') {
        out += '^';
        // Skipping the second '^' keeps it from starting a pair of its own: "^^J" reads back as
        // "^J", not as a line feed.
        ++i;
        continue;
      }
      // '@' to '_' is 0x40 to 0x5F, giving 0x00 to 0x1F. A lower-case letter lies outside, so "^j"
      // stays two characters.
      if (n >= '@' && n <= '_') {
        out += char(n - 0x40);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Carets are made first, while each character is still one code-page byte; ToUtf8 then meets no
// control character below 0x20 but 0x1E.
std::string TranscriptText(std::string_view text) { return codepage::ToUtf8(EncodeCaret(text)); }

void Transcript::Write(std::string_view line) {
  FlushPending();
  WriteRaw(line);
}

void Transcript::FlushPending() {
  if (!pending_) return;
  std::string user = std::move(*pending_);
  // A moved-from optional still counts as holding a value; without the reset the next Write would
  // put out a stray line.
  pending_.reset();
  WriteRaw(user);
}

void Transcript::WriteRaw(std::string_view line) {
  if (!out_) return;
  fwrite(line.data(), 1, line.size(), out_);
  fputc('\n', out_);
  fflush(out_);
}

// Clearing the pointer turns on() false and lets the destructor call this again after Exiting
// without closing the file twice.
void Transcript::Close() {
  if (out_) fclose(out_);
  out_ = nullptr;
}

std::shared_ptr<Transcript> OpenTranscript(const std::string& path, std::string& error) {
  FILE* out = nullptr;
  if (!path.empty()) {
    // An existing file is emptied; "e" keeps the descriptor from being inherited by programs this
    // process executes.
    out = fopen(path.c_str(), "we");
    if (!out) {
      error = "cannot create the transcript " + path + " (PM_TRANSCRIPT): " + strerror(errno);
      return nullptr;
    }
  }
  return std::make_shared<Transcript>(out);
}

// The transcript must not be null, as the layer asks it on() unchecked; a run without recording
// passes one that has no file.
std::unique_ptr<Backend> WithTranscript(std::unique_ptr<Backend> inner,
                                        std::shared_ptr<Transcript> transcript) {
  return std::make_unique<TranscriptLayer>(std::move(inner), std::move(transcript));
}

// Writes at once, so it suits an action already carried out; one that may yet be refused goes
// through SetPending.
void NoteUserAction(std::string_view line) {
  if (!Active() || !Active()->on() || Active()->scripted()) return;
  Active()->Write("user " + std::string(line));
}

}  // namespace pm
