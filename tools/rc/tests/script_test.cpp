// The script language: values, names, preprocessor lines, short forms and
// file lookup; and the errors, each naming its file and line.
#include <gtest/gtest.h>

#include <string_view>

#include "formats/dialog_template.h"
#include "platform/os2.h"
#include "tools/rc/script.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::ScratchDir;

// Writes small scripts into a scratch folder, compiles them and compares the resources, or the
// error text, with what is expected. Get finds a resource by type and id and gives null when there
// is none; Bytes and Dialog turn that null into a readable mismatch or a recorded failure. Its
// pointer leads into the Compiled object, which must outlive it. Scripts that must compile come
// first, grouped by part of the language; most that must fail stand in a table run by a
// parameterised test, one row at a time.
const rc::Resource* Get(const rc::Compiled& c, uint32_t type, uint32_t id) {
  for (const auto& r : c.resources)
    if (r.type == type && r.id == id) return &r;
  return nullptr;
}

// A missing or undecodable dialog is a non-fatal failure, and the caller goes on with whatever dlg
// holds. That is why the tests check the number of children with ASSERT before they index them.
formats::DialogTemplate Dialog(const rc::Compiled& c, uint32_t id) {
  formats::DialogTemplate dlg;
  const rc::Resource* r = Get(c, RT_DIALOG, id);
  if (!r || !formats::DecodeTemplate(r->data, dlg)) ADD_FAILURE() << "no dialog " << id;
  return dlg;
}

std::string Bytes(const rc::Resource* r) { return r ? std::string(r->data.begin(), r->data.end()) : "<none>"; }

TEST(Script, ValuesNamesAndDefines) {
  ScratchDir d;
  // The guard macro and GUARDED have no value, which is enough for #ifdef and #ifndef; a row of
  // the table below shows the error when such a name is used as a number. 0x12C is 256 + 32 + 12 =
  // 300, the id expected for ID_NAME.
  d.Write("ids.h", "#ifndef IDS_H\n#define IDS_H\n#define ID_NAME 0x12C /* 300 */\n#define GUARDED\n#endif\n");
  std::string script = d.Write("a.rc", R"(#include "ids.h"
#include <os2.h>
#ifdef GUARDED
#define STYLE (WS_VISIBLE | WS_TABSTOP)
#else
#define STYLE 0
#endif
#if 0
this is never read
#endif
DLGTEMPLATE 7 PRELOAD FIXED
{
  DIALOG "T", 7, -5, 0x10, 100, 50L, WS_VISIBLE, FCF_TITLEBAR
    PRESPARAMS PP_FOREGROUNDCOLORINDEX, CLR_DARKBLUE
  {
    CONTROL "a ""quoted"" \\ text", ID_NAME, 1, 2, 3, 4, WC_ENTRYFIELD, STYLE | ES_MARGIN // comment
    CONTROL "", -1, 0, 0, 1, 1, WC_STATIC, SS_TEXT | DT_RIGHT | WS_VISIBLE | NOT DT_RIGHT
      PRESPARAMS PP_BACKGROUNDCOLOR, 0x00FF00, "ab"
  }
}
)");
  // No include directories are given, so ids.h is found beside the script. os2.h is not written to
  // the folder at all, yet its names resolve, and it is not among the two inputs counted at the
  // end.
  rc::Compiled c = rc::CompileScript(script, {});
  formats::DialogTemplate dlg = Dialog(c, 7);
  EXPECT_EQ(dlg.frame.x, -5);
  EXPECT_EQ(dlg.frame.y, 16);
  EXPECT_EQ(dlg.frame.cy, 50);
  EXPECT_EQ(dlg.frame.frameFlags, FCF_TITLEBAR);
  ASSERT_EQ(dlg.frame.presParams.size(), 1u);
  // The value is stored as four bytes, lowest first, so the colour index 9 becomes 9, 0, 0, 0.
  EXPECT_EQ(dlg.frame.presParams[0].value, (std::vector<uint8_t>{9, 0, 0, 0}));
  ASSERT_EQ(dlg.frame.children.size(), 2u);
  const auto& field = dlg.frame.children[0];
  EXPECT_EQ(field.id, 300);
  // A doubled quote in the script stands for one quote and a doubled backslash for one backslash;
  // the script is a raw string, so both reach the compiler doubled.
  EXPECT_EQ(field.text, "a \"quoted\" \\ text");
  EXPECT_EQ(field.style, WS_VISIBLE | WS_TABSTOP | ES_MARGIN);
  const auto& label = dlg.frame.children[1];
  // The id comes back in 16 bits, so -1 reads as 65536 - 1 = 65535.
  EXPECT_EQ(label.id, 65535);
  // DT_RIGHT is set by one term and cleared by the NOT term after it, so only the other two
  // remain.
  EXPECT_EQ(label.style, SS_TEXT | WS_VISIBLE);
  ASSERT_EQ(label.presParams.size(), 1u);
  // The number 0x00FF00 gives the bytes 0, 0xFF, 0, 0 and the string follows with its closing NUL:
  // 4 + 3 = 7 bytes in one value.
  EXPECT_EQ(label.presParams[0].value, (std::vector<uint8_t>{0, 0xFF, 0, 0, 'a', 'b', 0}));
  // The script and the header it includes are the inputs.
  EXPECT_EQ(c.inputs.size(), 2u);
}

TEST(Script, ShortFormsAddTheirOwnStyles) {
  ScratchDir d;
  std::string script = d.Write("a.rc", R"(DLGTEMPLATE 1 BEGIN DIALOG "", 1, 0, 0, 10, 10 BEGIN
  GROUPBOX "g", 10, 0, 0, 1, 1
  LTEXT "l", 11, 0, 0, 1, 1
  RTEXT "r", 12, 0, 0, 1, 1, NOT WS_GROUP
  ENTRYFIELD "e", 13, 0, 0, 1, 1, ES_MARGIN
  LISTBOX 14, 0, 0, 1, 1, LS_HORZSCROLL
  PUSHBUTTON "p", 15, 0, 0, 1, 1
  AUTOCHECKBOX "c", 16, 0, 0, 1, 1, BS_NOPOINTERFOCUS
  MLE "m", 17, 0, 0, 1, 1, MLS_READONLY
END END)");
  formats::DialogTemplate dlg = Dialog(rc::CompileScript(script, {}), 1);
  struct Want {
    PCSZ cls;
    uint32_t style;
    const char* text;
  };
  // Each row joins the form's own styles with those written in the script. RTEXT shows that NOT
  // can also take away a built-in style: it has no WS_GROUP, while LTEXT keeps it. Rows must stay
  // in script order, because the loop below pairs row i with child i and id 10 + i.
  const Want want[] = {
      {WC_STATIC, SS_GROUPBOX | WS_GROUP | WS_VISIBLE, "g"},
      {WC_STATIC, SS_TEXT | DT_LEFT | WS_GROUP | WS_VISIBLE, "l"},
      {WC_STATIC, SS_TEXT | DT_RIGHT | WS_VISIBLE, "r"},
      {WC_ENTRYFIELD, ES_LEFT | ES_MARGIN | WS_TABSTOP | WS_VISIBLE, "e"},
      {WC_LISTBOX, LS_HORZSCROLL | WS_TABSTOP | WS_VISIBLE, ""},
      {WC_BUTTON, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, "p"},
      {WC_BUTTON, BS_AUTOCHECKBOX | BS_NOPOINTERFOCUS | WS_TABSTOP | WS_VISIBLE, "c"},
      {WC_MLE, MLS_READONLY | WS_TABSTOP | WS_VISIBLE, "m"},
  };
  ASSERT_EQ(dlg.frame.children.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dlg.frame.children[i].id, 10 + i);
    // The WC_ names are numbers in pointer form, not strings to compare; their low 16 bits are the
    // class id held in the template.
    EXPECT_EQ(dlg.frame.children[i].classId, uint16_t(uintptr_t(want[i].cls)));
    EXPECT_EQ(dlg.frame.children[i].style, want[i].style) << std::hex << dlg.frame.children[i].style;
    EXPECT_EQ(dlg.frame.children[i].text, want[i].text);
  }
}

TEST(Script, FilesAreFoundBesideTheScriptThenInIncludeDirsInOrder) {
  ScratchDir d;
  d.Write("script/beside.bin", "beside");
  // beside.bin and first.bin each exist twice with different contents, so the text that arrives
  // tells which folder was searched first.
  d.Write("one/beside.bin", "shadowed");
  d.Write("one/first.bin", "from one");
  d.Write("two/first.bin", "from two");
  d.Write("two/second.bin", "from two");
  d.Write("script/sub/deep.bin", "deep");
  std::string script = d.Write("script/a.rc",
                               "RESOURCE 123 1 beside.bin\n"
                               "RESOURCE 123 2 first.bin\n"
                               "RESOURCE 123 3 \"second.bin\"\n"
                               "POINTER 4 sub/deep.bin\n"
                               "ICON 5 LOADONCALL " + d.path() + "/two/first.bin\n");
  rc::Compiled c = rc::CompileScript(script, {d / "one", d / "two"});
  EXPECT_EQ(Bytes(Get(c, 123, 1)), "beside");
  EXPECT_EQ(Bytes(Get(c, 123, 2)), "from one");
  EXPECT_EQ(Bytes(Get(c, 123, 3)), "from two");
  // POINTER and ICON both make resources of type RT_POINTER, so their ids must differ from each
  // other.
  EXPECT_EQ(Bytes(Get(c, RT_POINTER, 4)), "deep");
  EXPECT_EQ(Bytes(Get(c, RT_POINTER, 5)), "from two");
  // Script order is kept.
  ASSERT_EQ(c.resources.size(), 5u);
  EXPECT_EQ(c.resources[3].id, 4u);
}

TEST(Script, CodepageAppliesToTheDialogsThatFollow) {
  ScratchDir d;
  std::string script = d.Write("a.rc",
                               "DLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 1, 1 BEGIN END END\n"
                               "CODEPAGE 437\n"
                               "DLGTEMPLATE 2 BEGIN DIALOG \"\", 2, 0, 0, 1, 1 BEGIN END END\n");
  rc::Compiled c = rc::CompileScript(script, {});
  // Without a CODEPAGE line before it a dialog gets 850; the later line does not reach back.
  EXPECT_EQ(Dialog(c, 1).codepage, 850);
  EXPECT_EQ(Dialog(c, 2).codepage, 437);
}

// The script is UTF-8; a dialog's texts go into its template's code page,
// and a RESOURCE file's bytes go in as they are.
TEST(Script, DialogTextsAreCompiledIntoTheTemplatesCodePage) {
  ScratchDir d;
  // 0x82 and 0x8A are é and è in code page 850 but are not valid UTF-8 here, so reading this file
  // as UTF-8 could not give the same bytes back.
  const std::string readme = "Caf\x82 cr\x8a" "me\r\n";  // 850 already
  d.Write("readme.txt", readme);
  std::string script = d.Write("a.rc",
                               "DLGTEMPLATE 1 BEGIN DIALOG \"Prüfung\", 1, 0, 0, 1, 1 BEGIN\n"
                               "  LTEXT \"Café crème, grüße\", 2, 0, 0, 1, 1\n"
                               "END END\n"
                               "CODEPAGE 437\n"
                               "DLGTEMPLATE 2 BEGIN DIALOG \"Grüße\", 2, 0, 0, 1, 1 BEGIN END END\n"
                               "RESOURCE 300 1 readme.txt\n");
  rc::Compiled c = rc::CompileScript(script, {});
  formats::DialogTemplate one = Dialog(c, 1);
  // The literal is split because a hex escape takes in every hex digit that follows, and the f of
  // "fung" is one.
  EXPECT_EQ(one.frame.text, "Pr\x81" "fung");
  ASSERT_EQ(one.frame.children.size(), 1u);
  EXPECT_EQ(one.frame.children[0].text, "Caf\x82 cr\x8a" "me, gr\x81\xe1" "e");
  EXPECT_EQ(Dialog(c, 2).frame.text, "Gr\x81\xe1" "e");  // the same bytes in 437
  EXPECT_EQ(Bytes(Get(c, 300, 1)), readme);
}

struct BadScript {
  const char* name;
  // A view and not a char pointer, because two rows contain a NUL byte; their sv suffix keeps the
  // full length, where a pointer would end at the NUL.
  std::string_view script;  // written as bad.rc
  const char* include;      // written as inc.h when not null
  const char* where;        // "bad.rc:3" or "inc.h:2"
  const char* message;      // part of the message
};

using namespace std::string_view_literals;

// Rows that need a resource file to exist name bad.rc, the script itself, so that the lookup does
// not fail first. Rows with a bad number can name a file that is not there, such as f, because the
// number is reported before the file is looked up.
const BadScript kBadScripts[] = {
    {"unknown style name", "DLGTEMPLATE 1\nBEGIN\n DIALOG \"\", 1, 0, 0, 1, 1, WS_VISIBEL\n BEGIN END END\n",
     nullptr, "bad.rc:3", "unknown name 'WS_VISIBEL'"},
    {"unknown style in a control",
     "DLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 1, 1\nBEGIN\n\n  CONTROL \"\", 2, 0, 0, 1, 1, WC_STATIC,\n"
     "   SS_TEXT | SS_BOGUS\nEND END\n",
     nullptr, "bad.rc:5", "unknown name 'SS_BOGUS'"},
    {"missing file", "// resources\n\nRESOURCE 123 20 no-such.pk@\n", nullptr, "bad.rc:3",
     "file not found: no-such.pk@"},
    {"bad number", "ICON 1x2 icon.ico\n", nullptr, "bad.rc:1", "bad number '1x2'"},
    {"bad hex number", "\n\nRESOURCE 123 0x1G f\n", nullptr, "bad.rc:3", "bad number '0x1G'"},
    {"number too large", "RESOURCE 123 99999999999 f\n", nullptr, "bad.rc:1", "does not fit 32 bits"},
    {"id out of range", "RESOURCE 123 70000 f\n", nullptr, "bad.rc:1", "out of range"},
    {"unterminated dialog block",
     "DLGTEMPLATE 1\nBEGIN\n  DIALOG \"\", 1, 0, 0, 1, 1\n  BEGIN\n    CONTROL \"\", 2, 0, 0, 1, 1, WC_STATIC, 0\n",
     nullptr, "bad.rc:4", "unterminated block"},
    {"unterminated outer block", "DLGTEMPLATE 1\nBEGIN\n DIALOG \"\", 1, 0, 0, 1, 1 BEGIN END\n", nullptr,
     "bad.rc:2", "unterminated block"},
    {"duplicate resource id", "RESOURCE 123 5 bad.rc\n\nRESOURCE 123 5 bad.rc\n", nullptr, "bad.rc:3",
     "duplicate resource: type 123 id 5 (first defined at"},
    {"duplicate pointer id", "ICON 1 bad.rc\nPOINTER 1 bad.rc\n", nullptr, "bad.rc:2", "duplicate resource"},
    {"duplicate control id",
     "DLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 1, 1 BEGIN\nCONTROL \"\", 9, 0, 0, 1, 1, WC_STATIC, 0\n"
     "CONTROL \"\", 9, 0, 0, 1, 1, WC_BUTTON, 0\nEND END\n",
     nullptr, "bad.rc:3", "duplicate control id 9 (first at line 2)"},
    {"unterminated string", "DLGTEMPLATE 1 BEGIN\n DIALOG \"Install, 1, 0, 0, 1, 1\n", nullptr, "bad.rc:2",
     "string has no closing quote"},
    {"unterminated comment", "ICON 1 bad.rc\n/* begins here\n\n", nullptr, "bad.rc:2", "comment /* has no end"},
    {"unknown statement", "\nMENU 1 BEGIN END\n", nullptr, "bad.rc:2", "unknown statement 'MENU'"},
    {"unknown class", "DLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 1, 1 BEGIN\nCONTROL \"\", 9, 0, 0, 1, 1, 5, 0\nEND END\n",
     nullptr, "bad.rc:2", "the class must be one of"},
    {"missing comma", "DLGTEMPLATE 1 BEGIN DIALOG \"\" 1, 0, 0, 1, 1 BEGIN END END\n", nullptr, "bad.rc:1",
     "expected ','"},
    {"negative size", "DLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, -1, 1 BEGIN END END\n", nullptr, "bad.rc:1",
     "width -1 is out of range"},
    {"error inside an included file", "#include \"inc.h\"\nICON ID_ICON x\n", "// ids\n#define ID_ICON 1 |\n",
     "inc.h:2", "expected a number or a name"},
    {"included file missing", "\n#include \"gone.h\"\n", nullptr, "bad.rc:2", "file not found: gone.h"},
    {"unknown name from a header", "#include \"inc.h\"\n\nICON ID_OTHER x\n", "#define ID_ICON 1\n", "bad.rc:3",
     "unknown name 'ID_OTHER'"},
    {"macro with arguments", "#define F(x) x\n", nullptr, "bad.rc:1", "macros with arguments"},
    {"if without endif", "#ifdef WS_VISIBLE\nICON 1 bad.rc\n", nullptr, "bad.rc:1", "#if without #endif"},
    {"endif without if", "\n#endif\n", nullptr, "bad.rc:2", "#endif without #if"},
    {"unknown directive", "#region x\n", nullptr, "bad.rc:1", "unknown preprocessor line #region"},
    {"name without value", "#define FLAG\nICON FLAG bad.rc\n", nullptr, "bad.rc:2", "defined without a value"},
    // A NUL byte once made the lexer spin where #if skips the text.
    {"NUL in a skipped region", "#ifdef NOT_DEFINED\nICON 1 x\n\nRESOURCE 1 \0 y\n#endif\n"sv,
     nullptr, "bad.rc:4", "NUL character"},
    {"NUL in a statement", "ICON 1\0 x\n"sv, nullptr, "bad.rc:1", "NUL character"},
    {"character the code page lacks",
     "DLGTEMPLATE 1 BEGIN\n DIALOG \"Preis in €\", 1, 0, 0, 1, 1 BEGIN END END\n", nullptr, "bad.rc:2",
     "code page 850 has no \"€\" (in the text \"Preis in €\")"},
    {"character 437 lacks", "CODEPAGE 437\nDLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 1, 1 BEGIN\n"
     "  LTEXT \"Ørsted\", 2, 0, 0, 1, 1\nEND END\n", nullptr, "bad.rc:3", "code page 437 has no \"Ø\""},
    {"text that is not UTF-8", "DLGTEMPLATE 1 BEGIN DIALOG \"Caf\xe9\", 1, 0, 0, 1, 1 BEGIN END END\n",
     nullptr, "bad.rc:1", "is not UTF-8"},
    {"code page without tables", "CODEPAGE 1252\nDLGTEMPLATE 1 BEGIN DIALOG \"Café\", 1, 0, 0, 1, 1 BEGIN END END\n",
     nullptr, "bad.rc:2", "cannot be written in code page 1252: only 850 and 437 are known"},
};

class BadScripts : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScripts, FailWithFileAndLine) {
  const BadScript& c = GetParam();
  ScratchDir d;
  std::string script = d.Write("bad.rc", std::string(c.script));
  if (c.include) d.Write("inc.h", c.include);
  try {
    rc::CompileScript(script, {});
    FAIL() << "compiled";
  } catch (const rc::Error& e) {
    std::string what = e.what();
    // The closing colon and space are part of the comparison, so an error at bad.rc:12 cannot pass
    // for one at bad.rc:1.
    std::string where = d.path() + "/" + c.where + ": ";
    EXPECT_EQ(what.rfind(where, 0), 0u) << what;
    EXPECT_NE(what.find(c.message), std::string::npos) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BadScripts, ::testing::ValuesIn(kBadScripts),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // gtest accepts only letters, digits and underscores in these names, so
                           // "unknown style name" becomes unknown_style_name. Two rows must not
                           // come out alike, since the names have to be unique.
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(Script, MissingScriptIsAnError) {
  ScratchDir d;
  try {
    rc::CompileScript(d / "none.rc", {});
    FAIL() << "compiled";
  } catch (const rc::Error& e) {
    // There is no line number to expect here: the message goes straight from the file name to the
    // reason.
    EXPECT_NE(std::string(e.what()).find("none.rc: cannot read the script"), std::string::npos) << e.what();
  }
}

}  // namespace
