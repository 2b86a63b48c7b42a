// Our icon format and the installer's icon.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "formats/icon.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::ReadBytes;

// Checks the icon codec from both sides: the installer's stored icon must decode to a real picture
// and match the generator's output byte for byte, and small hand-made images must survive encoding
// and decoding. The refusal cases start from one valid encoding and damage it one way at a time,
// so each failure comes from a single fault.
const std::string kIcon = VORBEX_SOURCE_DIR "/resources/vorbex.ico";

TEST(Icon, TheInstallersIconHasA32And16PixelPicture) {
  std::vector<uint8_t> bytes = ReadBytes(kIcon);
  EXPECT_GT(bytes.size(), 5000u);
  EXPECT_LT(bytes.size(), 6144u);
  std::vector<formats::IconImage> images;
  ASSERT_TRUE(formats::DecodeIcon(bytes, images));
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].width, 32);
  EXPECT_EQ(images[0].height, 32);
  EXPECT_EQ(images[1].width, 16);
  // A picture: transparent corners, opaque colour in the middle.
  const auto& big = images[0];
  // Rows are 32 pixels of 4 bytes with alpha last, so px(16, 22) starts at byte (22 * 32 + 16) * 4
  // = 2880.
  auto px = [&](int x, int y) { return &big.rgba[(size_t(y) * 32 + x) * 4]; };
  EXPECT_EQ(px(0, 0)[3], 0);
  EXPECT_EQ(px(31, 0)[3], 0);
  EXPECT_EQ(px(16, 22)[3], 255);
  int opaque = 0, colours = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (px(x, y)[3] == 255) {
        ++opaque;
        // Greys have three equal channels, so only opaque pixels with an actual hue count here.
        if (px(x, y)[0] != px(x, y)[1] || px(x, y)[1] != px(x, y)[2]) ++colours;
      }
  EXPECT_GT(opaque, 300);
  EXPECT_GT(colours, 300);
}

TEST(Icon, TheCommittedIconIsTheGeneratorsOutput) {
  test_support::ScratchDir dir("icon-test");
  std::string out = dir / "vorbex.ico";
  int st = std::system((std::string(ICON_GEN_PATH) + " " + out).c_str());
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  std::vector<uint8_t> made = ReadBytes(out);
  EXPECT_EQ(made, ReadBytes(kIcon)) << "run vorbex-icon-gen resources/vorbex.ico";
}

TEST(Icon, EncodeDecodeRoundTrip) {
  formats::IconImage a{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}}, b{1, 1, {9, 9, 9, 255}};
  std::vector<uint8_t> bytes = formats::EncodeIcon({a, b});
  // A 6-byte header, then for each image 4 bytes of dimensions and 4 per pixel: 8 for the 2x1
  // image, 4 for the 1x1, 26 in all.
  EXPECT_EQ(bytes.size(), 6u + 4 + 8 + 4 + 4);
  std::vector<formats::IconImage> got;
  ASSERT_TRUE(formats::DecodeIcon(bytes, got));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].rgba, a.rgba);
  EXPECT_EQ(got[1].width, 1);
  EXPECT_EQ(formats::PickIconImage(got, 1), &got[1]);
  EXPECT_EQ(formats::PickIconImage(got, 2), &got[0]);
  // No image is 64 wide, so the widest one is expected.
  EXPECT_EQ(formats::PickIconImage(got, 64), &got[0]);
  EXPECT_EQ(formats::PickIconImage({}, 16), nullptr);
}

TEST(Icon, MalformedFilesAreRefused) {
  std::vector<uint8_t> good = formats::EncodeIcon({{2, 2, std::vector<uint8_t>(16, 7)}});
  // Patches one byte of a copy. Width starts at byte 6, low byte first, so a 2 at byte 7 turns
  // width 2 into 2 + 2 * 256 = 514.
  auto with = [&](size_t at, uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  const std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  auto longer = good;
  longer.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"magic", with(3, '2')},
      {"no images", with(4, 0)},
      {"too many images", with(4, 9)},
      {"more images than data", with(4, 2)},
      {"zero width", with(6, 0)},
      {"width over 256", with(7, 2)},
      {"zero height", with(8, 0)},
      {"short pixels", cut},
      {"bytes after the images", longer},
  };
  std::vector<formats::IconImage> images;
  // Leaves an image in the vector, so the first refused case also proves that a failed decode
  // empties its output.
  ASSERT_TRUE(formats::DecodeIcon(good, images));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(formats::DecodeIcon(c.bytes, images));
    EXPECT_TRUE(images.empty());
  }
}

}  // namespace
