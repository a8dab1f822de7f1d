// Label: a widget that prints text in a TrueType font (DejaVu Sans unless fontName names
// another font of the content), fontSize UI units high, tinted by its colour.
//
// Text wraps at the label's width (ClampContent, ResizeHeight) and at '\n'; ResizeFreely sizes
// the label to its text. Lines align by `alignment` (Automatic follows the pivot) and the block
// sits at the top, middle or bottom of the rectangle as the pivot says. Text is rendered at the
// screen's pixel size for sharpness and kept until the text, size or font changes.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/reflected.h"
#include "engine/image.h"
#include "toolkit/widget.h"

namespace keyhole::toolkit {

class Label : public Widget {
 public:
  enum class Alignment { Automatic, Left, Center, Right };
  enum class Overflow { ClampContent, ResizeFreely, ResizeHeight };

  std::string text;
  int fontSize = 20;
  std::string fontName;  // empty: the default font
  Alignment alignment = Alignment::Automatic;
  Overflow overflowMethod = Overflow::ClampContent;

  // The lines as laid out at the current width.
  std::vector<std::string> lines() const;
  // Size of the printed text in UI units.
  glm::vec2 printedSize() const;

  // Sizes the label to its text.
  void SizeToContent() override;
  // Applies the overflow rule now (drawing does it every frame), so the size is current.
  void ProcessText();
  void OnDraw(const DrawContext& context) override;
  KEYHOLE_REFLECTED(Label);
  const char* TypeName() const override { return "Label"; }

 private:
  struct Layout {
    std::string text, font;
    int fontSize = 0, wrapWidth = 0;
    std::vector<std::string> lines;
    std::vector<float> widths;
    float lineHeight = 0;
  };
  const Layout& Arrange() const;

  struct Rendered {
    std::string text, font;
    int pixelSize = 0, wrapWidth = 0;
    std::vector<engine::Image> lines;
  };
  mutable Layout layout_;
  Rendered rendered_;
};

}  // namespace keyhole::toolkit
