// The seam between a program and a shared object it carries (built by
// cmake/plugin.cmake as the window back end is): one C++ runtime for both,
// so exceptions cross in both directions with their types, destructors run
// on the other side's frames, and a string allocated on one side is freed
// on the other.
#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Seam {
  void* handle = dlopen(VORBEX_SEAM_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  template <typename F>
  F Get(const char* name) {
    return reinterpret_cast<F>(handle ? dlsym(handle, name) : nullptr);
  }
};

Seam& Plugin() {
  static Seam seam;
  return seam;
}

TEST(PluginSeam, TheObjectLoadsAndOffersItsEntries) {
  ASSERT_NE(Plugin().handle, nullptr) << dlerror();
  EXPECT_NE(Plugin().Get<void (*)()>("seam_throw"), nullptr);
}

TEST(PluginSeam, AnExceptionThrownThereIsCaughtHereByItsType) {
  auto seamThrow = Plugin().Get<void (*)(const char*)>("seam_throw");
  ASSERT_NE(seamThrow, nullptr);
  try {
    seamThrow("from the object");
    FAIL() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "from the object");
  }
  // And by a base class.
  EXPECT_THROW(seamThrow("again"), std::exception);
}

TEST(PluginSeam, AnExceptionFromHerePassesThroughTheObjectsFrames) {
  auto callThrough = Plugin().Get<void (*)(void (*)(), int*)>("seam_call_through");
  ASSERT_NE(callThrough, nullptr);
  int destroyed = 0;
  try {
    callThrough([] { throw std::logic_error("from the program"); }, &destroyed);
    FAIL() << "nothing thrown";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "from the program");
  }
  EXPECT_EQ(destroyed, 1) << "the object's destructor did not run while unwinding";
}

TEST(PluginSeam, StringsAllocatedOnOneSideAreFreedOnTheOther) {
  auto fill = Plugin().Get<void (*)(std::string&, int)>("seam_fill");
  auto make = Plugin().Get<std::string* (*)(const char*)>("seam_make");
  ASSERT_NE(fill, nullptr);
  ASSERT_NE(make, nullptr);
  for (int count : {0, 5, 15, 16, 100, 100000}) {
    std::string s = "held by the program, long enough to be on the heap";
    fill(s, count);
    ASSERT_EQ(s.size(), static_cast<size_t>(count) + 1);
    EXPECT_EQ(s.back(), '!');
    s += std::string(1000, 'y');  // grown and freed here
  }
  std::string* made = make("made there, longer than the short-string buffer");
  EXPECT_EQ(*made, "made there, longer than the short-string buffer");
  delete made;
}

}  // namespace
