// Comparing two pictures of the same frame (two backends, a window and a headless screenshot):
// how many pixels differ by more than a threshold in some channel, and by how much on average.
#pragma once

#include <string>

#include "engine/image.h"

namespace keyhole::testing {

struct PixelDifference {
  bool sameSize = false;
  double meanChannelDifference = 0;  // over all colour channels of all pixels, 0..255
  double fractionOver = 0;           // of the pixels differing by more than the threshold
  int largest = 0;
  std::string Describe() const;
};

// Colour channels only: alpha says nothing about what a window shows.
PixelDifference Compare(const engine::Image& a, const engine::Image& b, int threshold);
// The same over the rectangle [x0, x1) x [y0, y1) of rows from the top.
PixelDifference CompareRegion(const engine::Image& a, const engine::Image& b, int threshold, int x0,
                              int y0, int x1, int y1);

}  // namespace keyhole::testing
