/*
 * Sizes a widget under its aspect rule, tells whether and in which order it shows through its
 * nearest panel, and places it by its anchors. For each anchored side, UpdateAnchors takes the
 * target's world corners from AnchorTargetCorners, brings them into the parent's space, and writes
 * the result through SetSize and the local position. The registrations at the end give the
 * properties and enum values their names for content.
 */
#include "toolkit/widget.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "toolkit/panel.h"
#include "toolkit/root.h"

namespace keyhole::toolkit {

namespace {

constexpr int kMinSide = 2;

// Halves round away from zero: 50.5 becomes 51. A derived side is held to the same minimum as a
// given one.
int RoundSide(float value) {
  return std::max(kMinSide, static_cast<int>(std::lround(value)));
}

}  // namespace

void Widget::SetWidth(int width) {
  SetSize(width, height_);
}

void Widget::SetHeight(int height) {
  SetSize(width_, height);
}

// The side that follows ignores its argument, so SetWidth under FromHeight only recomputes the
// width from the height. With FromWidth, 200 wide at a ratio of 1.6 gives 125 high. A ratio of
// zero or less counts as 1. Changing aspectLock or aspectRatio alone resizes nothing until the
// next call here.
void Widget::SetSize(int width, int height) {
  float ratio = aspectRatio > 0.0f ? aspectRatio : 1.0f;
  switch (aspectLock) {
    case AspectLock::Free:
      width_ = std::max(kMinSide, width);
      height_ = std::max(kMinSide, height);
      break;
    case AspectLock::FromWidth:
      width_ = std::max(kMinSide, width);
      height_ = RoundSide(static_cast<float>(width_) / ratio);
      break;
    case AspectLock::FromHeight:
      height_ = std::max(kMinSide, height);
      width_ = RoundSide(static_cast<float>(height_) * ratio);
      break;
  }
  Changed();
}

bool Widget::isVisible() const {
  if (!enabled() || !node().activeInHierarchy()) return false;
  Panel* owner = panel();
  float panelAlpha = owner ? owner->alpha : 1.0f;
  // The two alphas multiply, so a widget at 0.05 in a panel at 0.01 counts as hidden.
  return color_.a * panelAlpha > 0.001f;
}

std::array<glm::vec3, 4> Widget::worldCorners() const {
  WidgetRect r = localRect();
  const engine::Transform& t = node().transform();
  return {t.TransformPoint({r.min.x, r.min.y, 0.0f}), t.TransformPoint({r.min.x, r.max.y, 0.0f}),
          t.TransformPoint({r.max.x, r.max.y, 0.0f}), t.TransformPoint({r.max.x, r.min.y, 0.0f})};
}

Panel* Widget::panel() const {
  return node().GetComponentInParent<Panel>(true);
}

int Widget::sortingOrder() const {
  Panel* owner = panel();
  return owner ? owner->sortingOrder : 0;
}

// Offsets are added to the edges, not taken as insets: a margin of 10 all round needs 10, 10, -10,
// -10.
void Widget::SetAnchor(engine::Node* target, int left, int bottom, int right, int top) {
  anchorLeft.Set(target, 0.0f, left);
  anchorRight.Set(target, 1.0f, right);
  anchorBottom.Set(target, 0.0f, bottom);
  anchorTop.Set(target, 1.0f, top);
  UpdateAnchors();
}

// A widget on the target wins, then a root, then a camera. The corner order has to match
// Widget::worldCorners, since UpdateAnchors takes corners 0 and 2 as opposite ones.
std::array<glm::vec3, 4> AnchorTargetCorners(const engine::Node& target) {
  if (auto* widget = target.GetComponent<Widget>()) return widget->worldCorners();
  const engine::Camera* camera = target.GetComponent<engine::Camera>();
  glm::vec3 at = target.transform().position();
  if (auto* root = target.GetComponent<Root>()) {
    camera = root->camera();
    // Without a camera the root offers its virtual size, centred on its position: 1280 x 720
    // reaches 640 to each side and 360 up and down.
    if (!camera) {
      glm::vec2 half(root->virtualWidth() * 0.5f, root->virtualHeight() * 0.5f);
      return {at + glm::vec3(-half.x, -half.y, 0), at + glm::vec3(-half.x, half.y, 0),
              at + glm::vec3(half.x, half.y, 0), at + glm::vec3(half.x, -half.y, 0)};
    }
  }
  if (camera) {
    auto w = static_cast<float>(engine::screenWidth());
    auto h = static_cast<float>(engine::screenHeight());
    auto corner = [&](float x, float y) {
      glm::vec3 p = camera->ScreenToWorldPoint({x, y, 0.0f});
      // Puts all four corners at the target's own depth, whatever depth the camera returned.
      p.z = at.z;
      return p;
    };
    return {corner(0, 0), corner(0, h), corner(w, h), corner(w, 0)};
  }
  // With no extent, an anchor's fraction has no effect and only its offset counts.
  return {at, at, at, at};
}

void Widget::UpdateAnchors() {
  if (!isAnchored()) return;
  engine::Node* parent = node().parent();
  auto toParent = [&](glm::vec3 world) {
    return parent ? parent->transform().InverseTransformPoint(world) : world;
  };
  // The target side's coordinate in the parent's space.
  auto edge = [&](const AnchorSide& anchor, int axis) {
    auto corners = AnchorTargetCorners(*anchor.target.get());
    glm::vec3 a = toParent(corners[0]);
    glm::vec3 b = toParent(corners[2]);
    // Sorting the two corners keeps low and high right when the target is mirrored. With edges at
    // 100 and 300, a fraction of 0.5 and an offset of -20 give 180.
    float lo = std::min(a[axis], b[axis]);
    float hi = std::max(a[axis], b[axis]);
    return lo + (hi - lo) * anchor.fraction + static_cast<float>(anchor.offset);
  };

  engine::Transform& t = transform();
  glm::vec3 position = t.localPosition();
  glm::vec3 scale = t.localScale();
  WidgetRect r = localRect();
  float left = position.x + r.min.x * scale.x;
  float right = position.x + r.max.x * scale.x;
  float bottom = position.y + r.min.y * scale.y;
  float top = position.y + r.max.y * scale.y;
  // Taken before the anchors overwrite the sides, because a side without an anchor keeps its
  // distance from the anchored one.
  const float currentWidth = right - left;
  const float currentHeight = top - bottom;

  // A side can be set while its target no longer resolves; it then counts as free.
  bool hasLeft = anchorLeft.target.get() != nullptr;
  bool hasRight = anchorRight.target.get() != nullptr;
  bool hasBottom = anchorBottom.target.get() != nullptr;
  bool hasTop = anchorTop.target.get() != nullptr;
  if (hasLeft) left = edge(anchorLeft, 0);
  if (hasRight) right = edge(anchorRight, 0);
  if (hasBottom) bottom = edge(anchorBottom, 1);
  if (hasTop) top = edge(anchorTop, 1);
  if (hasLeft && !hasRight) right = left + currentWidth;
  if (hasRight && !hasLeft) left = right - currentWidth;
  if (hasBottom && !hasTop) top = bottom + currentHeight;
  if (hasTop && !hasBottom) bottom = top - currentHeight;

  // Sizes are in local units, so the span is divided by the scale: 200 at scale 2 gives 100. A
  // scale near zero counts as 1 to avoid the division.
  float sx = std::abs(scale.x) > 1e-6f ? scale.x : 1.0f;
  float sy = std::abs(scale.y) > 1e-6f ? scale.y : 1.0f;
  SetSize(static_cast<int>(std::lround((right - left) / sx)),
          static_cast<int>(std::lround((top - bottom) / sy)));
  glm::vec2 p = PivotOffset(pivot_);
  // The node sits at its pivot within the span: for Center, sides at 20 and 220 put x at 120.
  // Depth stays as it was.
  t.SetLocalPosition({left + p.x * (right - left), bottom + p.y * (top - bottom), position.z});
}

KEYHOLE_ENUM(Pivot)
    .Value("TopLeft", Pivot::TopLeft)
    .Value("Top", Pivot::Top)
    .Value("TopRight", Pivot::TopRight)
    .Value("Left", Pivot::Left)
    .Value("Center", Pivot::Center)
    .Value("Right", Pivot::Right)
    .Value("BottomLeft", Pivot::BottomLeft)
    .Value("Bottom", Pivot::Bottom)
    .Value("BottomRight", Pivot::BottomRight);

KEYHOLE_ENUM(AspectLock)
    .Value("Free", AspectLock::Free)
    .Value("FromWidth", AspectLock::FromWidth)
    .Value("FromHeight", AspectLock::FromHeight);

// These write the plain fields, so a change takes effect when UpdateAnchors next runs.
KEYHOLE_RECORD(AnchorSide)
    .Field("target", &AnchorSide::target)
    .Field("fraction", &AnchorSide::fraction)
    .Field("offset", &AnchorSide::offset);

// The aspect rule comes before the sizes, so sizes read from content obey it.
KEYHOLE_COMPONENT(Widget)
    .Abstract()
    .Property<engine::Color>(
        "color", [](const Widget& w) { return w.color(); },
        [](Widget& w, const engine::Color& v) { w.SetColor(v); })
    .Property<Pivot>(
        "pivot", [](const Widget& w) { return w.pivot(); },
        [](Widget& w, const Pivot& v) { w.SetPivot(v); })
    .Field("depth", &Widget::depth)
    .Field("aspectLock", &Widget::aspectLock)
    .Field("aspectRatio", &Widget::aspectRatio)
    .Property<int>(
        "width", [](const Widget& w) { return w.width(); },
        [](Widget& w, const int& v) { w.SetWidth(v); })
    .NotNegative()
    .Property<int>(
        "height", [](const Widget& w) { return w.height(); },
        [](Widget& w, const int& v) { w.SetHeight(v); })
    .NotNegative()
    .Field("anchorLeft", &Widget::anchorLeft)
    .Field("anchorRight", &Widget::anchorRight)
    .Field("anchorBottom", &Widget::anchorBottom)
    .Field("anchorTop", &Widget::anchorTop);

}  // namespace keyhole::toolkit
