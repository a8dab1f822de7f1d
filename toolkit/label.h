// Label: a widget that prints text in a TrueType font (DejaVu Sans unless fontName names
// another font of the content), fontSize UI units high, tinted by its colour.
//
// With `key` set the label shows that localisation key's text in the current language (the key
// itself when the table lacks it), and follows the table's language changes while it is enabled;
// without a key it shows `text` as set.
//
// Text breaks at '\n' and wraps at spaces to the label's width (a word wider than the width
// keeps a line of its own). Lines are the font's line height apart plus `lineSpacing` units,
// align by `alignment` (Automatic follows the pivot), and the block sits at the top, middle or
// bottom of the rectangle as the pivot says. What happens when the text needs more room than the
// rectangle is the overflow method:
//   Clamp   the lines that do not fit the height are left out (the first always shows);
//   Shrink  the font shrinks (down to 1 unit) until the wrapped text fits both sides;
//   GrowBoth   no wrapping: the label takes the size of its text;
//   GrowHeight   the height follows the wrapped text.
// Text is rendered at the screen's pixel size for sharpness and kept until it changes.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/image.h"
#include "toolkit/widget.h"

namespace keyhole::toolkit {

class Label : public Widget {
 public:
  enum class Alignment { Automatic, Left, Center, Right };
  enum class TextFit { Clamp, Shrink, GrowBoth, GrowHeight };

  std::string text;
  std::string key;  // a localisation key; empty: show `text`
  int fontSize = 20;
  std::string fontName;  // empty: the default font
  Alignment alignment = Alignment::Automatic;
  TextFit fit = TextFit::Clamp;
  float lineSpacing = 0.0f;  // extra UI units between lines (negative draws them closer)

  // Shows the key's text now and follows language changes while enabled (an empty key stops
  // following and leaves the text as it is).
  void SetKey(std::string localizationKey);

  // The lines that are shown, as laid out at the current size.
  std::vector<std::string> lines() const;
  // Size of the printed text in UI units.
  glm::vec2 printedSize() const;
  // The font size the text is printed at (below fontSize when Shrink shrank it).
  int printedFontSize() const;

  // Sizes the label to its text.
  void SizeToContent() override;
  // Applies the overflow rule now (drawing does it every frame), so the size is current.
  void ProcessText();
  void OnDraw(const DrawContext& context) override;
  void OnEnable() override;
  void OnDisable() override;
  KEYHOLE_REFLECTED(Label);
  const char* TypeName() const override { return "Label"; }

 private:
  struct Layout {
    std::string text, font;
    TextFit overflow = TextFit::Clamp;
    int fontSize = 0, wrapWidth = 0, height = 0;
    float spacing = 0;
    int printedSize = 0;  // the font size after shrinking
    std::vector<std::string> lines;
    std::vector<float> widths;
    float lineHeight = 0;
  };
  const Layout& Arrange() const;
  // Fills layout_'s lines at a font size; the fit is judged against layout_'s width and height.
  void LayOutAt(int size) const;
  bool LayoutFits() const;
  float BlockHeight() const;  // of layout_'s lines
  void FollowKey();
  void StopFollowingKey();

  mutable Layout layout_;
  std::string shownKey_;  // the key whose text `text` holds
  engine::EventToken languageToken_ = 0;

  struct Rendered {
    std::vector<std::string> source;  // the laid-out lines these images show
    std::string font;
    int pixelSize = 0;
    std::vector<engine::Image> lines;
  };
  Rendered rendered_;
  // Lines replaced in the frame they were drawn (a second camera at another scale): the
  // frame's draw list still points at them, so they live until a later frame renders again.
  std::vector<std::vector<engine::Image>> retired_;
  int64_t retiredInFrame_ = -1;
};

}  // namespace keyhole::toolkit
