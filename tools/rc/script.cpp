/*
 * Compiles a resource script into a list of resources and the list of files read. Text passes
 * through three layers: Lexer turns the nested source files into tokens and carries out the
 * preprocessor lines on the way, Parser adds one token of lookahead and evaluates numbers and
 * style expressions, and ScriptCompiler reads statements and builds the resources. Tokens are
 * pulled one at a time, so a #define or CODEPAGE affects only what follows it. The first error
 * throws with file and line, and no partial result is returned.
 */
#include "tools/rc/script.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "common/ascii.h"
#include "common/codepage.h"
#include "common/host_path.h"
#include "common/le.h"
#include "formats/dialog_template.h"
#include "pack/unpack.h"
#include "platform/os2.h"
#include "tools/rc/names.h"

namespace rc {
namespace {

// The script itself counts as one, so 15 files can be nested below it. The limit ends the
// recursion of a header that includes itself.
constexpr int kMaxIncludeDepth = 16;
// The largest size that a 32-bit field can hold.
constexpr uint64_t kMaxResourceSize = 0xFFFFFFFFu;

// A script or an included header is read whole.
constexpr uint64_t kMaxScriptSize = uint64_t{16} << 20;

// stat follows symbolic links, so a link to a regular file counts as one.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Being noreturn, this can end a function that must return a value, as in Begin, without a return
// after it.
[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
  throw Error(file + ":" + std::to_string(line) + ": " + message);
}

// Word covers everything that is neither punctuation nor quoted: keywords, names, numbers with
// their sign, and bare file names. Parser and ScriptCompiler decide which it is.
enum class Tok { End, Word, String, Comma, Bar, LParen, RParen, LBrace, RBrace };

// Carries its own file and line because errors are often found later, when the lexer may already
// be in another file.
struct Token {
  Tok kind = Tok::End;
  std::string text;
  std::string file;
  int line = 0;
};

// Words a token for error messages. End has no text of its own, so it needs a phrase.
std::string Describe(const Token& t) {
  switch (t.kind) {
    case Tok::End: return "end of file";
    case Tok::String: return "string \"" + t.text + "\"";
    default: return "'" + t.text + "'";
  }
}

// Holds a number, not replacement text: the value is worked out when the #define is read. After
// "#define A 1" and "#define B A", defining A as 2 leaves B at 1.
struct Define {
  std::optional<int64_t> value;  // absent: defined without a value
};

// The character stream of the script and its included files, with the
// preprocessor lines taken out and acted on.
class Lexer {
 public:
  // inputs is kept by reference and grows as files are opened, so it must outlive the lexer.
  Lexer(std::vector<std::string> includeDirs, std::vector<std::string>& inputs)
      : includeDirs_(std::move(includeDirs)), inputs_(inputs) {}

  // Puts a file on top of the source stack, so that Next reads it to its end before going on with
  // the file that included it. An empty fromFile marks the main script, which has no including
  // line to blame. Growing the stack can move its elements, so a Source reference taken before
  // this call must not be used afterwards.
  void Open(const std::string& path, const std::string& fromFile, int fromLine) {
    if (sources_.size() >= kMaxIncludeDepth) Fail(fromFile, fromLine, "#include nested too deeply");
    std::vector<uint8_t> bytes;
    if (int e = pack::ReadHostFile(path, bytes, kMaxScriptSize)) {
      const std::string why = pack::ReadHostFileError(e, kMaxScriptSize);
      if (fromFile.empty()) throw Error(path + ": cannot read the script: " + why);
      Fail(fromFile, fromLine, "cannot read '" + path + "': " + why);
    }
    // Recorded only after a successful read. A header included twice is listed twice.
    inputs_.push_back(path);
    // The last value notes how many conditions were open at the start, so that #else and #endif in
    // this file cannot reach those of the including file.
    sources_.push_back(
        {path, std::string(bytes.begin(), bytes.end()), 0, 1, true, conditions_.size()});
  }

  // Gives the next token that is not skipped by a condition, acting on preprocessor lines as it
  // meets them. Each turn takes the top source afresh, since a directive may have opened a file
  // and a finished file is removed. Once the sources are used up, each further call gives End
  // again.
  Token Next() {
    for (;;) {
      if (sources_.empty()) return {Tok::End, "", lastFile_, lastLine_};
      Source& s = sources_.back();
      SkipBlanks(s);
      if (s.pos >= s.text.size()) {
        // Checked at the end of each file, so a condition cannot begin in a header and end in the
        // file that includes it.
        if (conditions_.size() > s.conditionDepth)
          Fail(s.path, conditions_.back().line, "#if without #endif");
        // Saved before the source goes away, so that the End token still names a place for
        // messages such as "found end of file".
        lastFile_ = s.path;
        lastLine_ = s.line;
        sources_.pop_back();
        continue;
      }
      // A # counts as a directive only as the first thing on its line, blanks aside. Elsewhere it
      // is an ordinary word character.
      if (s.text[s.pos] == '#' && s.atLineStart) {
        Directive(s);
        continue;
      }
      s.atLineStart = false;
      Token t = Lex(s);
      // Skipped text is still split into tokens and then dropped. A string without its closing
      // quote is therefore an error even inside a branch that is not taken.
      if (!Active()) continue;
      lastFile_ = t.file;
      lastLine_ = t.line;
      return t;
    }
  }

  // Names defined in the script come before the system names. An empty result has two meanings, an
  // unknown name or one defined without a value, and definedWithoutValue tells them apart for the
  // message.
  std::optional<int64_t> Lookup(const std::string& name, bool& definedWithoutValue) const {
    definedWithoutValue = false;
    if (auto d = defines_.find(name); d != defines_.end()) {
      if (!d->second.value) definedWithoutValue = true;
      return d->second.value;
    }
    return SystemName(name);
  }

  // Where a file named in fromFile is found: beside it, then in the
  // include directories.
  // When no candidate is a regular file, the first that exists at all, so
  // that reading it says what it is (a directory, a FIFO).
  std::optional<std::string> Locate(const std::string& name, const std::string& fromFile) const {
    std::vector<std::string> candidates;
    // An absolute name is tried as it stands and never looked up in the include directories.
    if (!name.empty() && name[0] == '/') {
      candidates.push_back(name);
    } else {
      candidates.push_back(host_path::Join(host_path::Parent(fromFile), name));
      for (const auto& dir : includeDirs_) candidates.push_back(host_path::Join(dir, name));
    }
    for (const std::string& p : candidates)
      if (IsRegularFile(p)) return p;
    for (const std::string& p : candidates)
      if (Exists(p)) return p;
    return std::nullopt;
  }

 private:
  struct Source {
    std::string path;
    std::string text;
    size_t pos = 0;
    int line = 1;
    bool atLineStart = true;
    size_t conditionDepth = 0;  // conditions open when this file began
  };
  // One open #if, #ifdef or #ifndef. parentActive is fixed when it is opened, so an #else inside a
  // skipped region cannot switch text back on.
  struct Condition {
    bool parentActive;
    bool taking;  // this branch is taken
    bool seenElse;
    int line;
  };

  // Looking at the innermost condition is enough, because its parentActive already sums up the
  // ones around it.
  bool Active() const {
    return conditions_.empty() || (conditions_.back().parentActive && conditions_.back().taking);
  }

  // Passes over blanks and both kinds of comment, counting lines. It stops at the first character
  // of a token, at a # or at the end of the text, which is what Next and Lex expect.
  void SkipBlanks(Source& s) {
    while (s.pos < s.text.size()) {
      char c = s.text[s.pos];
      if (c == '\n') {
        ++s.line;
        ++s.pos;
        s.atLineStart = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\x1a') {
        ++s.pos;
      } else if (c == '/' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '/') {
        while (s.pos < s.text.size() && s.text[s.pos] != '\n') ++s.pos;
      } else if (c == '/' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '*') {
        int startLine = s.line;
        s.pos += 2;
        for (;;) {
          if (s.pos + 1 >= s.text.size()) Fail(s.path, startLine, "comment /* has no end");
          if (s.text[s.pos] == '*' && s.text[s.pos + 1] == '/') break;
          if (s.text[s.pos] == '\n') ++s.line;
          ++s.pos;
        }
        s.pos += 2;
      } else {
        break;
      }
    }
  }

  // A slash ends a word only where it begins a comment, so a bare path such as icons/app.ico stays
  // one word. strchr also finds the NUL that ends its list, so a NUL is refused too.
  static bool IsWordChar(const Source& s, size_t at) {
    char c = s.text[at];
    if (std::isspace(static_cast<unsigned char>(c))) return false;
    if (std::strchr(",|(){}\"", c)) return false;
    if (c == '/' && at + 1 < s.text.size() && (s.text[at + 1] == '/' || s.text[at + 1] == '*'))
      return false;
    return true;
  }

  // Must be called at the first character of a token, after SkipBlanks. The line is noted at the
  // start, and a string has to end on that same line.
  Token Lex(Source& s) {
    Token t;
    t.file = s.path;
    t.line = s.line;
    char c = s.text[s.pos];
    static const std::pair<char, Tok> kPunct[] = {{',', Tok::Comma},  {'|', Tok::Bar},
                                                  {'(', Tok::LParen}, {')', Tok::RParen},
                                                  {'{', Tok::LBrace}, {'}', Tok::RBrace}};
    for (auto [ch, kind] : kPunct) {
      if (c == ch) {
        ++s.pos;
        t.kind = kind;
        t.text = std::string(1, c);
        return t;
      }
    }
    if (c == '"') {
      t.kind = Tok::String;
      ++s.pos;
      for (;;) {
        if (s.pos >= s.text.size() || s.text[s.pos] == '\n')
          Fail(s.path, t.line, "string has no closing quote");
        char d = s.text[s.pos++];
        if (d == '"') {
          // "" inside a string stands for one quote, as in OS/2's scripts.
          if (s.pos < s.text.size() && s.text[s.pos] == '"') {
            t.text += '"';
            ++s.pos;
            continue;
          }
          break;
        }
        // A backslash is an escape in every quoted string, file names included: "a\\b" gives a\b,
        // and "a\b" is an error. \0 puts a real NUL into the text, so its length must be taken
        // from the string object.
        if (d == '\\' && s.pos < s.text.size()) {
          char e = s.text[s.pos++];
          switch (e) {
            case 'n': t.text += '\n'; break;
            case 'r': t.text += '\r'; break;
            case 't': t.text += '\t'; break;
            case '\\': t.text += '\\'; break;
            case '"': t.text += '"'; break;
            case '0': t.text += '\0'; break;
            default: Fail(s.path, t.line, std::string("unknown escape \\") + e + " in string");
          }
          continue;
        }
        t.text += d;
      }
      return t;
    }
    // A NUL is no word character either; refused here, it would otherwise
    // give an empty word and, in a region #if skips, never be consumed.
    if (c == '\0') Fail(s.path, t.line, "NUL character in the script");
    // The word cannot be empty: blanks and comments were skipped before the call, and punctuation,
    // quotes and NUL were dealt with above.
    t.kind = Tok::Word;
    while (s.pos < s.text.size() && IsWordChar(s, s.pos)) t.text += s.text[s.pos++];
    return t;
  }

  // The rest of a preprocessor line, with backslash continuations joined
  // and comments left to the sub-lexer.
  std::string RestOfLine(Source& s) {
    std::string out;
    while (s.pos < s.text.size() && s.text[s.pos] != '\n') {
      if (s.text[s.pos] == '\\' && s.pos + 1 < s.text.size() &&
          (s.text[s.pos + 1] == '\n' ||
           (s.text[s.pos + 1] == '\r' && s.pos + 2 < s.text.size() && s.text[s.pos + 2] == '\n'))) {
        // The step is two characters for a backslash and newline, three when a carriage return
        // lies between. The space put in their place means a name cannot be continued across
        // lines.
        s.pos += s.text[s.pos + 1] == '\n' ? 2 : 3;
        ++s.line;
        out += ' ';
        continue;
      }
      out += s.text[s.pos++];
    }
    // The newline itself is left in the text, so that SkipBlanks counts it and marks the start of
    // the next line.
    return out;
  }

  // Conditionals are handled before the Active test, because nested ones must be counted even in
  // skipped text for each #endif to match its own #if. All other directives, unknown ones
  // included, are ignored there.
  void Directive(Source& s) {
    // Taken before RestOfLine, which moves s.line on when the directive is continued over several
    // lines.
    int line = s.line;
    ++s.pos;  // '#'
    std::string rest = RestOfLine(s);
    // A copy, because Open may move the sources while this function still holds s.
    std::string path = s.path;
    size_t i = 0;
    auto skipWs = [&] {
      while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\r')) ++i;
    };
    skipWs();
    size_t start = i;
    while (i < rest.size() && std::isalpha(static_cast<unsigned char>(rest[i]))) ++i;
    std::string name = rest.substr(start, i - start);
    skipWs();
    std::string arg = rest.substr(i);

    if (name == "ifdef" || name == "ifndef") {
      std::string macro = FirstWord(arg);
      if (macro.empty()) Fail(path, line, "#" + name + " needs a name");
      // System names count as defined, although no #define line in the script introduces them.
      bool defined = defines_.count(macro) || SystemName(macro);
      conditions_.push_back({Active(), name == "ifdef" ? defined : !defined, false, line});
      return;
    }
    if (name == "if") {
      bool take = false;
      // In skipped text the expression is not evaluated, since it may use names that were never
      // defined. The condition is pushed all the same, to pair with its #endif.
      if (Active()) take = Evaluate(arg, path, line) != 0;
      conditions_.push_back({Active(), take, false, line});
      return;
    }
    if (name == "else") {
      // Conditions at or below conditionDepth belong to the including file and are out of reach
      // here.
      if (conditions_.size() <= s.conditionDepth) Fail(path, line, "#else without #if");
      Condition& c = conditions_.back();
      if (c.seenElse) Fail(path, line, "second #else");
      c.seenElse = true;
      // Flipping is enough because seenElse allows it only once. If the surrounding text is
      // skipped, parentActive keeps this branch off whatever the value.
      c.taking = !c.taking;
      return;
    }
    if (name == "endif") {
      if (conditions_.size() <= s.conditionDepth) Fail(path, line, "#endif without #if");
      conditions_.pop_back();
      return;
    }
    if (!Active()) return;
    if (name == "define") {
      std::string macro = FirstWord(arg);
      if (macro.empty() || !(std::isalpha(static_cast<unsigned char>(macro[0])) || macro[0] == '_'))
        Fail(path, line, "#define needs a name");
      // Keeps the character right after the name. In "#define A(x)" that is a parenthesis and
      // means arguments; in "#define A (1)" it is a blank, and the value is 1.
      std::string value = arg.substr(macro.size());
      if (!value.empty() && value[0] == '(')
        Fail(path, line, "#define " + macro + ": macros with arguments are not supported");
      Define d;
      if (value.find_first_not_of(" \t\r") != std::string::npos)
        d.value = Evaluate(value, path, line);
      // Defining a name again replaces the old value without a message.
      defines_[macro] = d;
      return;
    }
    if (name == "undef") {
      // Removes only a name the script defined. A system name of the same spelling becomes visible
      // again.
      defines_.erase(FirstWord(arg));
      return;
    }
    if (name == "include") {
      std::string file;
      if (arg.size() >= 2 && (arg[0] == '"' || arg[0] == '<')) {
        // The two forms differ only in the closing character; both are looked up beside the
        // including file first.
        char close = arg[0] == '"' ? '"' : '>';
        auto end = arg.find(close, 1);
        if (end == std::string::npos)
          Fail(path, line, "#include name has no closing " + std::string(1, close));
        file = arg.substr(1, end - 1);
      } else {
        Fail(path, line, "#include needs \"file\" or <file>");
      }
      // The name after the last slash or backslash, so "sdk\OS2.H" is recognised as os2.h below.
      std::string base = file.substr(
          file.find_last_of("/\\") == std::string::npos ? 0 : file.find_last_of("/\\") + 1);
      if (ascii::EqualIgnoreCase(base, "os2.h")) return;  // its names are built in
      auto found = Locate(file, path);
      if (!found) Fail(path, line, "file not found: " + file);
      Open(*found, path, line);
      return;
    }
    if (name == "pragma" || name.empty()) return;
    Fail(path, line, "unknown preprocessor line #" + name);
  }

  // The leading run of letters, digits and underscores, empty when the text begins with something
  // else. Callers must have skipped the blanks in front.
  static std::string FirstWord(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
      ++i;
    return text.substr(0, i);
  }

  int64_t Evaluate(const std::string& text, const std::string& path, int line);

  std::vector<std::string> includeDirs_;
  std::vector<std::string>& inputs_;
  // Used as a stack: the last element is the file being read, the ones before it are waiting for
  // it to end.
  std::vector<Source> sources_;
  std::vector<Condition> conditions_;
  std::map<std::string, Define> defines_;
  std::string lastFile_;
  int lastLine_ = 0;

  friend class Parser;
};

// Reads values and statements from a token stream.
class Parser {
 public:
  Parser(Lexer& lexer) : lexer_(lexer) {}

  // Hands out the peeked token first, so peeking never loses or reorders tokens.
  Token Next() {
    if (peeked_) {
      Token t = std::move(*peeked_);
      peeked_.reset();
      return t;
    }
    return lexer_.Next();
  }
  // Reading ahead can carry out preprocessor lines that stand before the next token, including a
  // #define or #include. The reference is good only until Next is called, so callers that go on
  // reading copy the token.
  const Token& Peek() {
    if (!peeked_) peeked_ = lexer_.Next();
    return *peeked_;
  }
  // Case does not matter. A quoted string never matches, so quoting keeps a text from being taken
  // for a keyword.
  bool PeekKeyword(std::string_view kw) {
    const Token& t = Peek();
    return t.kind == Tok::Word && ascii::EqualIgnoreCase(t.text, kw);
  }

  void Expect(Tok kind, const char* what) {
    Token t = Next();
    if (t.kind != kind)
      Fail(t.file, t.line, std::string("expected ") + what + ", found " + Describe(t));
  }

  // value := term ('|' term)*; term := ['NOT'] atom; atom := number | name | '(' value ')'
  int64_t Value() {
    // Terms apply from left to right: "5 | NOT 1" gives 4, while "NOT 1 | 5" gives 5. A leading
    // NOT clears bits of zero and so gives 0.
    int64_t acc = 0;
    bool first = true;
    for (;;) {
      bool negate = false;
      if (PeekKeyword("NOT")) {
        Next();
        negate = true;
      }
      int64_t v = Atom();
      if (negate)
        acc &= ~v;
      else
        acc = first ? v : (acc | v);
      first = false;
      if (Peek().kind != Tok::Bar) return acc;
      Next();
    }
  }

  int64_t Atom() {
    Token t = Next();
    if (t.kind == Tok::LParen) {
      int64_t v = Value();
      Expect(Tok::RParen, "')'");
      return v;
    }
    if (t.kind != Tok::Word)
      Fail(t.file, t.line, "expected a number or a name, found " + Describe(t));
    return WordValue(t);
  }

  // The minus sign is part of the word, so "-5" works but "- 5" fails as a bad number. It may also
  // stand before a name, whose value is then negated.
  int64_t WordValue(const Token& t) {
    std::string_view w = t.text;
    bool minus = false;
    if (!w.empty() && w[0] == '-') {
      minus = true;
      w.remove_prefix(1);
    }
    if (w.empty()) Fail(t.file, t.line, "bad number '" + t.text + "'");
    int64_t v;
    if (std::isdigit(static_cast<unsigned char>(w[0]))) {
      v = Number(t, w);
    } else if (std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_') {
      // The lexer lets nearly any character into a word, so "a.b" arrives here whole and has to be
      // refused.
      for (char c : w)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
          Fail(t.file, t.line, "bad name '" + t.text + "'");
      bool noValue;
      auto found = lexer_.Lookup(std::string(w), noValue);
      if (noValue) Fail(t.file, t.line, "'" + std::string(w) + "' is defined without a value");
      if (!found) Fail(t.file, t.line, "unknown name '" + std::string(w) + "'");
      v = *found;
    } else {
      Fail(t.file, t.line, "unexpected " + Describe(t));
    }
    return minus ? -v : v;
  }

  // Reads decimal or 0x numbers; a leading zero does not mean octal, so 010 is ten. At most two
  // suffix letters are dropped: "10UL" is 10, but "1ULL" keeps a U and is refused.
  static int64_t Number(const Token& t, std::string_view w) {
    std::string_view digits = w;
    while (!digits.empty() &&
           (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' ||
            digits.back() == 'u') &&
           w.size() - digits.size() < 2)
      digits.remove_suffix(1);
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      base = 16;
      digits.remove_prefix(2);
    }
    if (digits.empty()) Fail(t.file, t.line, "bad number '" + t.text + "'");
    uint64_t v = 0;
    for (char c : digits) {
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        Fail(t.file, t.line, "bad number '" + t.text + "'");
      v = v * base + d;
      // Tested after each digit, so v is at most 0xFFFFFFFF before it is multiplied by 16 and the
      // 64-bit sum cannot overflow.
      if (v > 0xFFFFFFFFull) Fail(t.file, t.line, "number '" + t.text + "' does not fit 32 bits");
    }
    return int64_t(v);
  }

  // A value that must fit a range; where is the token the value started at.
  int64_t Ranged(const char* what, int64_t lo, int64_t hi) {
    // A copy, because Value consumes the token and the message must still name the place where the
    // value began.
    Token where = Peek();
    int64_t v = Value();
    if (v < lo || v > hi)
      Fail(where.file, where.line,
           std::string(what) + " " + std::to_string(v) + " is out of range " + std::to_string(lo) +
               ".." + std::to_string(hi));
    return v;
  }
  // Takes signed and unsigned spellings of the same 32 bits: -1 and 0xFFFFFFFF both give
  // 0xFFFFFFFF.
  uint32_t Bits32() {
    Token where = Peek();
    int64_t v = Value();
    if (v < std::numeric_limits<int32_t>::min() || v > int64_t(0xFFFFFFFFu))
      Fail(where.file, where.line, "value " + std::to_string(v) + " does not fit 32 bits");
    return uint32_t(v);
  }

 private:
  Lexer& lexer_;
  std::optional<Token> peeked_;
};

int64_t Lexer::Evaluate(const std::string& text, const std::string& path, int line) {
  // A lexer of its own over the text, sharing this one's names.
  Lexer sub(includeDirs_, inputs_);
  sub.defines_ = defines_;
  // The text is not at a line start, so a # in it is no directive. Starting at the given line
  // makes messages point to the directive, and with no conditions open nothing is skipped.
  sub.sources_.push_back({path, text, 0, line, false, 0});
  Parser p(sub);
  int64_t v = p.Value();
  Token rest = p.Next();
  // Without this, "#if 1 2" would quietly count as 1.
  if (rest.kind != Tok::End) Fail(path, line, "unexpected " + Describe(rest) + " after the value");
  return v;
}

// Reads the statements of one script and collects their resources. One object serves one script:
// the constructor opens it, and Run may be called once because it moves the result out.
class ScriptCompiler {
 public:
  ScriptCompiler(const std::string& script, const std::vector<std::string>& includeDirs)
      : lexer_(includeDirs, out_.inputs), p_(lexer_) {
    lexer_.Open(script, "", 0);
  }

  // ICON and POINTER both make an RT_POINTER resource. RESOURCE passes type 0, which tells
  // FileResource to read the type from the script. CODEPAGE holds for the dialogs after it until
  // the next one.
  Compiled Run() {
    for (;;) {
      Token t = p_.Next();
      if (t.kind == Tok::End) break;
      if (t.kind != Tok::Word) Fail(t.file, t.line, "expected a statement, found " + Describe(t));
      if (ascii::EqualIgnoreCase(t.text, "DLGTEMPLATE"))
        DlgTemplate(t);
      else if (ascii::EqualIgnoreCase(t.text, "ICON") || ascii::EqualIgnoreCase(t.text, "POINTER"))
        FileResource(t, RT_POINTER);
      else if (ascii::EqualIgnoreCase(t.text, "RESOURCE"))
        FileResource(t, 0);
      else if (ascii::EqualIgnoreCase(t.text, "CODEPAGE"))
        codepage_ = uint16_t(p_.Ranged("code page", 1, 65535));
      else
        Fail(t.file, t.line, "unknown statement " + Describe(t));
    }
    return std::move(out_);
  }

 private:
  // These words are accepted in any number and order and have no effect. A file with such a name
  // must be quoted, or it is swallowed here.
  void MemoryOptions() {
    static const char* kOptions[] = {"LOADONCALL", "PRELOAD",     "MOVEABLE",
                                     "FIXED",      "DISCARDABLE", "SEGALIGN"};
    for (;;) {
      bool any = false;
      for (const char* o : kOptions)
        if (p_.PeekKeyword(o)) any = true;
      if (!any) return;
      p_.Next();
    }
  }

  // A type and id pair may occur once, so "ICON 1" and "POINTER 1" collide. The earlier place is
  // kept to be named in the message.
  void Add(const Token& at, uint32_t type, uint32_t id, std::vector<uint8_t> data) {
    auto key = std::make_pair(type, id);
    if (auto it = seen_.find(key); it != seen_.end())
      Fail(at.file, at.line,
           "duplicate resource: type " + std::to_string(type) + " id " + std::to_string(id) +
               " (first defined at " + it->second + ")");
    seen_[key] = at.file + ":" + std::to_string(at.line);
    out_.resources.push_back({type, id, std::move(data)});
  }

  // The file's bytes become the resource unchanged, without a look at their format.
  void FileResource(const Token& statement, uint32_t type) {
    if (type == 0) type = uint32_t(p_.Ranged("resource type", 1, 65535));
    uint32_t id = uint32_t(p_.Ranged("resource id", 1, 65535));
    MemoryOptions();
    Token name = p_.Next();
    if (name.kind != Tok::Word && name.kind != Tok::String)
      Fail(name.file, name.line, "expected a file name, found " + Describe(name));
    // name.file is the file the name is written in, so a statement in an included header finds
    // files beside that header.
    auto found = lexer_.Locate(name.text, name.file);
    if (!found) Fail(name.file, name.line, "file not found: " + name.text);
    std::vector<uint8_t> data;
    if (int e = pack::ReadHostFile(*found, data, kMaxResourceSize)) {
      Fail(name.file, name.line,
           "cannot read '" + *found + "': " + pack::ReadHostFileError(e, kMaxResourceSize));
    }
    out_.inputs.push_back(*found);
    Add(statement, type, id, std::move(data));
  }

  // BEGIN or {; gives the token so that a missing END can name it.
  Token Begin() {
    Token t = p_.Next();
    if (t.kind == Tok::LBrace || (t.kind == Tok::Word && ascii::EqualIgnoreCase(t.text, "BEGIN")))
      return t;
    Fail(t.file, t.line, "expected BEGIN, found " + Describe(t));
  }
  // Only peeks, so the caller has to consume the END. Running out of text is reported at the
  // opening BEGIN, as the end of the file would not show which block is open.
  bool AtEnd(const Token& begin) {
    const Token& t = p_.Peek();
    if (t.kind == Tok::End) Fail(begin.file, begin.line, "block has no END (unterminated block)");
    return t.kind == Tok::RBrace || (t.kind == Tok::Word && ascii::EqualIgnoreCase(t.text, "END"));
  }

  // Reads one dialog with two nested blocks, the outer for DLGTEMPLATE and the inner for its
  // controls. Exactly one DIALOG is allowed in it. The resource is added only after both blocks
  // have closed.
  void DlgTemplate(const Token& statement) {
    uint32_t id = uint32_t(p_.Ranged("dialog id", 1, 65535));
    MemoryOptions();
    Token begin = Begin();
    if (AtEnd(begin)) Fail(begin.file, begin.line, "DLGTEMPLATE without a DIALOG");
    Token dialog = p_.Next();
    if (dialog.kind != Tok::Word || !ascii::EqualIgnoreCase(dialog.text, "DIALOG"))
      Fail(dialog.file, dialog.line, "expected DIALOG, found " + Describe(dialog));
    formats::DialogTemplate dlg;
    dlg.codepage = codepage_;
    formats::TemplateItem& frame = dlg.frame;
    frame.classId = uint16_t(uintptr_t(WC_FRAME));
    frame.text = Text();
    Comma();
    frame.id = ItemId();
    Comma();
    Geometry(frame);
    // Style and frame flags are both optional, but the flags can be given only after a style.
    if (p_.Peek().kind == Tok::Comma) {
      p_.Next();
      frame.style = p_.Bits32();
      if (p_.Peek().kind == Tok::Comma) {
        p_.Next();
        frame.frameFlags = p_.Bits32();
      }
    }
    PresParams(frame);
    Token inner = Begin();
    std::map<uint16_t, int> ids;
    while (!AtEnd(inner)) {
      Token c = p_.Next();
      formats::TemplateItem item = Control(c);
      // 0xFFFF means no id and may be repeated; any other id, 0 included, must be unique within
      // the dialog.
      if (item.id != 0xFFFF) {
        auto [it, fresh] = ids.emplace(item.id, c.line);
        if (!fresh)
          Fail(c.file, c.line,
               "duplicate control id " + std::to_string(item.id) + " (first at line " +
                   std::to_string(it->second) + ")");
      }
      frame.children.push_back(std::move(item));
    }
    p_.Next();  // END of the dialog
    if (!AtEnd(begin)) {
      Token extra = p_.Peek();
      Fail(extra.file, extra.line, "expected END of DLGTEMPLATE, found " + Describe(extra));
    }
    p_.Next();
    Add(statement, RT_DIALOG, id, formats::EncodeTemplate(dlg));
  }

  // A keyword that stands for a class and a set of starting style bits. hasText is false where the
  // statement begins directly with the id, as for LISTBOX.
  struct ShortForm {
    const char* keyword;
    uintptr_t cls;
    uint32_t style;
    bool hasText;
  };

  // Reads one control, either in the general CONTROL form, with class and style written out, or in
  // one of the short forms. Both end with optional presentation parameters.
  formats::TemplateItem Control(const Token& kw) {
    static const ShortForm kForms[] = {
        {"GROUPBOX", uintptr_t(WC_STATIC), SS_GROUPBOX | WS_GROUP | WS_VISIBLE, true},
        {"LTEXT", uintptr_t(WC_STATIC), SS_TEXT | DT_LEFT | WS_GROUP | WS_VISIBLE, true},
        {"RTEXT", uintptr_t(WC_STATIC), SS_TEXT | DT_RIGHT | WS_GROUP | WS_VISIBLE, true},
        {"CTEXT", uintptr_t(WC_STATIC), SS_TEXT | DT_CENTER | WS_GROUP | WS_VISIBLE, true},
        {"ENTRYFIELD", uintptr_t(WC_ENTRYFIELD), ES_LEFT | WS_TABSTOP | WS_VISIBLE, true},
        {"MLE", uintptr_t(WC_MLE), WS_TABSTOP | WS_VISIBLE, true},
        {"LISTBOX", uintptr_t(WC_LISTBOX), WS_TABSTOP | WS_VISIBLE, false},
        {"PUSHBUTTON", uintptr_t(WC_BUTTON), BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, true},
        {"DEFPUSHBUTTON", uintptr_t(WC_BUTTON),
         BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, true},
        {"CHECKBOX", uintptr_t(WC_BUTTON), BS_CHECKBOX | WS_TABSTOP | WS_VISIBLE, true},
        {"AUTOCHECKBOX", uintptr_t(WC_BUTTON), BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, true},
    };
    formats::TemplateItem item;
    if (kw.kind != Tok::Word) Fail(kw.file, kw.line, "expected a control, found " + Describe(kw));
    if (ascii::EqualIgnoreCase(kw.text, "CONTROL")) {
      item.text = Text();
      Comma();
      item.id = ItemId();
      Comma();
      Geometry(item);
      Comma();
      Token where = p_.Peek();
      int64_t cls = p_.Value();
      // A class constant has its upper 16 bits set and its number in the lower ones: 0xFFFF0003
      // stands for class 3, while a plain 3 is refused. Only the lower half is stored.
      if ((cls & 0xFFFF0000) != 0xFFFF0000 || !KnownClass(uint16_t(cls)))
        Fail(where.file, where.line,
             "the class must be one of WC_FRAME, WC_STATIC, WC_BUTTON, "
             "WC_ENTRYFIELD, WC_LISTBOX, WC_MLE");
      item.classId = uint16_t(cls);
      Comma();
      item.style = p_.Bits32();
      if (p_.Peek().kind == Tok::Comma)
        Fail(p_.Peek().file, p_.Peek().line, "control data is not supported");
    } else {
      const ShortForm* form = nullptr;
      for (const auto& f : kForms)
        if (ascii::EqualIgnoreCase(kw.text, f.keyword)) form = &f;
      if (!form) Fail(kw.file, kw.line, "unknown control " + Describe(kw));
      item.classId = uint16_t(form->cls);
      if (form->hasText) {
        item.text = Text();
        Comma();
      }
      item.id = ItemId();
      Comma();
      Geometry(item);
      item.style = form->style;
      if (p_.Peek().kind == Tok::Comma) {
        p_.Next();
        // The written style adds to the form's own; NOT takes bits away.
        item.style = uint32_t(StyleOver(form->style));
      }
    }
    PresParams(item);
    return item;
  }

  // Like Value, but starting from the given bits so that NOT clears them.
  int64_t StyleOver(int64_t base) {
    int64_t acc = base;
    for (;;) {
      bool negate = false;
      if (p_.PeekKeyword("NOT")) {
        p_.Next();
        negate = true;
      }
      int64_t v = p_.Atom();
      acc = negate ? (acc & ~v) : (acc | v);
      // A negative value sets bits above the 32nd, so the result is cut to 32 bits here and not
      // range checked as in Bits32.
      if (p_.Peek().kind != Tok::Bar) return acc & 0xFFFFFFFF;
      p_.Next();
    }
  }

  static bool KnownClass(uint16_t cls) {
    for (PCSZ c : {WC_FRAME, WC_STATIC, WC_BUTTON, WC_ENTRYFIELD, WC_LISTBOX, WC_MLE})
      if (uint16_t(uintptr_t(c)) == cls) return true;
    return false;
  }

  // Each parameter is an id followed by a list of values packed one after the other. A string adds
  // its bytes and a zero byte, so "10.Courier" takes 11; a number adds 32 bits.
  void PresParams(formats::TemplateItem& item) {
    while (p_.PeekKeyword("PRESPARAMS")) {
      p_.Next();
      formats::TemplatePresParam pp;
      pp.id = p_.Bits32();
      Comma();
      do {
        if (p_.Peek().kind == Tok::String) {
          std::string s = p_.Next().text;
          pp.value.insert(pp.value.end(), s.begin(), s.end());
          pp.value.push_back(0);
        } else {
          uint32_t v = p_.Bits32();
          le::Append32(pp.value, v);
        }
      } while (p_.Peek().kind == Tok::Comma && (p_.Next(), true));
      if (pp.value.size() > 0xFFFF)
        Fail(p_.Peek().file, p_.Peek().line, "presentation parameter too long");
      item.presParams.push_back(std::move(pp));
    }
  }

  // A dialog text: the script is UTF-8, the template holds its code page's
  // bytes.
  std::string Text() {
    Token t = p_.Next();
    if (t.kind != Tok::String)
      Fail(t.file, t.line, "expected a text in quotes, found " + Describe(t));
    // Holds the first piece of the text that the code page cannot take, or nothing. It may fail by
    // not being UTF-8 or by lacking a byte in the code page, and the next check separates the two.
    const std::string_view bad = codepage::FirstUnconvertible(codepage_, t.text);
    char32_t c;
    size_t length;
    if (!bad.empty() && !codepage::DecodeUtf8(bad, c, length))
      Fail(t.file, t.line, "the text \"" + t.text + "\" is not UTF-8");
    // Plain ASCII is accepted under any code page number, even one without a conversion table
    // here.
    const bool ascii = std::all_of(t.text.begin(), t.text.end(),
                                   [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    if (!ascii && !codepage::Known(codepage_))
      Fail(t.file, t.line,
           "the text \"" + t.text + "\" cannot be written in code page " +
               std::to_string(codepage_) + ": only 850 and 437 are known");
    if (!bad.empty())
      Fail(t.file, t.line,
           "code page " + std::to_string(codepage_) + " has no \"" + std::string(bad) +
               "\" (in the text \"" + t.text + "\")");
    std::string text;
    codepage::FromUtf8(codepage_, t.text, text);  // every character has its byte
    if (text.size() > 0xFFFF) Fail(t.file, t.line, "text too long");
    return text;
  }
  void Comma() { p_.Expect(Tok::Comma, "','"); }
  uint16_t ItemId() {
    int64_t v = p_.Ranged("id", -1, 65535);
    return uint16_t(v);  // -1 is 65535, "no id"
  }
  // Positions may be negative but sizes may not. The ranges match the 16-bit fields, so the casts
  // lose nothing.
  void Geometry(formats::TemplateItem& item) {
    item.x = int16_t(p_.Ranged("x", -32768, 32767));
    Comma();
    item.y = int16_t(p_.Ranged("y", -32768, 32767));
    Comma();
    item.cx = int16_t(p_.Ranged("width", 0, 32767));
    Comma();
    item.cy = int16_t(p_.Ranged("height", 0, 32767));
  }

  // The order of these three members matters: lexer_ keeps a reference to out_.inputs and p_ one
  // to lexer_, and members are constructed in the order they are declared.
  Compiled out_;
  Lexer lexer_;
  Parser p_;
  // Applies to dialogs that come before any CODEPAGE statement.
  uint16_t codepage_ = 850;
  // Maps type and id to the "file:line" of the statement that first defined them.
  std::map<std::pair<uint32_t, uint32_t>, std::string> seen_;
};

}  // namespace

// The compiler with its lexer and parser lives only for this call; the result is moved out and
// refers to none of them.
Compiled CompileScript(const std::string& scriptPath, const std::vector<std::string>& includeDirs) {
  ScriptCompiler compiler(scriptPath, includeDirs);
  return compiler.Run();
}

}  // namespace rc
