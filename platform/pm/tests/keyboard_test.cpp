// The window system's keyboard rules: list box keys, Enter, box buttons.
#include "platform/pm/keyboard.h"

#include "platform/pm/tests/pm_fixture.h"

namespace pm::testing {
namespace {

TEST(ListKeyTarget, FollowsTheListBoxRules) {
  struct Case {
    LONG count, selection;
    ListKey key;
    LONG want;
  };
  constexpr LONG kNone = LIT_NONE;
  const Case cases[] = {
      // Nothing selected: Down, Space, Home and Page Down take the first
      // entry, End the last, Up and Page Up nothing.
      {1, kNone, ListKey::Down, 0},   {1, kNone, ListKey::Space, 0},
      {1, kNone, ListKey::Home, 0},   {1, kNone, ListKey::End, 0},
      {1, kNone, ListKey::Up, kNone}, {3, kNone, ListKey::Down, 0},
      {3, kNone, ListKey::End, 2},    {3, kNone, ListKey::PageUp, kNone},
      {3, kNone, ListKey::PageDown, 0},
      // Then one entry at a time, stopping at the ends.
      {3, 0, ListKey::Down, 1},       {3, 1, ListKey::Down, 2},
      {3, 2, ListKey::Down, 2},       {3, 1, ListKey::Up, 0},
      {3, 0, ListKey::Up, 0},         {3, 1, ListKey::Space, 1},
      {3, 2, ListKey::Home, 0},       {3, 0, ListKey::End, 2},
      {10, 1, ListKey::PageDown, 5},  {10, 8, ListKey::PageDown, 9},
      {10, 6, ListKey::PageUp, 2},    {10, 2, ListKey::PageUp, 0},
      // An empty list selects nothing; a stale selection counts as none.
      {0, kNone, ListKey::Down, kNone}, {0, kNone, ListKey::End, kNone},
      {2, 5, ListKey::Down, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListKeyTarget(c.count, c.selection, c.key, 4), c.want)
        << "count " << c.count << " selection " << c.selection << " key " << int(c.key);
  }
}

class KeyboardTest : public PmTest {
 protected:
  void Load(uint32_t cancelExtraStyle = 0) {
    DialogTemplate t = TestTemplate();
    for (TemplateItem& c : t.frame.children) {
      if (c.id == kCancel) c.style |= cancelExtraStyle;
    }
    InstallTemplate(t);
    StartHeadless({});
    dialog_ = LoadTestDialog();
    ASSERT_NE(dialog_, NULLHANDLE);
    list_ = WinWindowFromID(dialog_, kList);
    Received().clear();
  }
  void Insert(const char* text) {
    WinSendMsg(list_, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text));
  }
  LONG Selection() {
    return LONGFROMMR(WinSendMsg(list_, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
  }
  // The commands waiting in the queue, taken out. (Not by running the loop:
  // at the end of its script the headless user closes the dialog, which
  // would post a Cancel of its own.)
  std::vector<ULONG> Commands() {
    std::vector<ULONG> ids;
    QMSG q;
    while (WinPeekMsg(0, &q, NULLHANDLE, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
      ids.push_back(SHORT1FROMMP(q.mp1));
    }
    return ids;
  }
  HWND dialog_ = NULLHANDLE;
  HWND list_ = NULLHANDLE;
};

TEST_F(KeyboardTest, AKeyThatSelectsNotifiesTheOwnerAsAClickWould) {
  Load();
  Insert("C:\\OS2\\HELP");
  EXPECT_EQ(UserListKey(list_, ListKey::Down, 1), InputResult::Done);
  EXPECT_EQ(Selection(), 0);
  const std::vector<Msg> selected = {{WM_CONTROL, kList | (LN_SELECT << 16), list_}};
  EXPECT_EQ(Received(), selected);
  // Down on the last entry moves nothing and tells nobody.
  Received().clear();
  EXPECT_EQ(UserListKey(list_, ListKey::Down, 1), InputResult::Done);
  EXPECT_TRUE(Received().empty());
  // Space picks the selected entry again, as a click on it does.
  EXPECT_EQ(UserListKey(list_, ListKey::Space, 1), InputResult::Done);
  EXPECT_EQ(Received(), selected);
}

TEST_F(KeyboardTest, ADisabledListTakesNoKeys) {
  Load();
  Insert("a");
  WinEnableWindow(list_, FALSE);
  EXPECT_EQ(UserListKey(list_, ListKey::Down, 1), InputResult::Disabled);
  EXPECT_EQ(UserListKey(list_, ListKey::Up, 1), InputResult::Disabled);
  EXPECT_EQ(Selection(), LIT_NONE);
  EXPECT_EQ(UserListKey(WinWindowFromID(dialog_, kOk), ListKey::Down, 1),
            InputResult::NoSuchControl);
}

TEST_F(KeyboardTest, EnterPressesTheFocusedPushButtonElseTheDefaultOne) {
  Load(BS_DEFAULT);
  const HWND ok = WinWindowFromID(dialog_, kOk);
  const HWND cancel = WinWindowFromID(dialog_, kCancel);
  const HWND later = WinWindowFromID(dialog_, kLater);  // disabled
  const HWND option = WinWindowFromID(dialog_, kOption);
  struct Case {
    HWND focus;
    std::vector<ULONG> commands;
  };
  const Case cases[] = {
      {ok, {kOk}},             // the focused button, not the default one
      {cancel, {kCancel}},
      {list_, {kCancel}},      // focus on a control that is not a push button
      {option, {kCancel}},
      {0, {kCancel}},
      {later, {kCancel}},      // a disabled button cannot have been pressed
  };
  const MRESULT checkBefore = WinSendMsg(option, BM_QUERYCHECK, MPVOID, MPVOID);
  for (const Case& c : cases) {
    Received().clear();
    EXPECT_EQ(UserEnter(dialog_, c.focus), InputResult::Done);
    EXPECT_EQ(Commands(), c.commands) << "focus " << c.focus;
  }
  // Enter never toggles a check box.
  EXPECT_EQ(WinSendMsg(option, BM_QUERYCHECK, MPVOID, MPVOID), checkBefore);
}

TEST_F(KeyboardTest, EnterWithoutADefaultButtonPressesNothing) {
  Load();
  EXPECT_EQ(UserEnter(dialog_, list_), InputResult::NoSuchControl);
  EXPECT_EQ(UserEnter(dialog_, 0), InputResult::NoSuchControl);
  EXPECT_TRUE(Commands().empty());
  // A button of another dialog is not this one's.
  EXPECT_EQ(UserEnter(HWND(0x12345), WinWindowFromID(dialog_, kOk)),
            InputResult::NoSuchControl);
}

TEST(BoxButtons, FirstIsTheDefault) {
  ASSERT_EQ(BoxButtons(MB_OKCANCEL | MB_WARNING).size(), 2u);
  EXPECT_EQ(BoxButtons(MB_OKCANCEL | MB_WARNING)[0].answer, ULONG(MBID_OK));
  EXPECT_EQ(BoxButtons(MB_OKCANCEL)[1].answer, ULONG(MBID_CANCEL));
  EXPECT_EQ(BoxButtons(MB_OK | MB_ERROR).size(), 1u);
  EXPECT_EQ(BoxButtons(MB_YESNOCANCEL).size(), 3u);
  // Every box can be answered as closing it answers.
  for (ULONG style = 0; style <= MB_ENTERCANCEL; ++style) {
    bool found = false;
    for (const BoxButton& b : BoxButtons(style)) found |= b.answer == BoxAnswer(style, false);
    EXPECT_TRUE(found) << style;
  }
}

TEST(BoxButtons, TheDefaultIsTheOneTheStyleNames) {
  struct Case {
    ULONG style;
    size_t want;
  };
  const Case cases[] = {
      {MB_YESNOCANCEL, 0},
      {MB_YESNOCANCEL | MB_DEFBUTTON1, 0},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, 1},
      {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_WARNING, 2},
      {MB_OKCANCEL | MB_DEFBUTTON2, 1},
      {MB_OKCANCEL | MB_DEFBUTTON3, 1},  // fewer buttons: the last
      {MB_OK | MB_DEFBUTTON2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultBoxButton(c.style, BoxButtons(c.style).size()), c.want) << c.style;
  }
  EXPECT_EQ(DefaultBoxButton(MB_DEFBUTTON2, 0), 0u);
}

TEST(BoxButtons, AFirstLetterNamesItsButton) {
  const std::vector<BoxButton> yesNoCancel = BoxButtons(MB_YESNOCANCEL);
  const std::vector<BoxButton> retry = BoxButtons(MB_ABORTRETRYIGNORE);
  EXPECT_EQ(BoxButtonOfLetter(yesNoCancel, U'y'), 0);
  EXPECT_EQ(BoxButtonOfLetter(yesNoCancel, U'N'), 1);
  EXPECT_EQ(BoxButtonOfLetter(yesNoCancel, U'c'), 2);
  EXPECT_EQ(BoxButtonOfLetter(yesNoCancel, U'o'), -1);
  EXPECT_EQ(BoxButtonOfLetter(retry, U'i'), 2);
  EXPECT_EQ(BoxButtonOfLetter(retry, U' '), -1);
  EXPECT_EQ(BoxButtonOfLetter({}, U'o'), -1);
}

}  // namespace
}  // namespace pm::testing
