// rc: compiles a resource script and binds its resources to an executable.
#include <getopt.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/tool_cli.h"
#include "tools/rc/bind.h"
#include "tools/rc/check.h"
#include "tools/rc/query.h"
#include "tools/rc/script.h"

namespace {

// One text serves both ways out: --help prints it to stdout, Usage prints it to stderr after the
// problem. An option changed in main has to be changed here by hand as well.
const char kUsage[] =
    "usage: rc [-I DIR]... [--depfile FILE] SCRIPT.rc IN_EXE OUT_EXE\n"
    "       rc --list EXE\n"
    "       rc --check EXE\n"
    "       rc --controls EXE [DIALOG_ID] [--cell WIDTH HEIGHT]\n"
    "\n"
    "Compiles the resource script and writes OUT_EXE: IN_EXE with the script's\n"
    "resources bound to it (resources IN_EXE already carries are replaced), in\n"
    "an ELF section of its own, .os2res, which strip keeps. IN_EXE must be a\n"
    "64-bit little-endian ELF executable. Binding a Vorbex installer that would\n"
    "fail --check gives a warning for each missing piece.\n"
    "Files named in the script are looked up beside the script, then in each\n"
    "-I DIR in order. OUT_EXE is written whole or not at all.\n"
    "\n"
    "  -I DIR          also look for files in DIR\n"
    "  --depfile FILE  write the files read, as a make rule for OUT_EXE\n"
    "  --list EXE      print the installer's version and the resources bound to\n"
    "                  EXE; exit status 1 when one fails its checksum\n"
    "  --check EXE     check that EXE holds every resource the installer loads,\n"
    "                  undamaged, that each pack decodes whole and that every\n"
    "                  member a step of the install names is in its pack; one\n"
    "                  line for each missing piece\n"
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
    "  --              every argument after it is a file (or a DIALOG_ID)\n"
    "  --help          print this text\n"
    "  --version       print the version\n"
    "Options may come anywhere and be written --opt=value.\n"
    "\n"
    "Exit status: 0 done (--check: the installer is complete); 1 the script, a\n"
    "file or an executable cannot be read or is wrong, the output cannot be\n"
    "written, --list found a damaged resource, --check found a missing piece;\n"
    "2 a usage error.\n";

// The result is the exit status for a usage error, so callers in main write "return Usage(...)".
// Status 1 is kept for scripts, files and executables that are wrong.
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

// The text is gathered in out and printed only after ListResources has returned, so an Error
// leaves stdout empty. A damaged resource is no Error: the whole list is still printed and the
// status is 1.
int List(const std::string& path) {
  std::vector<uint8_t> bytes = rc::ReadWholeFile(path);
  std::string out;
  bool whole;
  try {
    if (std::optional<std::string> version = rc::InstallerVersion(bytes))
      out += path + ": Vorbex installer " + *version + "\n";
    whole = rc::ListResources(path, bytes, out);
  } catch (const rc::Error& e) {
    // The message from below need not say which file was being read, so the path is put in front
    // here. Controls, Check and Bind do the same.
    throw rc::Error(path + ": " + e.what());
  }
  std::fputs(out.c_str(), stdout);
  return whole ? 0 : 1;
}

// Missing pieces go to stderr, one line each, with status 1. Only a complete installer prints
// anything to stdout.
int Check(const std::string& path) {
  std::vector<uint8_t> bytes = rc::ReadWholeFile(path);
  std::vector<std::string> problems;
  try {
    problems = rc::CheckInstaller(bytes);
  } catch (const rc::Error& e) {
    throw rc::Error(path + ": " + e.what());
  }
  for (const std::string& p : problems)
    std::fprintf(stderr, "rc: %s: %s\n", path.c_str(), p.c_str());
  if (!problems.empty()) return 1;
  std::printf("%s: complete\n", path.c_str());
  return 0;
}

// Accepts text that is wholly a decimal number within lo..hi. An empty text fails on end == text,
// "12px" on the character left over, and "0" on the range when lo is 1. value is written even when
// the result is false, so callers must look at the result first.
bool ParseNumber(const char* text, long lo, long hi, long& value) {
  char* end;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would make a good number fail.
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == 0 && value >= lo && value <= hi;
}

// An empty dialog means every dialog, and an empty cell leaves the pixel columns out. As in List,
// nothing is printed if ListControls throws part of the way through.
int Controls(const std::string& exe, std::optional<uint32_t> dialog, std::optional<rc::Cell> cell) {
  std::vector<uint8_t> bytes = rc::ReadWholeFile(exe);
  std::string out;
  try {
    rc::ListControls(bytes, dialog, cell, out);
  } catch (const rc::Error& e) {
    throw rc::Error(exe + ": " + e.what());
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}

// Runs in the order compile, read, bind, check, write. A script error therefore stops the run
// before IN_EXE is even read, and an Error from binding or checking leaves OUT_EXE untouched.
int Bind(const std::string& script, const std::string& inExe, const std::string& outExe,
         const std::vector<std::string>& includeDirs, const std::string& depfile) {
  // Everything is read and checked before anything is written.
  rc::Compiled compiled = rc::CompileScript(script, includeDirs);
  std::vector<uint8_t> exe = rc::ReadWholeFile(inExe);
  std::vector<uint8_t> bound;
  std::vector<std::string> problems;
  try {
    bound = rc::Bind(exe, compiled.resources);
    // Only a Vorbex installer (it carries its version) is held to what
    // the installer loads.
    if (rc::InstallerVersion(exe)) problems = rc::CheckInstaller(bound);
  } catch (const rc::Error& e) {
    throw rc::Error(inExe + ": " + e.what());
  }
  // OUT_EXE takes over the permission bits of IN_EXE, or 0755 if those cannot be read.
  struct stat st;
  unsigned mode = ::stat(inExe.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
  // Shifting the read bits right by two lands them on the execute bits of the same owner, group
  // and others. With mode 0640, 0440 >> 2 gives 0110, and the result is 0750.
  mode |= 0111 & ((mode & 0444) >> 2);  // executable wherever readable
  rc::WriteFileAtomically(outExe, bound, mode);
  // The rule makes OUT_EXE depend on the script, each file it read and IN_EXE, so a change in one
  // of them makes make run rc again. It is written after OUT_EXE.
  if (!depfile.empty()) {
    std::string rule = MakeEscape(outExe) + ":";
    for (const auto& f : compiled.inputs) rule += " " + MakeEscape(f);
    rule += " " + MakeEscape(inExe) + "\n";
    rc::WriteFileAtomically(depfile, {reinterpret_cast<const uint8_t*>(rule.data()), rule.size()},
                            0644);
  }
  // The problems were found before writing but are only warnings: OUT_EXE is already in place and
  // the status stays 0.
  for (const std::string& p : problems)
    std::fprintf(stderr, "rc: warning: %s would fail rc --check: %s\n", outExe.c_str(), p.c_str());
  return 0;
}

}  // namespace

// Options are gathered first and checked against each other only after the loop, because they may
// come in any order. Command line errors return 2 through Usage; an rc::Error or a lack of memory
// in the work itself gives 1.
int main(int argc, char** argv) {
  // Long options without a letter start at 1000, above every character code, so they cannot
  // collide with 'I', 'h' or the ':' and '?' that getopt_long returns for errors. None of them is
  // 0, which mode uses for binding.
  enum { kDepfile = 1000, kList, kCheck, kControls, kCell, kHelp, kVersion };
  static const option kOptions[] = {{"include", required_argument, nullptr, 'I'},
                                    {"depfile", required_argument, nullptr, kDepfile},
                                    {"list", required_argument, nullptr, kList},
                                    {"check", required_argument, nullptr, kCheck},
                                    {"controls", required_argument, nullptr, kControls},
                                    {"cell", required_argument, nullptr, kCell},
                                    {"help", no_argument, nullptr, kHelp},
                                    {"version", no_argument, nullptr, kVersion},
                                    {nullptr, 0, nullptr, 0}};
  std::vector<std::string> includeDirs, files;
  std::string depfile;
  int mode = 0;  // 0: bind; else kList, kCheck or kControls
  std::string exe;
  std::optional<rc::Cell> cell;
  // Keeps getopt_long from printing messages of its own; the cases ':' and default below report
  // the problem in the style of rc.
  opterr = 0;
  for (;;) {
    // The leading colon makes a missing value come back as ':' instead of '?', which is how it is
    // told from an unknown option.
    const int c = getopt_long(argc, argv, ":I:h", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'I': includeDirs.push_back(optarg); break;
      case kDepfile: depfile = optarg; break;
      case kList:
      case kCheck:
      case kControls:
        // This also refuses the same option given twice, since exe can hold only one file.
        if (mode != 0) return Usage("give one of --list, --check and --controls");
        mode = c;
        exe = optarg;
        break;
      // getopt_long knows options with one value at most, so the height is taken by hand. In
      // "--cell 8 16" optarg is "8" and argv[optind] is "16"; the step over optind keeps the
      // height from being read as a file or a dialog id.
      case kCell: {
        long w, h;
        if (optind >= argc || !ParseNumber(optarg, 1, 1000, w) ||
            !ParseNumber(argv[optind], 1, 1000, h))
          return Usage("--cell takes a width and a height in pixels (1 to 1000)");
        ++optind;
        cell = rc::Cell{int(w), int(h)};
        break;
      }
      case 'h':
      case kHelp: std::fputs(kUsage, stdout); return 0;
      case kVersion: return tools::PrintVersion("rc");
      case ':': return Usage((tools::OptionInError(argv) + " needs a value").c_str());
      default: return Usage(("unknown option " + tools::OptionInError(argv)).c_str());
    }
  }
  // getopt_long has moved the arguments that are no options to the end of argv, so from optind on
  // there are only files or a dialog id.
  files.assign(argv + optind, argv + argc);
  if (cell && mode != kControls) return Usage("--cell goes with --controls");
  if (mode != 0 && !includeDirs.empty()) return Usage("-I goes with a script to compile");
  if (mode != 0 && !depfile.empty()) return Usage("--depfile goes with a script to compile");
  try {
    switch (mode) {
      case kList:
        if (!files.empty()) return Usage(("--list: unexpected " + files[0]).c_str());
        return List(exe);
      case kCheck:
        if (!files.empty()) return Usage(("--check: unexpected " + files[0]).c_str());
        return Check(exe);
      case kControls: {
        std::optional<uint32_t> dialog;
        long v;
        // v is set only when there is exactly one argument, and it is read below only in that
        // case. An id of 0 or above 65535 is refused like any other unexpected argument.
        if (files.size() > 1 || (files.size() == 1 && !ParseNumber(files[0].c_str(), 1, 65535, v)))
          return Usage(("--controls: unexpected " + files.back()).c_str());
        if (files.size() == 1) dialog = uint32_t(v);
        return Controls(exe, dialog, cell);
      }
      default:
        if (files.size() != 3) return Usage("expected SCRIPT.rc IN_EXE OUT_EXE");
        return Bind(files[0], files[1], files[2], includeDirs, depfile);
    }
  } catch (const rc::Error& e) {
    std::fprintf(stderr, "rc: %s\n", e.what());
    // Errors of the work end here with status 1. Files are held in memory whole, so running out of
    // memory is reported the same way instead of ending the program with an uncaught exception.
    return 1;
  } catch (const std::bad_alloc&) {
    std::fputs("rc: not enough memory\n", stderr);
    return 1;
  }
}
