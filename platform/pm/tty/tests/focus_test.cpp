// The list keys: the first Down, Space or Home selects the first entry of a
// list with nothing selected; after that the keys move the selection.
#include <gtest/gtest.h>

#include "platform/pm/tty/focus.h"

namespace pm::tty {
namespace {

TEST(TtyListKeys, TheFirstKeySelectsTheFirstEntryThenTheKeysMove) {
  struct Case {
    ListKey key;
    LONG selection, count;
    LONG selects;
  };
  const Case cases[] = {
      {ListKey::Down, LIT_NONE, 1, 0},  // a list of one entry can be selected
      {ListKey::Space, LIT_NONE, 3, 0},
      {ListKey::Home, LIT_NONE, 3, 0},
      {ListKey::End, LIT_NONE, 3, 2},
      {ListKey::Up, LIT_NONE, 3, LIT_NONE},
      {ListKey::PageDown, LIT_NONE, 3, LIT_NONE},
      {ListKey::Down, LIT_NONE, 0, LIT_NONE},  // an empty list selects nothing
      {ListKey::Down, 0, 3, 1},
      {ListKey::Down, 2, 3, LIT_NONE},  // at the end: nothing more
      {ListKey::Up, 1, 3, 0},
      {ListKey::Up, 0, 3, LIT_NONE},
      {ListKey::Space, 1, 3, 1},  // the same entry again
      {ListKey::Home, 2, 3, 0},
      {ListKey::Home, 0, 3, LIT_NONE},
      {ListKey::End, 0, 3, 2},
      {ListKey::PageDown, 0, 10, 4},
      {ListKey::PageDown, 8, 10, 9},
      {ListKey::PageUp, 9, 10, 5},
      {ListKey::PageUp, 2, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << int(c.key) << " from " << c.selection << " of "
                                    << c.count);
    EXPECT_EQ(ListKeySelection(c.key, c.selection, c.count, 4), c.selects);
  }
}

}  // namespace
}  // namespace pm::tty
