// The canvas's fast paths for upright quads against a plain per-pixel reference: the same pixels
// covered (centre inside the quad), the same nearest texel, and the blend within one step of the
// exact value, across placements, scales, clips and tints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/image.h"

namespace keyhole::engine {
namespace {

// A test image with every kind of texel: opaque, clear and partly transparent.
Image Pattern(int w, int h) {
  Image image(w, h);
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      uint8_t alpha = (x + row) % 3 == 0 ? 255 : (x + row) % 3 == 1 ? 0 : 120;
      image.at(x, row) = {static_cast<uint8_t>(x * 37), static_cast<uint8_t>(row * 53),
                          static_cast<uint8_t>(200 - x * 7), alpha};
    }
  }
  return image;
}

float Exact(float src, float a, uint8_t dst) {
  return std::clamp(src * a + dst / 255.0f * (1.0f - a), 0.0f, 1.0f) * 255.0f;
}

// What a pixel must become: the straight definition, in floating point.
Canvas Reference(const Canvas& before, const Image* image, const Quad& quad, Color color,
                 const PixelRect* clip) {
  Canvas out = before;
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      if (clip && (x < clip->x0 || x >= clip->x1 || y < clip->y0 || y >= clip->y1)) continue;
      float u = (x + 0.5f - quad.origin.x) / quad.axisU.x;
      float v = (y + 0.5f - quad.origin.y) / quad.axisV.y;
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      float r = color.r, g = color.g, b = color.b, a = color.a;
      if (image) {
        int tx = std::min(image->width() - 1, static_cast<int>(u * image->width()));
        // Rows count down from the top: v's texel row mirrors its column's rule.
        int row = image->height() - 1 -
                  std::min(image->height() - 1, static_cast<int>(v * image->height()));
        Rgba8 t = image->at(tx, row);
        r *= t.r / 255.0f, g *= t.g / 255.0f, b *= t.b / 255.0f, a *= t.a / 255.0f;
      }
      if (a * 255.0f < 0.5f) continue;
      Rgba8& d = const_cast<Image&>(out.image()).at(x, out.height() - 1 - y);
      d = {static_cast<uint8_t>(std::lround(Exact(r, a, d.r))),
           static_cast<uint8_t>(std::lround(Exact(g, a, d.g))),
           static_cast<uint8_t>(std::lround(Exact(b, a, d.b))),
           static_cast<uint8_t>(
               std::lround(std::clamp(a + d.a / 255.0f * (1 - a), 0.0f, 1.0f) * 255.0f))};
    }
  }
  return out;
}

int LargestDifference(const Canvas& a, const Canvas& b) {
  int largest = 0;
  for (int row = 0; row < a.height(); ++row) {
    for (int x = 0; x < a.width(); ++x) {
      Rgba8 p = a.image().at(x, row), q = b.image().at(x, row);
      largest = std::max({largest, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                          std::abs(p.a - q.a)});
    }
  }
  return largest;
}

struct Case {
  const char* what;
  Quad quad;
  Color color;
  bool withImage;
  bool clipped;
};

TEST(Canvas, UprightDrawsMatchThePerPixelDefinition) {
  const Image sprite = Pattern(7, 5);
  const Color half = Color{1.0f, 0.5f, 0.25f, 0.6f};
  const Case cases[] = {
      {"one texel per pixel", Quad::Rect({3, 4}, {7, 5}), Color::White(), true, false},
      {"fractional origin", Quad::Rect({2.4f, 3.7f}, {7, 5}), Color::White(), true, false},
      {"scaled up", Quad::Rect({1.3f, 0.6f}, {17.5f, 12.25f}), Color::White(), true, false},
      {"scaled down", Quad::Rect({5, 5}, {3.2f, 2.1f}), Color::White(), true, false},
      {"partly off the canvas", Quad::Rect({-4.5f, 20}, {14, 10}), Color::White(), true, false},
      {"tinted and translucent", Quad::Rect({6, 2}, {11, 9}), half, true, false},
      {"clipped", Quad::Rect({0, 0}, {24, 24}), Color::White(), true, true},
      {"opaque fill", Quad::Rect({1.5f, 2.5f}, {9.2f, 4}), Color{0.2f, 0.4f, 0.9f, 1}, false,
       false},
      {"translucent fill", Quad::Rect({4, 1}, {13, 20}), half, false, false},
      {"clipped fill", Quad::Rect({-3, -3}, {40, 40}), half, false, true},
  };
  const PixelRect clip{5, 6, 15, 13};
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.Resize(24, 24);
    canvas.Clear(Color{0.1f, 0.3f, 0.5f, 1});
    canvas.FillQuad(Quad::Rect({0, 12}, {24, 12}), Color{0.9f, 0.8f, 0.1f, 0.5f});
    Canvas expected = Reference(canvas, c.withImage ? &sprite : nullptr, c.quad, c.color,
                                c.clipped ? &clip : nullptr);
    if (c.clipped) canvas.SetClip(clip);
    if (c.withImage) {
      canvas.DrawImage(sprite, c.quad, c.color);
    } else {
      canvas.FillQuad(c.quad, c.color);
    }
    EXPECT_LE(LargestDifference(canvas, expected), 1) << c.what;
  }
}

TEST(Canvas, RotatedDrawsCoverTheSamePixelsAsUprightOnesAtAQuarterTurn) {
  // A quarter turn is upright in shape but takes the general path (axes swapped).
  Image opaque(4, 4, {250, 10, 10, 255});
  Canvas upright, turned;
  for (Canvas* c : {&upright, &turned}) {
    c->Resize(16, 16);
    c->Clear(Color::Black());
  }
  upright.DrawImage(opaque, Quad::Rect({3, 3}, {8, 8}));
  turned.DrawImage(opaque, Quad{{11, 3}, {0, 8}, {-8, 0}});
  EXPECT_EQ(LargestDifference(upright, turned), 0);
}

}  // namespace
}  // namespace keyhole::engine
