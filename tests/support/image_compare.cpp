/*
 * Measures how far two images differ by walking a rectangle of pixels and gathering the largest,
 * average and over-threshold colour differences. The whole-image comparison is the region one
 * given the full bounds, and the result can describe itself in words for a failure message.
 */
#include "tests/support/image_compare.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace keyhole::testing {

std::string PixelDifference::Describe() const {
  if (!sameSize) return "the pictures differ in size";
  std::ostringstream out;
  out << "mean channel difference " << meanChannelDifference << ", " << fractionOver * 100.0
      << "% of the pixels over the threshold, largest " << largest;
  return out.str();
}

PixelDifference CompareRegion(const engine::Image& a, const engine::Image& b, int threshold, int x0,
                              int y0, int x1, int y1) {
  PixelDifference d;
  // The other figures stay zero here, so a caller must check sameSize before reading them.
  if (a.width() != b.width() || a.height() != b.height()) return d;
  d.sameSize = true;
  x0 = std::max(0, x0), y0 = std::max(0, y0);
  x1 = std::min(a.width(), x1), y1 = std::min(a.height(), y1);
  long over = 0, pixels = 0;
  double sum = 0;
  for (int row = y0; row < y1; ++row) {
    for (int x = x0; x < x1; ++x) {
      const engine::Rgba8 p = a.at(x, row), q = b.at(x, row);
      const int dr = std::abs(p.r - q.r), dg = std::abs(p.g - q.g), db = std::abs(p.b - q.b);
      const int most = std::max({dr, dg, db});
      d.largest = std::max(d.largest, most);
      // With threshold 8, channel differences 3, 0 and 9 count the pixel once and add 12 to the
      // sum, a mean of 4.
      over += most > threshold;
      sum += dr + dg + db;
      ++pixels;
    }
  }
  if (pixels > 0) {
    d.meanChannelDifference = sum / (3.0 * static_cast<double>(pixels));
    d.fractionOver = static_cast<double>(over) / static_cast<double>(pixels);
  }
  return d;
}

PixelDifference Compare(const engine::Image& a, const engine::Image& b, int threshold) {
  return CompareRegion(a, b, threshold, 0, 0, a.width(), a.height());
}

}  // namespace keyhole::testing
