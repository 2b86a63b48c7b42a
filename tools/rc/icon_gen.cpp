// Draws the installer's icon (an open carton with a green arrow going into
// it) and writes it in our icon format (formats/icon.h): a 32 x 32 and a
// 16 x 16 image. resources/vorbex.ico is its output, committed; run
//   vorbex-icon-gen resources/vorbex.ico
// when the picture here changes.
#include <cmath>
#include <cstdio>
#include <vector>

#include "formats/icon.h"

namespace {

struct Pt {
  double x, y;
};
struct Rgba {
  double r, g, b, a;
};

struct Shape {
  std::vector<Pt> polygon;  // in a 32 x 32 square, y down
  Rgba colour;
};

bool Inside(const std::vector<Pt>& poly, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Pt &a = poly[i], &b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

std::vector<Shape> Picture() {
  const Rgba kInside{0.36, 0.22, 0.10, 1}, kFront{0.80, 0.55, 0.26, 1}, kSide{0.64, 0.42, 0.19, 1},
      kFlapL{0.72, 0.49, 0.22, 1}, kFlapR{0.88, 0.64, 0.34, 1}, kLabel{0.96, 0.93, 0.84, 1},
      kTape{0.55, 0.35, 0.15, 1}, kArrowEdge{0.05, 0.33, 0.10, 1}, kArrow{0.22, 0.70, 0.27, 1},
      kShadow{0, 0, 0, 0.25};
  return {
      {{{5, 29}, {28, 29}, {30, 31}, {7, 31}}, kShadow},
      {{{7, 15}, {25, 15}, {22, 11}, {10, 11}}, kInside},
      {{{7, 15}, {10, 11}, {2.5, 9.5}, {1, 13}}, kFlapL},
      {{{25, 15}, {22, 11}, {29.5, 9.5}, {31, 13}}, kFlapR},
      {{{7, 15}, {25, 15}, {25, 29}, {7, 29}}, kFront},
      {{{21, 15}, {25, 15}, {25, 29}, {21, 29}}, kSide},
      {{{14.5, 15}, {17.5, 15}, {17.5, 19}, {14.5, 19}}, kTape},
      {{{9.5, 21}, {18.5, 21}, {18.5, 26}, {9.5, 26}}, kLabel},
      // The arrow: a dark edge, then the green body inset by a pixel.
      {{{12, 0.5}, {20, 0.5}, {20, 8}, {24.5, 8}, {16, 18}, {7.5, 8}, {12, 8}}, kArrowEdge},
      {{{13.2, 1.6}, {18.8, 1.6}, {18.8, 9.2}, {22.1, 9.2}, {16, 16.4}, {9.9, 9.2}, {13.2, 9.2}},
       kArrow},
  };
}

// Each pixel is the average of 8 x 8 samples, painted shape over shape.
formats::IconImage Render(int size) {
  const int kSub = 8;
  auto shapes = Picture();
  formats::IconImage img;
  img.width = img.height = size;
  img.rgba.resize(size_t(size) * size * 4);
  double scale = 32.0 / size;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          double x = (px + (sx + 0.5) / kSub) * scale, y = (py + (sy + 0.5) / kSub) * scale;
          Rgba c{0, 0, 0, 0};
          for (const auto& s : shapes) {
            if (!Inside(s.polygon, x, y)) continue;
            double sa = s.colour.a;
            c = {s.colour.r * sa + c.r * (1 - sa), s.colour.g * sa + c.g * (1 - sa),
                 s.colour.b * sa + c.b * (1 - sa), sa + c.a * (1 - sa)};
          }
          r += c.r;
          g += c.g;
          b += c.b;
          a += c.a;
        }
      }
      double n = kSub * kSub;
      uint8_t* p = &img.rgba[(size_t(py) * size + px) * 4];
      double alpha = a / n;
      auto channel = [&](double premultiplied) {
        return uint8_t(alpha > 0 ? std::lround(255 * (premultiplied / n) / alpha) : 0);
      };
      p[0] = channel(r);
      p[1] = channel(g);
      p[2] = channel(b);
      p[3] = uint8_t(std::lround(255 * alpha));
    }
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorbex-icon-gen OUT.ico\n");
    return 2;
  }
  std::vector<uint8_t> bytes = formats::EncodeIcon({Render(32), Render(16)});
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
