// C runtime streams by OS/2 path: text translation, when feof becomes true,
// modes, and remove and rename.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/os2.h"
#include "tests/support/temp_system.h"

namespace {

using test_support::TempSystem;

// Runs os2_fopen, os2_remove and os2_rename on files in a TempSystem and compares what the stdio
// calls deliver with the bytes on disk. File owns a stream and closes it when it goes out of scope
// or is reset. Written text may still sit in the stdio buffer until then, so the tests close a
// stream before they look at its file. Where errno is checked after a refused call, it is usually
// cleared first, so that a stale value cannot pass.
struct FileCloser {
  void operator()(FILE* f) const {
    // The result of fclose is lost here, so a test that needs it calls fclose(f.release())
    // instead.
    if (f != nullptr) fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Stops at the end of input and on a read error alike; the caller tells them apart with feof and
// ferror. c stays an int until it is compared, or a 0xFF byte could be taken for EOF.
std::string ReadWithFgetc(FILE* f) {
  std::string out;
  for (int c; (c = fgetc(f)) != EOF;) out += static_cast<char>(c);
  return out;
}

// ---- Reading a text stream ----

TEST(TextRead, TranslationTable) {
  // The lengths place the special byte at the edge of TextFile's 8192-byte buffer. After 8191 x's
  // a CR is the last byte of the first fill, so Read must fill again before it knows whether an LF
  // follows; after 8192 x's the CR starts the second fill.
  const std::string x8191(8191, 'x'), x8192(8192, 'x'), x8190(8190, 'x');
  struct Case {
    // A raw text with a NUL needs the length given (10 bytes here, 9 once the CR is dropped), as a
    // plain literal would end at the NUL. Literals are split after \x1a because a following letter
    // such as b would be taken as part of the hex escape.
    std::string raw;
    std::string read;
  } cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\nb", "a\nb"},
      {"a\rb", "a\rb"},
      {"a\r", "a\r"},
      {"\r", "\r"},
      {"\r\r\n", "\r\n"},
      {"a\n\r", "a\n\r"},
      {"a\x1a", "a"},
      {"\x1a", ""},
      {"a\x1a" "b", "a\x1a" "b"},
      {"\x1a\x1a", "\x1a"},
      {"a\r\n\x1a", "a\n"},
      {"a\r\x1a", "a\r"},
      {"\x1a\r\n", "\x1a\n"},
      {std::string("nul\0byte\r\n", 10), std::string("nul\0byte\n", 9)},
      // Around the cookie's own 8192-byte reads.
      {x8191 + "\r\ny", x8191 + "\ny"},
      {x8191 + "\r", x8191 + "\r"},
      {x8191 + "\ry", x8191 + "\ry"},
      {x8190 + "\r\n\r\n", x8190 + "\n\n"},
      {x8192 + "\r\n", x8192 + "\n"},
      {x8191 + "\x1a", x8191},
      {x8191 + "\x1a" "z", x8191 + "\x1a" "z"},
      {x8192 + "\x1a", x8192},
  };
  // Small buffers make the library ask the cookie for a few bytes at a time, so Read has to carry
  // on from pos_ between calls.
  const size_t bufferSizes[] = {0, 1, 2, 3, 4096};  // 0: the library's default
  for (const Case& c : cases) {
    for (size_t bufSize : bufferSizes) {
      TempSystem sys;
      sys.WriteFile("C:\\t.txt", c.raw);
      File f(os2_fopen("C:\\t.txt", "r"));
      ASSERT_NE(f, nullptr);
      // setvbuf has to come before the first read from the stream.
      if (bufSize != 0) {
        ASSERT_EQ(setvbuf(f.get(), nullptr, _IOFBF, bufSize), 0);
      }
      EXPECT_EQ(ReadWithFgetc(f.get()), c.read) << "raw size " << c.raw.size() << ", buffer " << bufSize;
      // Confirms that the loop ended at the end of the input and not on an error, also when the
      // last byte was a Ctrl-Z that was consumed without being delivered.
      EXPECT_TRUE(feof(f.get()));
      EXPECT_FALSE(ferror(f.get()));
    }
  }
}

// fgets with count 4095 on a zeroed buffer, as the edit pass reads: what
// each call returns and whether feof is true after it.
struct Read {
  std::string text;  // "" with null: the read at the end
  // Stays false after a line that ends in "\n", even if nothing follows it: fgets stops at the
  // newline and does not look further.
  bool eof;
};

// Collects one entry for each fgets call, up to and including the first after which feof is true.
// That last entry holds text if the input ends without a newline, and is empty otherwise.
std::vector<Read> ReadLines(FILE* f) {
  std::vector<Read> reads;
  static char buf[4096];
  // The limit keeps a stream that never reports its end from looping for good; 100 entries then
  // fail the caller's size check.
  for (int guard = 0; guard < 100; ++guard) {
    // fgets leaves the buffer alone when it meets the end at once, so without the clearing the
    // previous line would be recorded again.
    std::memset(buf, 0, 4095);
    char* got = fgets(buf, 4095, f);
    if (got == nullptr) {
      EXPECT_EQ(buf[0], '\0') << "a read at the end leaves the buffer empty";
    }
    reads.push_back({buf, feof(f) != 0});
    if (feof(f)) break;
  }
  return reads;
}

TEST(TextRead, FgetsAndFeofTiming) {
  // A count of 4095 leaves room for 4094 characters and the NUL. 4093 x's and "\n" fit in one
  // read; after 4094 x's the "\n" comes alone in the next. With 4094 x's and no line end, the
  // first read is full before the end is seen, so feof turns true only on an empty second read.
  const std::string x4093(4093, 'x'), x4094(4094, 'x'), x4095(4095, 'x');
  struct Case {
    std::string raw;
    std::vector<Read> reads;
  } cases[] = {
      {"one\r\ntwo\r\n", {{"one\n", false}, {"two\n", false}, {"", true}}},
      {"one\r\ntwo", {{"one\n", false}, {"two", true}}},
      {"one\ntwo\n", {{"one\n", false}, {"two\n", false}, {"", true}}},
      {"one\r\n\x1a", {{"one\n", false}, {"", true}}},
      {"one\x1a", {{"one", true}}},
      {"mid\x1a" "dle\r\n", {{"mid\x1a" "dle\n", false}, {"", true}}},
      {"lone\rcr\r\n", {{"lone\rcr\n", false}, {"", true}}},
      {"end\r", {{"end\r", true}}},
      {"\r\n\r\n", {{"\n", false}, {"\n", false}, {"", true}}},
      {"", {{"", true}}},
      {"\x1a", {{"", true}}},
      {x4093 + "\r\nnext\r\n", {{x4093 + "\n", false}, {"next\n", false}, {"", true}}},
      {x4094 + "\r\nnext\r\n", {{x4094, false}, {"\n", false}, {"next\n", false}, {"", true}}},
      {x4095 + "\r\n", {{x4094, false}, {"x\n", false}, {"", true}}},
      {x4094, {{x4094, false}, {"", true}}},
  };
  for (const Case& c : cases) {
    TempSystem sys;
    sys.WriteFile("C:\\t.txt", c.raw);
    File f(os2_fopen("C:\\t.txt", "r+"));
    ASSERT_NE(f, nullptr);
    std::vector<Read> got = ReadLines(f.get());
    // Must stop the test on a mismatch, as the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), c.reads.size()) << "raw size " << c.raw.size();
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.reads[i].text) << "read " << i << " of raw size " << c.raw.size();
      EXPECT_EQ(got[i].eof, c.reads[i].eof) << "read " << i << " of raw size " << c.raw.size();
    }
  }
}

TEST(TextRead, CopyPassNormalisesLineEndsAndDropsTheFinalCtrlZ) {
  // Read with fgets until feof, write what was read with fputs: the shape
  // of an edit pass that changes nothing.
  const std::string longLine(5000, 'L');
  // The line of 5000 characters arrives as 4094 and then 906 with its newline. fputs adds no line
  // end of its own, so the pieces join again in the output.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"A\r\nB\r\n\x1a", "A\r\nB\r\n"},
      {"A\nB\n", "A\r\nB\r\n"},
      {"A\r\n\r\nB", "A\r\n\r\nB"},
      {"lone\rCR\r\n", "lone\rCR\r\n"},
      {"Z\x1amid\r\n", "Z\x1amid\r\n"},
      {longLine + "\r\nend\r\n", longLine + "\r\nend\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    TempSystem sys;
    sys.WriteFile("C:\\in.tmp", c.in);
    File in(os2_fopen("C:\\in.tmp", "r+"));
    File out(os2_fopen("C:\\out.tmp", "w+"));
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    static char buf[4096];
    for (;;) {
      std::memset(buf, 0, 4095);
      fgets(buf, 4095, in.get());
      // An empty buffer means that this call read nothing, as after a last line that ended in a
      // newline.
      if (buf[0] != '\0') fputs(buf, out.get());
      // Tested after the write, because a last line without a newline arrives in the same call
      // that sets feof.
      if (feof(in.get())) break;
    }
    in.reset();
    out.reset();
    EXPECT_EQ(sys.ReadFile("C:\\out.tmp"), c.out) << "input size " << c.in.size();
  }
}

// ---- Writing a text stream ----

TEST(TextWrite, LineEndsBecomeCrLf) {
  TempSystem sys;
  File f(os2_fopen("C:\\w.txt", "w"));
  ASSERT_NE(f, nullptr);
  EXPECT_GE(fputs("one\ntwo", f.get()), 0);
  EXPECT_EQ(fputc('\n', f.get()), '\n');
  // The count is of characters before translation: "n=42\n" is 5, though 6 bytes reach the disk.
  EXPECT_EQ(fprintf(f.get(), "%s=%d\n", "n", 42), 5);
  EXPECT_GE(fputs("lone\rcr and \x1a kept\n", f.get()), 0);
  // TextFile::Write reports the input bytes it consumed, not the longer output, so the library
  // sees a complete write.
  EXPECT_EQ(fwrite("\n\n", 1, 2, f.get()), 2u);
  EXPECT_EQ(fclose(f.release()), 0);
  EXPECT_EQ(sys.ReadFile("C:\\w.txt"), "one\r\ntwo\r\nn=42\r\nlone\rcr and \x1a kept\r\n\r\n\r\n");
}

TEST(TextWrite, LargeWritesAndTinyBuffers) {
  std::string text, raw;
  // Every seventh line is only its number, which varies the line lengths. The whole text is far
  // larger than Write's 8192-byte chunk, so it takes several rounds when passed on in one piece,
  // and no CR LF pair may be damaged between them.
  for (int i = 0; i < 3000; ++i) {
    std::string line = std::to_string(i) + (i % 7 == 0 ? "" : " some text");
    text += line + "\n";
    raw += line + "\r\n";
  }
  text += "\n\n\n";
  raw += "\r\n\r\n\r\n";
  for (size_t bufSize : {size_t{0}, size_t{1}, size_t{5}}) {
    TempSystem sys;
    File f(os2_fopen("C:\\big.txt", "w"));
    ASSERT_NE(f, nullptr);
    if (bufSize != 0) {
      ASSERT_EQ(setvbuf(f.get(), nullptr, _IOFBF, bufSize), 0);
    }
    EXPECT_EQ(fwrite(text.data(), 1, text.size(), f.get()), text.size());
    EXPECT_EQ(fclose(f.release()), 0);
    EXPECT_EQ(sys.ReadFile("C:\\big.txt"), raw) << bufSize;
    File r(os2_fopen("C:\\big.txt", "r"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadWithFgetc(r.get()), text);
  }
}

TEST(TextWrite, AFailedWriteIsReported) {
  TempSystem sys;
  struct stat st;
  if (stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full on this host";
  // OpenCreating does not truncate here, since the device is not a regular file, so the open
  // succeeds and the first failure comes from a write.
  File f(os2_fopen("Z:\\dev\\full", "w"));
  ASSERT_NE(f, nullptr);
  fputs("line\n", f.get());
  // fputs only filled the buffer; the flush is what reaches the device and fails.
  EXPECT_EQ(fflush(f.get()), EOF);
  EXPECT_TRUE(ferror(f.get()));
  // Leaves new text pending, so fclose has to flush again and returns EOF, although closing the
  // descriptor itself works.
  fputs("more\n", f.get());
  EXPECT_EQ(fclose(f.release()), EOF);
}

// ---- Modes ----

TEST(Modes, UpdateModesSeekToTheStart) {
  TempSystem sys;
  File w(os2_fopen("C:\\u.txt", "w+"));
  ASSERT_NE(w, nullptr);
  fputs("first\nsecond\n", w.get());
  // C requires a seek or a flush between writing and reading on an update stream.
  ASSERT_EQ(fseek(w.get(), 0, SEEK_SET), 0);
  EXPECT_EQ(ftell(w.get()), 0);
  EXPECT_EQ(ReadWithFgetc(w.get()), "first\nsecond\n");
  w.reset();
  EXPECT_EQ(sys.ReadFile("C:\\u.txt"), "first\r\nsecond\r\n");

  File r(os2_fopen("C:\\u.txt", "r+"));
  ASSERT_NE(r, nullptr);
  char line[64];
  ASSERT_NE(fgets(line, sizeof line, r.get()), nullptr);
  EXPECT_STREQ(line, "first\n");
  // TextFile has read past the first line by now; Seek drops those bytes and moves the descriptor
  // back to 0.
  ASSERT_EQ(fseek(r.get(), 0, SEEK_SET), 0);
  EXPECT_EQ(ReadWithFgetc(r.get()), "first\nsecond\n");
  ASSERT_EQ(fseek(r.get(), 0, SEEK_END), 0);
  // "first\r\n" is 7 bytes and "second\r\n" is 8, while the reader was given only 13 characters.
  EXPECT_EQ(ftell(r.get()), 15) << "positions count the file's bytes";
  ASSERT_EQ(fseek(r.get(), 0, SEEK_SET), 0);
  // The new line takes the same 7 bytes on disk as the old one, so the second line stays intact.
  fputs("FIRST\n", r.get());
  r.reset();
  EXPECT_EQ(sys.ReadFile("C:\\u.txt"), "FIRST\r\nsecond\r\n");
}

TEST(Modes, WriteTruncatesAppendAppends) {
  TempSystem sys;
  sys.WriteFile("C:\\m.txt", "old content\r\n");
  File w(os2_fopen("c:\\M.TXT", "w"));
  ASSERT_NE(w, nullptr);
  // Shorter than the old content, so a missing truncation would leave a visible tail.
  fputs("new\n", w.get());
  w.reset();
  EXPECT_EQ(sys.ReadFile("C:\\m.txt"), "new\r\n");
  EXPECT_FALSE(sys.Exists("C:\\M.TXT")) << "an existing name is reused in its case";

  File a(os2_fopen("C:\\m.txt", "a"));
  ASSERT_NE(a, nullptr);
  fputs("more\n", a.get());
  a.reset();
  EXPECT_EQ(sys.ReadFile("C:\\m.txt"), "new\r\nmore\r\n");
}

// A mode that may create a file never writes through a symbolic link at the
// name: the link is replaced by a new file and the file it named, which may
// be anyone's, stays as it was; so does a read-only one. A link that leads
// nowhere is replaced too. A linked folder on the way is followed, as a
// mounted folder is.
TEST(Modes, CreatingModesReplaceALinkAtTheName) {
  struct Case {
    const char* mode;
    const char* written;
    const char* onDisk;  // after writing "new\n"
  } cases[] = {
      {"w", "new\n", "new\r\n"},   {"w+", "new\n", "new\r\n"}, {"wb", "new\n", "new\n"},
      {"w+b", "new\n", "new\n"},    {"a", "new\n", "new\r\n"},  {"a+b", "new\n", "new\n"},
  };
  for (const Case& c : cases) {
    for (bool dangling : {false, true}) {
      for (bool readOnly : {false, true}) {
        // A dangling link has no target that could be made read-only.
        if (dangling && readOnly) continue;
        SCOPED_TRACE(std::string(c.mode) + (dangling ? " dangling" : "") +
                     (readOnly ? " read-only" : ""));
        TempSystem sys;
        std::string outside = sys.Base() + "/outside.txt";
        if (!dangling) {
          FILE* o = fopen(outside.c_str(), "w");
          ASSERT_NE(o, nullptr);
          fputs("outside\n", o);
          fclose(o);
          // os2_fopen refuses read-only files, but its stat would look at the link's target. This
          // case needs the exception for links in creating modes, or it would end in EACCES.
          if (readOnly) chmod(outside.c_str(), 0444);
        }
        sys.WriteFile("C:\\Data\\keep.txt", "");
        // The link's name differs in case from the one opened below, so the new file must take
        // over the link's spelling.
        ASSERT_EQ(symlink(outside.c_str(), sys.Host("C:\\Data\\SCRATCH.TMP").c_str()), 0);

        File f(os2_fopen("C:\\Data\\scratch.tmp", c.mode));
        ASSERT_NE(f, nullptr) << strerror(errno);
        fputs(c.written, f.get());
        f.reset();

        struct stat st;
        // lstat looks at the entry itself; stat would follow a link that was left in place and
        // also report a regular file.
        ASSERT_EQ(lstat(sys.Host("C:\\Data\\SCRATCH.TMP").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was replaced";
        EXPECT_EQ(sys.ReadFile("C:\\Data\\SCRATCH.TMP"), c.onDisk);
        EXPECT_FALSE(sys.Exists("C:\\Data\\scratch.tmp")) << "one entry, in the link's case";
        if (dangling) {
          EXPECT_NE(access(outside.c_str(), F_OK), 0) << "nothing was made where the link led";
        } else {
          FILE* o = fopen(outside.c_str(), "r");
          ASSERT_NE(o, nullptr);
          char line[32] = {};
          EXPECT_NE(fgets(line, sizeof line, o), nullptr);
          fclose(o);
          EXPECT_STREQ(line, "outside\n");
        }
      }
    }
  }

  // The folders on the way are followed.
  TempSystem sys;
  // O_NOFOLLOW applies only to the last component of a path, so a link to a folder before it is
  // still followed.
  std::string elsewhere = sys.Base() + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0777), 0);
  sys.WriteFile("C:\\keep.txt", "");
  ASSERT_EQ(symlink(elsewhere.c_str(), sys.Host("C:\\LINKED").c_str()), 0);
  File f(os2_fopen("C:\\LINKED\\new.txt", "w"));
  ASSERT_NE(f, nullptr);
  fputs("through the folder\n", f.get());
  f.reset();
  EXPECT_EQ(sys.ReadFile("C:\\LINKED\\new.txt"), "through the folder\r\n");
  EXPECT_EQ(access((elsewhere + "/new.txt").c_str(), F_OK), 0);
}

// Emptying a file is one step with the check that no other stream has it:
// a second writer is refused and the first one's text stays whole.
TEST(Modes, ASecondWriterIsRefusedAndEmptiesNothing) {
  TempSystem sys;
  for (const char* mode : {"w", "w+", "wb", "w+b"}) {
    SCOPED_TRACE(mode);
    // Opens with "w" again in each round, which works only because the previous round closed its
    // stream and so gave up the lock.
    File first(os2_fopen("C:\\log.txt", "w"));
    ASSERT_NE(first, nullptr);
    fputs("first run\n", first.get());
    // Puts the first line on disk before the second open; while it was only buffered, a wrong
    // truncation would go unnoticed.
    fflush(first.get());
    errno = 0;
    // An open file description lock conflicts with another open of the same file even within one
    // process, so a single test process is enough.
    File second(os2_fopen("C:\\LOG.TXT", mode));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(errno, EBUSY);
    fputs("still first\n", first.get());
    first.reset();
    EXPECT_EQ(sys.ReadFile("C:\\log.txt"), "first run\r\nstill first\r\n");
  }
}

TEST(Modes, BinaryStreamsAreUntouched) {
  TempSystem sys;
  // Holds a CR LF, a lone LF and a final Ctrl-Z, which a text stream would change on reading or
  // writing. The length is given as 8 bytes.
  const std::string bytes("a\r\nb\nc\r\x1a", 8);
  File w(os2_fopen("C:\\b.bin", "w+b"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), w.get()), bytes.size());
  w.reset();
  EXPECT_EQ(sys.ReadFile("C:\\b.bin"), bytes);
  for (const char* mode : {"rb", "r+b"}) {
    File r(os2_fopen("C:\\b.bin", mode));
    ASSERT_NE(r, nullptr) << mode;
    EXPECT_EQ(ReadWithFgetc(r.get()), bytes) << mode;
  }
  File wb(os2_fopen("C:\\b2.bin", "wb"));
  ASSERT_NE(wb, nullptr);
  fputs("x\n", wb.get());
  wb.reset();
  EXPECT_EQ(sys.ReadFile("C:\\b2.bin"), "x\n");
}

TEST(Modes, RefusedModesAndPaths) {
  TempSystem sys;
  sys.WriteFile("C:\\Data\\f.txt", "f");
  // FindMode compares whole strings, so extra letters and another order are refused, even those
  // the host's fopen would take. The file exists, so EINVAL can only come from the mode.
  for (const char* mode : {"", "x", "rw", "wx", "rt", "r+t", "e", "re", "w++", "bw"}) {
    errno = 0;
    EXPECT_EQ(os2_fopen("C:\\Data\\f.txt", mode), nullptr) << mode;
    EXPECT_EQ(errno, EINVAL) << mode;
  }
  errno = 0;
  EXPECT_EQ(os2_fopen(nullptr, "r"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  // The directory cases fail at different steps: "C:\\" has an empty resolved name, "C:\\Data"
  // with "r" opens and is caught by fstat, and with "w" the host's open refuses it.
  struct Case {
    const char* path;
    const char* mode;
    int err;
  } cases[] = {
      {"C:\\Data\\missing.txt", "r", ENOENT},
      {"C:\\Data\\missing.txt", "r+", ENOENT},
      {"C:\\Missing\\new.txt", "w", ENOENT},
      {"C:\\Data\\bad|name", "w", EINVAL},
      {"Q:\\x.txt", "w", ENOENT},
      {"C:\\Data", "r", EISDIR},
      {"C:\\Data", "w", EISDIR},
      {"C:\\", "r", EISDIR},
  };
  for (const Case& c : cases) {
    errno = 0;
    File f(os2_fopen(c.path, c.mode));
    EXPECT_EQ(f, nullptr) << c.path << " " << c.mode;
    EXPECT_EQ(errno, c.err) << c.path << " " << c.mode;
  }
  EXPECT_EQ(sys.ReadFile("C:\\Data\\f.txt"), "f");

  sys.WriteFile("C:\\Data\\ro.txt", "keep");
  // os2_fopen tests the owner's write bit itself, so the refusals hold even when the tests run as
  // the super-user.
  ASSERT_EQ(chmod(sys.Host("C:\\Data\\ro.txt").c_str(), 0444), 0);
  for (const char* mode : {"w", "a", "r+", "w+", "wb", "r+b"}) {
    errno = 0;
    File f(os2_fopen("C:\\Data\\ro.txt", mode));
    EXPECT_EQ(f, nullptr) << mode;
    EXPECT_EQ(errno, EACCES) << mode;
  }
  EXPECT_EQ(sys.ReadFile("C:\\Data\\ro.txt"), "keep");
  // The write bit is checked only for modes that write, so reading still works.
  File ro(os2_fopen("C:\\Data\\ro.txt", "r"));
  EXPECT_NE(ro, nullptr);

  File ok(os2_fopen("c:/data/F.TXT", "r"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ReadWithFgetc(ok.get()), "f");
}

// ---- remove and rename ----

TEST(RemoveRename, Remove) {
  TempSystem sys;
  sys.WriteFile("C:\\Data\\f.txt", "f");
  EXPECT_EQ(os2_remove("c:\\data\\F.TXT"), 0);
  EXPECT_FALSE(sys.Exists("C:\\Data\\f.txt"));
  errno = 0;
  EXPECT_EQ(os2_remove("C:\\Data\\f.txt"), -1);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  // A folder is refused and kept, unlike with the host's remove, which deletes an empty one.
  EXPECT_EQ(os2_remove("C:\\Data"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(sys.Exists("C:\\Data"));
}

TEST(RemoveRename, RenameReplacesWithinADrive) {
  TempSystem sys;
  sys.WriteFile("C:\\Data\\inst001.tmp", "new");
  sys.WriteFile("C:\\Data\\inst002.tmp", "old");
  // The target exists under another case. Its entry is replaced and keeps its own spelling, so no
  // second name appears.
  EXPECT_EQ(os2_rename("C:\\Data\\INST001.TMP", "c:\\data\\inst002.TMP"), 0);
  EXPECT_FALSE(sys.Exists("C:\\Data\\inst001.tmp"));
  EXPECT_EQ(sys.ReadFile("C:\\Data\\inst002.tmp"), "new");
  EXPECT_FALSE(sys.Exists("C:\\Data\\inst002.TMP"));

  EXPECT_EQ(os2_rename("C:\\Data\\inst002.tmp", "C:\\Data\\Fresh.Name"), 0);
  EXPECT_EQ(sys.ReadFile("C:\\Data\\Fresh.Name"), "new");
  // Both names lead to the same entry, yet here the new spelling must win, unlike in the
  // replacement above.
  EXPECT_EQ(os2_rename("C:\\Data\\fresh.name", "C:\\Data\\FRESH.NAME"), 0) << "a change of case";
  EXPECT_EQ(sys.ReadFile("C:\\Data\\FRESH.NAME"), "new");
  EXPECT_FALSE(sys.Exists("C:\\Data\\Fresh.Name"));
}

TEST(RemoveRename, RenameRefusals) {
  TempSystem sys;
  sys.WriteFile("C:\\Data\\a.txt", "a");
  // D: has to exist, so that the first case fails for crossing drives and not for an unknown
  // drive.
  sys.LinkDrive('d', sys.Base() + "/ddisk");
  struct Case {
    const char* from;
    const char* to;
    int err;
  } cases[] = {
      {"C:\\Data\\a.txt", "D:\\a.txt", EXDEV},
      {"C:\\Data\\missing", "C:\\Data\\b.txt", ENOENT},
      {"C:\\Data\\a.txt", "C:\\Missing\\b.txt", ENOENT},
      {"C:\\Data\\a.txt", "C:\\Data\\b|c", EINVAL},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(os2_rename(c.from, c.to), -1) << c.from << " -> " << c.to;
    EXPECT_EQ(errno, c.err) << c.from << " -> " << c.to;
  }
  // A refused rename leaves the source as it was.
  EXPECT_EQ(sys.ReadFile("C:\\Data\\a.txt"), "a");
}

}  // namespace
