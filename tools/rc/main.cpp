// rc: compiles a resource script and binds its resources to an executable.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/rc/bind.h"
#include "tools/rc/query.h"
#include "tools/rc/script.h"

namespace {

// --help prints this to stdout; after a mistake on the command line Usage prints it to stderr
// below the problem. The exit status is 0 for success, 1 for a failed operation or checksum and 2
// for wrong arguments.
const char kUsage[] =
    "usage: rc [-I DIR]... [--depfile FILE] SCRIPT.rc IN_EXE OUT_EXE\n"
    "       rc --list EXE\n"
    "       rc --controls EXE [DIALOG_ID] [--cell WIDTH HEIGHT]\n"
    "\n"
    "Compiles the resource script and writes OUT_EXE: IN_EXE with the script's\n"
    "resources bound to it (resources IN_EXE already carries are replaced), in\n"
    "an ELF section of its own, .os2res, which strip keeps. IN_EXE must be a\n"
    "64-bit little-endian ELF executable.\n"
    "Files named in the script are looked up beside the script, then in each\n"
    "-I DIR in order. OUT_EXE is written whole or not at all.\n"
    "\n"
    "  -I DIR          also look for files in DIR\n"
    "  --depfile FILE  write the files read, as a make rule for OUT_EXE\n"
    "  --list EXE      print the resources bound to EXE; exit status 1 when one\n"
    "                  fails its checksum\n"
    "  --controls EXE [DIALOG_ID]\n"
    "                  print the bound dialog (every dialog without an id), one\n"
    "                  line for the dialog, then one for each control in\n"
    "                  template order:\n"
    "                    dialog ID FRAME X Y CX CY\n"
    "                    control ID CLASS X Y CX CY\n"
    "                  ID decimal (65535: no id); CLASS one of FRAME STATIC\n"
    "                  BUTTON ENTRYFIELD LISTBOX MLE; X Y CX CY in dialog units\n"
    "                  from the dialog's lower left corner, as in the script\n"
    "  --cell WIDTH HEIGHT\n"
    "                  with --controls: the font cell in pixels (average\n"
    "                  character width, character height); each line adds\n"
    "                  LEFT TOP WIDTH HEIGHT, the rectangle in pixels from the\n"
    "                  dialog's top left corner (the dialog's own line: 0 0 and\n"
    "                  its size), converted as the window system converts\n"
    "                  (x * WIDTH / 4, y * HEIGHT / 8, each value on its own)\n"
    "  --help          print this text\n";

// Returns the exit status, so that a caller can report the problem and leave in one return
// statement.
int Usage(const char* problem) {
  std::fprintf(stderr, "rc: %s\n%s", problem, kUsage);
  return 2;
}

std::string MakeEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

// The listing is built in full before anything is printed, so a damaged table leaves stdout empty.
// Errors about the table get the path put in front here; those from ReadWholeFile pass through as
// they are.
int List(const std::string& path) {
  std::vector<uint8_t> bytes = rc::ReadWholeFile(path);
  std::string out;
  bool whole;
  try {
    whole = rc::ListResources(path, bytes, out);
  } catch (const rc::Error& e) {
    throw rc::Error(path + ": " + e.what());
  }
  std::fputs(out.c_str(), stdout);
  return whole ? 0 : 1;
}

// True only when the whole text is one decimal number in lo..hi: "" fails because end stays at
// text, "12x" because *end is 'x'. errno is cleared first since strtol sets it on overflow but
// does not reset it. value is written on failure too, so use it only after true.
bool ParseNumber(const char* text, long lo, long hi, long& value) {
  char* end;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == 0 && value >= lo && value <= hi;
}

// rc --controls EXE [DIALOG_ID] [--cell WIDTH HEIGHT]; args after --controls.
int Controls(const std::vector<std::string>& args) {
  std::optional<std::string> exe;
  std::optional<uint32_t> dialog;
  std::optional<rc::Cell> cell;
  for (size_t i = 0; i < args.size(); ++i) {
    long v;
    if (args[i] == "--cell") {
      long w, h;
      // The count is tested first, so the two arguments are read only when they exist. With three
      // arguments and --cell at 0, 0 + 2 < 3 passes.
      if (i + 2 >= args.size() || !ParseNumber(args[i + 1].c_str(), 1, 1000, w) ||
          !ParseNumber(args[i + 2].c_str(), 1, 1000, h))
        return Usage("--cell takes a width and a height in pixels (1 to 1000)");
      cell = rc::Cell{int(w), int(h)};
      i += 2;
    } else if (!exe) {
      exe = args[i];
    } else if (!dialog && ParseNumber(args[i].c_str(), 1, 65535, v)) {
      dialog = uint32_t(v);
    } else {
      return Usage(("--controls: unexpected " + args[i]).c_str());
    }
  }
  if (!exe) return Usage("--controls takes an executable");
  std::vector<uint8_t> bytes = rc::ReadWholeFile(*exe);
  std::string out;
  try {
    rc::ListControls(bytes, dialog, cell, out);
  } catch (const rc::Error& e) {
    throw rc::Error(*exe + ": " + e.what());
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}

}  // namespace

// --list and --controls take over as soon as they are met and own all the arguments after them.
// Otherwise the loop only collects options and file names, and the compile starts once exactly
// three names are there.
int main(int argc, char** argv) {
  std::vector<std::string> includeDirs, files;
  std::string depfile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    try {
      if (a == "--list") {
        if (i + 2 != argc) return Usage("--list takes one executable");
        return List(argv[i + 1]);
      }
      if (a == "--controls") return Controls({argv + i + 1, argv + argc});
    } catch (const rc::Error& e) {
      std::fprintf(stderr, "rc: %s\n", e.what());
      return 1;
    }
    if (a == "-I") {
      if (++i == argc) return Usage("-I needs a directory");
      includeDirs.push_back(argv[i]);
    } else if (a.rfind("-I", 0) == 0) {
      // The joined spelling, -IDIR. A bare -I was caught by the branch above, so the rest is not
      // empty here.
      includeDirs.push_back(a.substr(2));
    } else if (a == "--depfile") {
      if (++i == argc) return Usage("--depfile needs a file");
      depfile = argv[i];
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 3) return Usage("expected SCRIPT.rc IN_EXE OUT_EXE");
  const std::string &script = files[0], &inExe = files[1], &outExe = files[2];
  try {
    // Everything is read and checked before anything is written.
    rc::Compiled compiled = rc::CompileScript(script, includeDirs);
    std::vector<uint8_t> exe = rc::ReadWholeFile(inExe);
    std::vector<uint8_t> bound;
    try {
      bound = rc::Bind(exe, compiled.resources);
    } catch (const rc::Error& e) {
      throw rc::Error(inExe + ": " + e.what());
    }
    struct stat st;
    // The output takes over the input's permission bits, or 0755 when they can't be read.
    unsigned mode = ::stat(inExe.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
    // Shifting the read bits right by two puts them on the execute bits: 0640 gives 0440 >> 2 =
    // 0110, so the mode becomes 0750.
    mode |= 0111 & ((mode & 0444) >> 2);  // executable wherever readable
    rc::WriteFileAtomically(outExe, bound, mode);
    if (!depfile.empty()) {
      // One rule: the output depends on the files the compiler read and on the input executable.
      std::string rule = MakeEscape(outExe) + ":";
      for (const auto& f : compiled.inputs) rule += " " + MakeEscape(f);
      rule += " " + MakeEscape(inExe) + "\n";
      rc::WriteFileAtomically(depfile, {reinterpret_cast<const uint8_t*>(rule.data()), rule.size()},
                              0644);
    }
  } catch (const rc::Error& e) {
    // No "rc:" in front: messages from the script already start with its path, and those from Bind
    // were given the executable's path above.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
