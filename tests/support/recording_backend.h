// Back ends for tests that watch what the window system shows: the base that
// passes every notification on to another back end (pm/backend.h), so that
// a recorder overrides only what it records, and a recorder of message boxes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os2.h"
#include "platform/pm/backend.h"

namespace test_support {

using pm::ForwardingBackend;

struct Box {
  HWND owner;
  std::string caption, text;
  ULONG style;
};

// Answers every message box with OK and keeps what it showed; everything
// else goes to the default back end, which shows nothing.
class BoxRecorder : public pm::Backend {
 public:
  ULONG RunMessageBox(HWND owner, std::string_view text, std::string_view caption,
                      ULONG style) override {
    boxes.push_back({owner, std::string(caption), std::string(text), style});
    return MBID_OK;
  }
  std::vector<Box> boxes;
};

}  // namespace test_support
