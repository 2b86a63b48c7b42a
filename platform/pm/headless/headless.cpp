#include "platform/pm/headless/headless.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "common/codepage.h"
#include "platform/pm/internal.h"
#include "platform/pm/window.h"

namespace pm {
namespace {

// Looks for input in a row with nothing to take (the script at its end, or
// no dialog up) after which a program is taken to be stuck. At the end of
// the script each one closes the window.
constexpr int kMaxIdlePolls = 100;

// Only the characters that would break a line are put in caret notation, for
// the script lines that are echoed "as written" (they are in caret notation
// already, so '^' stays as it is).
std::string EchoLine(std::string_view line) {
  std::string out;
  for (char c : line) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 && u != 0x1E) {
      out += '^';
      out += char(u + 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

bool ParseId(std::string_view s, ULONG& id) {
  if (s.empty() || s.size() > 5) return false;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value > 0xFFFF) return false;
  id = value;
  return true;
}

// Splits off the word before the first blank; rest is what follows that one
// blank, and hasRest says whether there was a blank at all.
std::string_view Word(std::string_view& s, bool& hasRest) {
  size_t blank = s.find(' ');
  std::string_view word = s.substr(0, blank);
  hasRest = blank != std::string_view::npos;
  s = hasRest ? s.substr(blank + 1) : std::string_view();
  return word;
}

const char* Reason(InputResult r) {
  switch (r) {
    case InputResult::Disabled: return "disabled";
    case InputResult::Hidden: return "hidden";
    case InputResult::NoSuchItem: return "nosuchitem";
    case InputResult::NoSuchControl: return "nosuchcontrol";
    // A control that takes no input of this kind (a read-only field) is, to
    // the person, as good as disabled.
    case InputResult::Refused: return "disabled";
    case InputResult::Done: break;
  }
  return "unknown";
}

class Headless : public Backend {
 public:
  Headless(std::vector<std::string> script, std::shared_ptr<Transcript> transcript, int w, int h)
      : script_(std::move(script)), out_(std::move(transcript)), screenW_(w), screenH_(h) {
    out_->SetScripted();
  }

  int AvgCharWidth() const override { return 8; }
  int CharHeight() const override { return 16; }
  int ScreenWidth() const override { return screenW_; }
  int ScreenHeight() const override { return screenH_; }

  // The script's next action is there at once, so the message loop's short
  // wait between looks for input waits for nothing (the pauses a person
  // sees, 100 ms and more, still sleep and are written).
  bool WaitForInput(ULONG) override { return true; }

  // One script line per look for input. With no dialog up nothing can be
  // done, so the line waits (a finished program ends before the rest of its
  // script is read).
  void PollInput() override {
    HWND dialog = Dialog();
    std::optional<std::string> line = PeekLine();
    if (dialog == NULLHANDLE || !line) {
      Idle(dialog);
      return;
    }
    idlePolls_ = 0;
    ++next_;
    Take(*line, dialog);
  }

  // The transcript layer has written the box and its text, and writes the
  // answer: the script gives it.
  ULONG RunMessageBox(HWND, std::string_view, std::string_view caption, ULONG style) override {
    std::optional<std::string> line = PeekLine();
    bool affirmative;
    if (line && ParseAnswer(*line, affirmative)) {
      ++next_;
      Write("user " + EchoLine(*line));
      return BoxAnswer(style, affirmative);
    }
    Write("error expected \"answer ok\" or \"answer cancel\" for the box \"" +
          TranscriptText(caption) + "\", found " +
          (line ? "\"" + EchoLine(*line) + "\"" : std::string("the end of the script")));
    return BoxAnswer(style, false);
  }

 private:
  void Write(const std::string& line) { out_->Write(line); }

  // The next line that is not a comment or empty, left in place.
  std::optional<std::string> PeekLine() {
    while (next_ < script_.size()) {
      const std::string& line = script_[next_];
      if (!line.empty() && line[0] != '#') return line;
      ++next_;
    }
    return std::nullopt;
  }

  static bool ParseAnswer(std::string_view line, bool& affirmative) {
    if (line == "answer ok") {
      affirmative = true;
      return true;
    }
    if (line == "answer cancel") {
      affirmative = false;
      return true;
    }
    return false;
  }

  static HWND Dialog() {
    std::vector<HWND> up = Dialogs();
    return up.empty() ? NULLHANDLE : up.back();
  }

  // A script line being acted on is written first, before anything it
  // causes; one that is refused is written as ignored instead.
  template <typename Action>
  void Act(const std::string& line, Action action) {
    out_->SetPending("user " + EchoLine(line));
    InputResult r = action();
    if (r == InputResult::Done) {
      out_->FlushPending();  // when the action caused nothing that was written
      return;
    }
    out_->DropPending();
    Ignored(Reason(r), line);
  }

  // A script line that could not be carried out: the transcript's ignored
  // line, and the run's outcome told.
  void Ignored(const std::string& reason, const std::string& line) {
    std::string what = reason + " " + EchoLine(line);
    internal::NoteIgnoredAction(what);
    Write("ignored " + what);
  }

  void Take(const std::string& line, HWND dialog) {
    std::string_view rest = line;
    bool hasRest;
    std::string_view command = Word(rest, hasRest);
    ULONG id;

    if (command == "close" && !hasRest) return Act(line, [&] { return UserClose(dialog); });
    if (command == "key" && hasRest && rest == "esc")
      return Act(line, [&] { return UserEscape(dialog); });
    if (command == "press" && hasRest && ParseId(rest, id))
      return Act(line, [&] { return UserPress(dialog, id); });
    if ((command == "select" || command == "type" || command == "check") && hasRest) {
      bool hasText;
      std::string_view idText = Word(rest, hasText);
      if (hasText && ParseId(idText, id)) {
        if (command == "select" || command == "type") {
          // The text in the code page: one the page cannot write is no
          // text a person could give.
          std::string text;
          if (!codepage::FromUtf8(DecodeCaret(rest), text)) {
            return Ignored("codepage", line);
          }
          if (command == "select") return Act(line, [&] { return UserSelect(dialog, id, text); });
          return Act(line, [&] { return UserType(dialog, id, text); });
        }
        if (rest == "0" || rest == "1") {
          bool on = rest == "1";
          return Act(line, [&] { return UserCheck(dialog, id, on); });
        }
      }
    }
    // Not an action, or an answer with no box up.
    Ignored("unknown", line);
  }

  // At the end of the script the user closes the window. A program that
  // still runs after many such looks for input (or that never puts up a
  // dialog to take the script) would loop for ever: it is stopped.
  void Idle(HWND dialog) {
    if (++idlePolls_ > kMaxIdlePolls) {
      Write("error the program still runs after " + std::to_string(kMaxIdlePolls) +
            " looks for input with " +
            (dialog == NULLHANDLE ? std::string("no dialog up") : "the script at its end") +
            "; stopping it");
      exit(1);
    }
    if (dialog != NULLHANDLE) Act("close", [&] { return UserClose(dialog); });
  }

  std::vector<std::string> script_;
  size_t next_ = 0;
  std::shared_ptr<Transcript> out_;
  int screenW_, screenH_;
  int idlePolls_ = 0;
};

bool IsUtf8(std::string_view s) {
  char32_t c;
  size_t length;
  while (!s.empty()) {
    if (!codepage::DecodeUtf8(s, c, length)) return false;
    s.remove_prefix(length);
  }
  return true;
}

bool ReadScript(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  // C stdio rather than a file stream: streams bring the whole locale
  // machinery of the C++ runtime into every program with a window.
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) {
    error = "cannot open the script " + path + " (PM_SCRIPT): " + strerror(errno);
    return false;
  }
  std::string line;
  bool open = false;  // a line has begun that no line end closed yet
  bool utf8 = true;
  auto take = [&] {
    // A script written with CR LF line ends: a CR in a text is written ^M,
    // so a raw one at the end of a line is only the line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (utf8 && !IsUtf8(line)) {
      utf8 = false;
      error = "the script " + path + " (PM_SCRIPT) is not UTF-8 text: line " +
              std::to_string(lines.size() + 1);
    }
    lines.push_back(line);
    line.clear();
    open = false;
  };
  for (int c; (c = std::getc(in.get())) != EOF;) {
    if (c == '\n') {
      take();
    } else {
      line += static_cast<char>(c);
      open = true;
    }
  }
  if (std::ferror(in.get())) {
    error = "cannot read the script " + path + " (PM_SCRIPT)";
    return false;
  }
  if (open) take();
  return utf8;
}

}  // namespace

bool ParseScreenSize(std::string_view text, int& width, int& height) {
  size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  auto number = [](std::string_view s, int& v) {
    if (s.empty() || s.size() > 6) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && v > 0;
  };
  int w, h;
  if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
  width = w;
  height = h;
  return true;
}

std::unique_ptr<Backend> MakeHeadlessBackend(const std::string& scriptPath,
                                             const std::string& transcriptPath, int screenW,
                                             int screenH, std::string& error) {
  if (screenW <= 0 || screenH <= 0) {
    error = "the screen size must be positive";
    return nullptr;
  }
  std::vector<std::string> script;
  if (!scriptPath.empty() && !ReadScript(scriptPath, script, error)) return nullptr;
  std::shared_ptr<Transcript> transcript = OpenTranscript(transcriptPath, error);
  if (!transcript) return nullptr;
  return WithTranscript(
      std::make_unique<Headless>(std::move(script), transcript, screenW, screenH), transcript);
}

std::unique_ptr<Backend> MakeHeadlessBackendFromEnvironment(std::string& error) {
  const char* script = getenv("PM_SCRIPT");
  const char* transcript = getenv("PM_TRANSCRIPT");
  const char* screen = getenv("PM_SCREEN");
  int w = 1024, h = 768;
  if (screen && *screen && !ParseScreenSize(screen, w, h)) {
    error = std::string("PM_SCREEN=") + screen +
            " is not a screen size WIDTHxHEIGHT (for example 1024x768)";
    return nullptr;
  }
  return MakeHeadlessBackend(script ? script : "", transcript ? transcript : "", w, h, error);
}

}  // namespace pm
