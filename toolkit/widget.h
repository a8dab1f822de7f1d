// Widget: the base of everything the toolkit draws (sprites, labels, textures).
//
// A widget is a rectangle of width x height UI units on its node, placed around the node's origin
// by its pivot, drawn in colour (with alpha) and ordered by depth within its panel (the nearest
// Panel among the node and its ancestors). The component's enabled flag is the widget's
// visibility: a disabled widget is not drawn and the touch hit test passes over its collider.
//
// Anchors: each side (left, right, bottom, top) may follow a target node: the side sits at
// `relative` of the way across the target's rectangle (0 = its left or bottom edge, 1 = its
// right or top edge) plus `absolute` UI units. A target's rectangle is its widget's, the visible
// screen for a Root or camera, else its position. Anchored widgets follow their targets every
// frame before drawing; UpdateAnchors applies them at once.
#pragma once

#include <glm/glm.hpp>

#include <array>

#include "engine/animation.h"
#include "engine/camera.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/node.h"

namespace keyhole::engine {
class Camera;
class DrawList;
}  // namespace keyhole::engine

namespace keyhole::toolkit {

class Panel;

enum class Pivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// The pivot as fractions of the rectangle: (0, 0) bottom left, (1, 1) top right.
inline glm::vec2 PivotOffset(Pivot pivot) {
  switch (pivot) {
    case Pivot::TopLeft:
      return {0.0f, 1.0f};
    case Pivot::Top:
      return {0.5f, 1.0f};
    case Pivot::TopRight:
      return {1.0f, 1.0f};
    case Pivot::Left:
      return {0.0f, 0.5f};
    case Pivot::Center:
      return {0.5f, 0.5f};
    case Pivot::Right:
      return {1.0f, 0.5f};
    case Pivot::BottomLeft:
      return {0.0f, 0.0f};
    case Pivot::Bottom:
      return {0.5f, 0.0f};
    case Pivot::BottomRight:
      return {1.0f, 0.0f};
  }
  return {0.5f, 0.5f};
}

// Which side follows the other when the widget keeps its aspect ratio.
enum class AspectLock { Free, FromWidth, FromHeight };

struct AnchorSide {
  engine::Ref<engine::Node> target;
  float fraction = 0.0f;  // 0 is the target's low edge, 1 its high edge
  int offset = 0;         // units added to that point

  bool isSet() const { return !target.id().IsNone(); }
  void Set(engine::Node* node, float edgeFraction, int units) {
    target = node;
    fraction = edgeFraction;
    offset = units;
  }
  KEYHOLE_REFLECTED(AnchorSide);
};

// A rectangle in some 2D space.
struct WidgetRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
};

// What a widget draws into: the frame's draw list and the camera that maps world to screen.
struct DrawContext {
  engine::DrawList& list;
  const engine::Camera& camera;
  float panelAlpha = 1.0f;
  // The camera's world-to-screen matrix, when the renderer has it at hand (once per camera and
  // frame instead of once per widget); null: asked of the camera.
  const glm::mat4* worldToScreen = nullptr;
};

// Clips animate a widget's alpha (and a sprite's image) through engine::Animatable.
class Widget : public engine::Component, public engine::Animatable {
  // What a frame reads of every drawn widget comes first, so that it shares one or two cache
  // lines: the draw revision, the colour and pivot, the depth and the anchors.
  uint32_t revision_ = 0;
  Pivot pivot_ = Pivot::Center;
  engine::Color color_ = engine::Color::White();

 protected:
  // Set by widget types whose drawing follows from their draw revision, node, camera and
  // panel alone (see drawRevision()); the renderer then repeats their last frame's draw while
  // none of those changed.
  bool repeatsDraw_ = false;

 public:
  int depth = 0;
  AnchorSide anchorLeft;
  AnchorSide anchorRight;
  AnchorSide anchorBottom;
  AnchorSide anchorTop;

  AspectLock aspectLock = AspectLock::Free;
  // width / height, used when aspectLock is not Free.
  float aspectRatio = 1.0f;

  const engine::Color& color() const { return color_; }
  void SetColor(engine::Color color) {
    color_ = color;
    Changed();
  }
  Pivot pivot() const { return pivot_; }
  void SetPivot(Pivot pivot) {
    pivot_ = pivot;
    Changed();
  }

  int width() const { return width_; }
  int height() const { return height_; }
  // Sizes are at least 2 units; with a kept aspect ratio the other side follows.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);

  float alpha() const { return color_.a; }
  void SetAlpha(float alpha) {
    color_.a = alpha;
    Changed();
  }
  void SetAnimatedAlpha(float alpha) override { SetAlpha(alpha); }

  // Raised by every setter of what the widget draws (colour, pivot, size, and a subclass's own:
  // a sprite's name, mode and borders, a texture's image). For widgets that repeat their draw
  // (repeatsDraw()), what OnDraw records is a function of this, the node's world matrix, the
  // camera's matrix and the panel's alpha.
  uint32_t drawRevision() const { return revision_; }
  bool repeatsDraw() const { return repeatsDraw_; }

  // Visible: enabled, on an active node, with some alpha (its own and its panel's).
  bool isVisible() const;

  // The rectangle in the node's local space.
  WidgetRect localRect() const {
    const glm::vec2 size(static_cast<float>(width_), static_cast<float>(height_));
    const glm::vec2 min = -PivotOffset(pivot_) * size;
    return {min, min + size};
  }
  // Corners in world space: bottom left, top left, top right, bottom right.
  std::array<glm::vec3, 4> worldCorners() const;

  // The panel that draws this widget (nearest Panel on the node or an ancestor), or nullptr.
  Panel* panel() const;
  // The panel's sorting order (0 without a panel): the first key of the drawing order.
  int sortingOrder() const;

  bool isAnchored() const {
    return anchorLeft.isSet() || anchorRight.isSet() || anchorBottom.isSet() || anchorTop.isSet();
  }
  // Anchors all four sides to the target's edges with the given offsets.
  void SetAnchor(engine::Node* target, int left = 0, int bottom = 0, int right = 0, int top = 0);
  // Places the widget by its anchors now.
  void UpdateAnchors();

  // Sets the size to the natural size of the content (sprite image, printed text).
  virtual void SizeToContent() {}
  // Draws the widget (called by the toolkit renderer for visible widgets, in drawing order).
  virtual void OnDraw(const DrawContext& /*context*/) {}

  KEYHOLE_REFLECTED(Widget);
  const char* TypeName() const override { return "Widget"; }

  // A quad on screen: the rectangle's bottom left corner and its two sides.
  struct ScreenQuad {
    glm::vec2 origin, axisU, axisV;
  };

 protected:
  void Changed() { ++revision_; }
  // The screen quad of a rectangle in this node's local space (inline: every widget's draw
  // asks it).
  ScreenQuad ToScreen(const engine::Camera& camera, const WidgetRect& local) const {
    return QuadOf(camera.worldToScreenMatrix(), local);
  }
  ScreenQuad ToScreen(const DrawContext& context, const WidgetRect& local) const {
    return QuadOf(
        context.worldToScreen ? *context.worldToScreen : context.camera.worldToScreenMatrix(),
        local);
  }
  // Final colour: widget colour with the panel's alpha.
  engine::Color FinalColor(const DrawContext& context) const {
    engine::Color c = color_;
    c.a *= context.panelAlpha;
    return c;
  }

 private:
  // The rectangle's corner and its two sides: three columns of the local-to-screen matrix.
  ScreenQuad QuadOf(const glm::mat4& toScreen, const WidgetRect& local) const {
    const glm::mat4& world = node().transform().localToWorldMatrix();
    const glm::vec4 x = toScreen * world[0];
    const glm::vec4 y = toScreen * world[1];
    const glm::vec4 at = toScreen * world[3];
    return {glm::vec2(at + x * local.min.x + y * local.min.y),
            glm::vec2(x) * (local.max.x - local.min.x), glm::vec2(y) * (local.max.y - local.min.y)};
  }

  int width_ = 100;
  int height_ = 100;
};

// The rectangle an anchor target offers, as world corners (bottom left, top left, top right,
// bottom right); a node without widget, root or camera offers its position.
std::array<glm::vec3, 4> AnchorTargetCorners(const engine::Node& target);

}  // namespace keyhole::toolkit
