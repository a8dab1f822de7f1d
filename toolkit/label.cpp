/*
 * Lays out text in a rectangle and draws it line by line as images. OnDraw first refreshes the
 * text if the key was changed, then lets the fit mode resize the widget, then asks Arrange for
 * lines measured in interface units, and last renders those lines at screen pixel size. Both
 * stages keep their result and redo it only when an input changes. BlockHeight and LayoutFits read
 * the stored layout, so it has to be filled before they are called.
 */
#include "toolkit/label.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/content/reflect.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "toolkit/fonts.h"
#include "toolkit/localization.h"

namespace keyhole::toolkit {
namespace {

// Splits at '\n' and wraps words so that no line is wider than maxWidth (0: no wrapping).
std::vector<std::string> WrapText(const engine::Font& font, const std::string& text, int maxWidth) {
  std::vector<std::string> out;
  size_t start = 0;
  // The <= lets an empty last paragraph through: "a\n" gives "a" and "", and an empty text gives
  // one empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? end : end - start);
    if (maxWidth <= 0 || font.Measure(paragraph).x <= maxWidth) {
      out.push_back(paragraph);
    } else {
      std::string line;
      size_t pos = 0;
      while (pos < paragraph.size()) {
        size_t space = paragraph.find(' ', pos);
        std::string word = paragraph.substr(pos, space == std::string::npos ? space : space - pos);
        std::string candidate = line.empty() ? word : line + " " + word;
        // A word wider than maxWidth still gets a line, alone, because an empty line takes any
        // word. With room for five equal characters, "ab cd ef" becomes "ab cd" and "ef".
        if (!line.empty() && font.Measure(candidate).x > maxWidth) {
          out.push_back(line);
          line = word;
        } else {
          line = candidate;
        }
        if (space == std::string::npos) break;
        pos = space + 1;
      }
      out.push_back(line);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

const Label::Layout& Label::Arrange() const {
  const std::string& font = fontName.empty() ? std::string(kDefaultFontName) : fontName;
  int wrap = fit == TextFit::GrowBoth ? 0 : width();
  int size = std::max(1, fontSize);
  // These are the inputs of the layout. One that is missing here would leave old lines showing
  // after it changed, so a new input belongs in this test and in the assignment below.
  if (layout_.text == text && layout_.font == font && layout_.fontSize == size &&
      layout_.wrapWidth == wrap && layout_.overflow == fit && layout_.height == height() &&
      layout_.spacing == lineSpacing && !layout_.lines.empty()) {
    return layout_;
  }
  layout_ = {text, font, fit, size, wrap, height(), lineSpacing, size, {}, {}, 0.0f};
  LayOutAt(size);
  if (fit == TextFit::Shrink && !LayoutFits()) {
    // The largest size that fits: wrapping is monotonic in the size, so bisect.
    int lo = 1, hi = size - 1, best = 1;
    // Say the size is 20 and 13 is the largest that fits: 10 fits, 15 does not, 12 and 13 fit, 14
    // does not, so best is 13. If none fits, 1 is used.
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      LayOutAt(mid);
      if (LayoutFits()) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    LayOutAt(best);
  }
  if (fit == TextFit::Clamp && layout_.lines.size() > 1 && layout_.lineHeight > 0.0f) {
    // Lines are lineHeight apart; the last one needs lineHeight - lineSpacing of room.
    float room = static_cast<float>(height()) + lineSpacing + 0.5f;
    size_t fitting = static_cast<size_t>(std::max(1.0f, std::floor(room / layout_.lineHeight)));
    if (fitting < layout_.lines.size()) {
      layout_.lines.resize(fitting);
      layout_.widths.resize(fitting);
    }
  }
  return layout_;
}

void Label::LayOutAt(int size) const {
  layout_.printedSize = size;
  layout_.lines.clear();
  layout_.widths.clear();
  if (auto f = GetFont(layout_.font, size)) {
    layout_.lines = WrapText(*f, text, layout_.wrapWidth);
    for (const auto& line : layout_.lines)
      layout_.widths.push_back(static_cast<float>(f->Measure(line).x));
    layout_.lineHeight = static_cast<float>(f->lineHeight()) + lineSpacing;
  } else {
    // Without a font the text stays as one line of no width, so the layout still has a line and
    // the cache test can pass.
    layout_.lines = {text};
    layout_.widths = {0.0f};
    layout_.lineHeight = static_cast<float>(size) + lineSpacing;
  }
}

float Label::BlockHeight() const {
  auto count = static_cast<float>(layout_.lines.size());
  return std::max(0.0f, layout_.lineHeight * count - layout_.spacing);
}

bool Label::LayoutFits() const {
  float widest = 0.0f;
  for (float w : layout_.widths)
    widest = std::max(widest, w);
  return widest <= static_cast<float>(layout_.wrapWidth) &&
         BlockHeight() <= static_cast<float>(layout_.height);
}

std::vector<std::string> Label::lines() const {
  return Arrange().lines;
}

glm::vec2 Label::printedSize() const {
  const Layout& l = Arrange();
  float w = l.widths.empty() ? 0.0f : *std::max_element(l.widths.begin(), l.widths.end());
  return {w, BlockHeight()};
}

int Label::printedFontSize() const {
  return Arrange().printedSize;
}

void Label::SizeToContent() {
  glm::vec2 size = printedSize();
  SetSize(static_cast<int>(std::ceil(size.x)), static_cast<int>(std::ceil(size.y)));
}

void Label::ProcessText() {
  if (fit == TextFit::GrowBoth) {
    SizeToContent();
  } else if (fit == TextFit::GrowHeight) {
    // Rounding up keeps the block inside the rectangle. The new height is an input of the layout,
    // so the next Arrange lays out once more and then settles.
    SetHeight(static_cast<int>(std::ceil(printedSize().y)));
  }
}

void Label::SetKey(std::string localizationKey) {
  key = std::move(localizationKey);
  FollowKey();
}

void Label::OnEnable() {
  FollowKey();
}

void Label::OnDisable() {
  StopFollowingKey();
}

void Label::FollowKey() {
  shownKey_ = key;
  if (key.empty()) {
    StopFollowingKey();
    return;
  }
  Localization& table = Localization::Current();
  text = table.Get(key);
  // A token of 0 means no subscription. The handler holds this label, so it is taken only while
  // the label is active and dropped in OnDisable; it reads key when it runs, so a changed key
  // needs no new one.
  if (languageToken_ == 0 && enabled() && node().activeInHierarchy()) {
    // The table owns the handler, so the handler may keep the table's address.
    languageToken_ = table.onLanguageChanged.Subscribe([this, &table](const std::string&) {
      if (!key.empty()) text = table.Get(key);
    });
  }
}

void Label::StopFollowingKey() {
  if (languageToken_ == 0) return;
  // Find may give no table; the handler then went with it.
  if (Localization* table = Localization::Find())
    table->onLanguageChanged.Unsubscribe(languageToken_);
  languageToken_ = 0;
}

void Label::OnDraw(const DrawContext& context) {
  if (key != shownKey_) FollowKey();  // the key was changed in place
  if (text.empty()) return;
  ProcessText();
  const Layout& layout = Arrange();

  // Render at the on-screen pixel size so the glyphs stay sharp at any interface scale.
  float unitsPerPixel = context.camera.worldUnitsPerPixel();
  float scaleY = std::abs(node().transform().worldScale().y);
  float pixelsPerUnit = scaleY / std::max(1e-6f, unitsPerPixel);
  // A size of 20 at scale 1.5 with 0.5 units per pixel gives 3 pixels per unit and a font of 60
  // pixels; dividing the image size by 3 below brings it back to units.
  int pixelSize = std::max(1, static_cast<int>(std::lround(layout.printedSize * pixelsPerUnit)));
  if (rendered_.font != layout.font || rendered_.pixelSize != pixelSize ||
      rendered_.source != layout.lines) {
    const int64_t frame = engine::time().frameCount();
    // The list may still refer to images drawn earlier in this frame, as when two cameras show the
    // label at different sizes, so replaced images live until a change in a later frame.
    if (retiredInFrame_ != frame) retired_.clear();
    retiredInFrame_ = frame;
    // Moving the vector keeps its images where they are.
    retired_.push_back(std::move(rendered_.lines));
    rendered_ = {layout.lines, layout.font, pixelSize, {}};
    if (auto font = GetFont(layout.font, pixelSize)) {
      for (const auto& line : layout.lines)
        rendered_.lines.push_back(font->Render(line));
    }
  }

  WidgetRect rect = localRect();
  glm::vec2 p = PivotOffset(pivot());
  // For a rectangle 100 high with its top at 50, a block of 40 and p.y = 0.5, top is 50 - 0.5 * 60
  // = 20.
  float blockHeight = BlockHeight();
  // The block sits at the top, middle or bottom of the rectangle, as the pivot says.
  float top = rect.max.y - (1.0f - p.y) * (rect.size().y - blockHeight);
  float align = p.x;
  if (alignment == Alignment::Left) align = 0.0f;
  if (alignment == Alignment::Center) align = 0.5f;
  if (alignment == Alignment::Right) align = 1.0f;

  engine::Color tint = FinalColor(context);
  for (size_t i = 0; i < rendered_.lines.size() && i < layout.lines.size(); ++i) {
    const engine::Image& image = rendered_.lines[i];
    // A blank line draws nothing but keeps its place, as lineTop counts by i.
    if (image.empty()) continue;
    glm::vec2 size = glm::vec2(image.width(), image.height()) / pixelsPerUnit;
    float lineTop = top - layout.lineHeight * static_cast<float>(i);
    float left = rect.min.x + align * (rect.size().x - size.x);
    WidgetRect lineRect{{left, lineTop - size.y}, {left + size.x, lineTop}};
    ScreenQuad q = ToScreen(context, lineRect);
    context.list.DrawImage(image, {q.origin, q.axisU, q.axisV}, tint);
  }
}

[[maybe_unused]] static const auto kAlignmentEnum =
    engine::content::EnumBuilder<Label::Alignment>("Label.Alignment")
        .Value("Automatic", Label::Alignment::Automatic)
        .Value("Left", Label::Alignment::Left)
        .Value("Center", Label::Alignment::Center)
        .Value("Right", Label::Alignment::Right);

[[maybe_unused]] static const auto kOverflowEnum =
    engine::content::EnumBuilder<Label::TextFit>("Label.TextFit")
        .Value("Clamp", Label::TextFit::Clamp)
        .Value("Shrink", Label::TextFit::Shrink)
        .Value("GrowBoth", Label::TextFit::GrowBoth)
        .Value("GrowHeight", Label::TextFit::GrowHeight);

KEYHOLE_COMPONENT(Label)
    .Base<Widget>()
    .Field("text", &Label::text)
    .Field("key", &Label::key)
    .LocalizationKey()
    .Field("fontSize", &Label::fontSize)
    .NotNegative()
    .Field("fontName", &Label::fontName)
    .Field("alignment", &Label::alignment)
    .Field("fit", &Label::fit)
    .Field("lineSpacing", &Label::lineSpacing);

}  // namespace keyhole::toolkit
