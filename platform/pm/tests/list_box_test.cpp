// The list box's messages as the installer uses them: sorted insertion,
// search, selection and its notification, item text queries.
#include <cstring>

#include "platform/pm/tests/pm_fixture.h"

namespace pm::testing {
namespace {

// Each test gets a freshly loaded dialog with an empty list box and drives it by LM_ messages.
class ListBoxTest : public PmTest {
 protected:
  // The base SetUp installs the template and the backend has to be set before the dialog is
  // loaded. Received() is cleared last: loading sends the dialog messages of its own, which would
  // break the exact comparisons below.
  void SetUp() override {
    PmTest::SetUp();
    StartHeadless({});
    dialog_ = LoadTestDialog();
    ASSERT_NE(dialog_, NULLHANDLE);
    list_ = WinWindowFromID(dialog_, kList);
    ASSERT_NE(list_, NULLHANDLE);
    Received().clear();
  }
  // Gives the index the entry landed at, or LIT_ERROR. The position is an index or one of the LIT_
  // constants.
  LONG Insert(LONG where, const char* text) {
    return LONGFROMMR(WinSendMsg(list_, LM_INSERTITEM, MPFROMSHORT(where), MPFROMP(text)));
  }
  // Reads each entry through a 64-byte buffer, so a text of more than 63 characters would come
  // back cut.
  std::vector<std::string> Items() {
    std::vector<std::string> items;
    LONG n = LONGFROMMR(WinSendMsg(list_, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (LONG i = 0; i < n; ++i) {
      char buf[64];
      WinSendMsg(list_, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), MPFROMP(buf));
      items.push_back(buf);
    }
    return items;
  }
  LONG Selection() {
    return LONGFROMMR(WinSendMsg(list_, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
  }
  HWND dialog_ = NULLHANDLE;
  HWND list_ = NULLHANDLE;
};

TEST_F(ListBoxTest, SelectingNotifiesTheOwnerBeforeTheMessageReturns) {
  Insert(LIT_END, "C:\\OS2\\HELP");
  Insert(LIT_END, "D:\\TOOLS\\HELP");
  MRESULT r = WinSendMsg(list_, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  // The marker goes in after WinSendMsg has returned. A notification that was posted rather than
  // sent would be missing from the record or stand after the marker, and the comparison would
  // fail.
  Mark();
  EXPECT_EQ(LONGFROMMR(r), TRUE);
  const std::vector<Msg> expected = {
      {WM_CONTROL, kList | (LN_SELECT << 16), list_},
      {kMarker, 0, 0},
  };
  EXPECT_EQ(Received(), expected);
  EXPECT_EQ(Selection(), 1);
}

TEST_F(ListBoxTest, TheOwnerSeesTheNewSelectionDuringTheNotification) {
  Insert(LIT_END, "a");
  Insert(LIT_END, "b");
  // No selection query gives -100, so a notification that never came is told apart from one that
  // came too early, which would leave LIT_NONE here.
  LONG seen = -100;
  OnReceive() = [&](HWND, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == LN_SELECT)
      seen = LONGFROMMR(WinSendMsg(HWNDFROMMP(mp2), LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
  };
  WinSendMsg(list_, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  EXPECT_EQ(seen, 1);
}

// With one entry only index 0 is valid: 1 is just past the end, -2 below the start. Entry 0 is
// selected first to show that a failed selection does not drop it.
TEST_F(ListBoxTest, SelectingOutOfRangeFailsAndChangesNothing) {
  Insert(LIT_END, "only");
  WinSendMsg(list_, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  Received().clear();
  for (LONG bad : {1, 5, -2}) {
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list_, LM_SELECTITEM, MPFROMSHORT(bad), MPFROMSHORT(TRUE))),
              FALSE)
        << bad;
  }
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(Selection(), 0);
}

TEST_F(ListBoxTest, QueryingTheSelectionWithNoneSelectedGivesNone) {
  EXPECT_EQ(Selection(), LIT_NONE);
  Insert(LIT_END, "x");
  EXPECT_EQ(Selection(), LIT_NONE);
  WinSendMsg(list_, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  EXPECT_EQ(Selection(), 0);
  WinSendMsg(list_, LM_DELETEALL, MPVOID, MPVOID);
  EXPECT_EQ(Selection(), LIT_NONE);
  EXPECT_TRUE(Items().empty());
}

TEST_F(ListBoxTest, SortedInsertionPlacesAfterEqualTextsIgnoringCase) {
  struct Step {
    LONG where;
    const char* text;
    LONG index;
  };
  // The steps build on each other. The first six leave six entries, so A goes to index 6;
  // inserting at 2 moves it to 7, and 99, past the end of eight entries, appends at 8.
  const Step steps[] = {
      {LIT_SORTASCENDING, "D:\\TOOLS\\HELP", 0},
      {LIT_SORTASCENDING, "C:\\OS2\\HELP", 0},
      {LIT_SORTASCENDING, "c:\\os2\\help", 1},  // equal ignoring case: after the first
      {LIT_SORTASCENDING, "C:\\OS2\\HELP", 2},  // and after every equal one
      {LIT_SORTASCENDING, "d:\\a", 3},          // 'a' < 't' though 'd' > 'D' in code order
      {LIT_SORTASCENDING, "   ", 0},            // blanks sort first
      {LIT_END, "A", 6},
      {2, "inserted", 2},
      {99, "beyond", 8},
  };
  for (const Step& s : steps) EXPECT_EQ(Insert(s.where, s.text), s.index) << s.text;
  const std::vector<std::string> expected = {
      "   ", "C:\\OS2\\HELP", "inserted", "c:\\os2\\help", "C:\\OS2\\HELP", "d:\\a",
      "D:\\TOOLS\\HELP", "A", "beyond"};
  EXPECT_EQ(Items(), expected);
  EXPECT_EQ(Insert(LIT_END, nullptr), LIT_ERROR);
  EXPECT_EQ(Insert(-7, "bad"), LIT_ERROR);
}

// The selection follows the entry, not the index: a goes in at 0 and pushes the selected m to 1,
// while z lands at 2, behind it, and moves nothing.
TEST_F(ListBoxTest, InsertingBeforeTheSelectionKeepsTheSameEntrySelected) {
  Insert(LIT_END, "m");
  WinSendMsg(list_, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  Insert(LIT_SORTASCENDING, "a");
  EXPECT_EQ(Selection(), 1);
  Insert(LIT_SORTASCENDING, "z");
  EXPECT_EQ(Selection(), 1);
}

TEST_F(ListBoxTest, SearchFollowsItsFlags) {
  for (const char* item : {"c:\\os2\\help", "C:\\OS2\\HELP", "D:\\TOOLS\\HELP"}) Insert(LIT_END, item);
  struct Case {
    USHORT flags;
    SHORT start;
    const char* text;
    LONG expected;
  };
  // A search begins behind the start entry and wraps, so from 1 it tries 2 and then 0. LIT_NONE
  // means a valid search without a match; LIT_ERROR means a bad request, such as start 3 in a list
  // of three or prefix and substring together.
  const Case cases[] = {
      {LSS_CASESENSITIVE, LIT_FIRST, "C:\\OS2\\HELP", 1},
      {LSS_CASESENSITIVE, LIT_FIRST, "C:\\OS2\\HEL", LIT_NONE},   // whole text only
      {LSS_CASESENSITIVE, LIT_FIRST, "C:\\OS2\\HELP ", LIT_NONE},
      {LSS_CASESENSITIVE, LIT_FIRST, "d:\\tools\\help", LIT_NONE},
      {0, LIT_FIRST, "d:\\tools\\help", 2},
      {0, LIT_FIRST, "C:\\OS2\\HELP", 0},                         // first match ignoring case
      {0, 0, "C:\\OS2\\HELP", 1},                                 // after the start entry
      {0, 1, "C:\\OS2\\HELP", 0},                                 // and round to the start
      {LSS_PREFIX, LIT_FIRST, "d:\\TO", 2},
      {LSS_PREFIX | LSS_CASESENSITIVE, LIT_FIRST, "C:", 1},
      {LSS_SUBSTRING, LIT_FIRST, "TOOLS", 2},
      {LSS_SUBSTRING | LSS_CASESENSITIVE, LIT_FIRST, "os2", 0},
      {LSS_SUBSTRING | LSS_CASESENSITIVE, LIT_FIRST, "Os2", LIT_NONE},
      {LSS_SUBSTRING | LSS_PREFIX, LIT_FIRST, "C", LIT_ERROR},
      {0x0010, LIT_FIRST, "C", LIT_ERROR},
      {LSS_CASESENSITIVE, 3, "C", LIT_ERROR},
      {LSS_CASESENSITIVE, -2, "C", LIT_ERROR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list_, LM_SEARCHSTRING, MPFROM2SHORT(c.flags, c.start),
                                    MPFROMP(c.text))),
              c.expected)
        << "flags " << c.flags << " start " << c.start << " text " << c.text;
  }
  EXPECT_EQ(LONGFROMMR(WinSendMsg(list_, LM_SEARCHSTRING,
                                  MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPVOID)),
            LIT_ERROR);
  WinSendMsg(list_, LM_DELETEALL, MPVOID, MPVOID);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(list_, LM_SEARCHSTRING,
                                  MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP("C"))),
            LIT_NONE);
}

TEST_F(ListBoxTest, ItemTextIsCutToTheBuffer) {
  Insert(LIT_END, "C:\\OS2\\HELP");
  struct Case {
    USHORT cch;
    const char* expected;
    LONG length;
  };
  // The buffer size counts the terminating zero, the returned length does not. The 11-character
  // text needs 12; with 11 it is cut to 10 characters, and with 1 only the terminator fits.
  const Case cases[] = {{260, "C:\\OS2\\HELP", 11}, {12, "C:\\OS2\\HELP", 11},
                        {11, "C:\\OS2\\HEL", 10},   {5, "C:\\O", 4},
                        {1, "", 0}};
  for (const Case& c : cases) {
    char buf[300];
    std::memset(buf, 'Z', sizeof buf);
    LONG n = LONGFROMMR(WinSendMsg(list_, LM_QUERYITEMTEXT, MPFROM2SHORT(0, c.cch), MPFROMP(buf)));
    EXPECT_EQ(n, c.length) << c.cch;
    EXPECT_STREQ(buf, c.expected) << c.cch;
    // The terminator is at buf[length], so the byte behind it must still hold the fill. For a size
    // of 5 these are buf[4] and buf[5].
    EXPECT_EQ(buf[c.length + 1], 'Z') << "wrote past the terminator, cch " << c.cch;
  }
  char buf[8];
  std::memset(buf, 'Z', sizeof buf);
  // Size 0 leaves no room even for the terminator, so nothing is written. A bad index gives an
  // empty string and length 0 here, but LIT_ERROR from LM_QUERYITEMTEXTLENGTH.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(list_, LM_QUERYITEMTEXT, MPFROM2SHORT(0, 0), MPFROMP(buf))), 0);
  EXPECT_EQ(buf[0], 'Z');
  EXPECT_EQ(LONGFROMMR(WinSendMsg(list_, LM_QUERYITEMTEXT, MPFROM2SHORT(4, 8), MPFROMP(buf))), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(LONGFROMMR(WinSendMsg(list_, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(0), MPVOID)), 11);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(list_, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(1), MPVOID)),
            LIT_ERROR);
}

TEST_F(ListBoxTest, ChangesReachTheTranscriptOnlyWhenTheyHappen) {
  WinSendMsg(list_, LM_DELETEALL, MPVOID, MPVOID);  // already empty: nothing to tell
  Insert(LIT_SORTASCENDING, "b");
  Insert(LIT_SORTASCENDING, "a");
  WinSendMsg(list_, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  // Selecting the entry that is already selected adds no line.
  WinSendMsg(list_, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  // The selected b moves from 1 to 0 when a goes, which is why the redrawn list ends with select
  // 0.
  WinSendMsg(list_, LM_DELETEITEM, MPFROMSHORT(0), MPVOID);
  WinSendMsg(list_, LM_DELETEALL, MPVOID, MPVOID);
  const std::vector<std::string> expected = {
      "list 1002 insert 0 b", "list 1002 insert 0 a", "list 1002 select 1",
      // a deletion is told as the list drawn anew
      "list 1002 clear", "list 1002 insert 0 b", "list 1002 select 0",
      "list 1002 clear"};
  EXPECT_EQ(TranscriptFrom("list 1002 insert 0 b"), expected);
}

}  // namespace
}  // namespace pm::testing
