// Sprite: a widget that draws a sprite of the content by name over its rectangle, tinted by
// its colour. Sprites are the PNG files under the content's Resources/Sprites (the demo art is
// drawn as SVG in content/Art and built into that folder by `keyhole art`).
//
// Simple sprites stretch the whole image. Sliced sprites keep their borders (in image pixels,
// drawn one UI unit per pixel) and stretch only the middle, so a rounded button can take any
// size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/reflected.h"
#include "engine/image.h"
#include "toolkit/widget.h"

namespace keyhole::toolkit {

class Sprite : public Widget {
 public:
  enum class Mode { Whole, NineSlice };

  Sprite() { repeatsDraw_ = true; }

  const std::string& spriteName() const { return spriteName_; }
  void SetSpriteName(std::string name) {
    spriteName_ = std::move(name);
    Changed();
  }
  Mode mode() const { return mode_; }
  void SetMode(Mode mode) {
    mode_ = mode;
    Changed();
  }
  // Borders in image pixels (sliced sprites).
  int borderLeft() const { return borders_.x; }
  int borderBottom() const { return borders_.y; }
  int borderRight() const { return borders_.z; }
  int borderTop() const { return borders_.w; }
  void SetBorders(int left, int bottom, int right, int top) {
    borders_ = {left, bottom, right, top};
    Changed();
  }

  // The image of spriteName (looked up again when the name changes); nullptr when unknown.
  std::shared_ptr<const engine::Image> image() const;
  bool isValid() const { return image() != nullptr; }

  // Sets the size to the image's size.
  void SizeToContent() override;
  void SetAnimatedSprite(const std::string& name) override { SetSpriteName(name); }
  void OnDraw(const DrawContext& context) override;
  KEYHOLE_REFLECTED(Sprite);
  const char* TypeName() const override { return "Sprite"; }

 private:
  // The image of spriteName, looked up again when the name changed (image() without the copy).
  // Asked every frame of a short name that seldom changes: a plain loop, not a call to memcmp.
  const std::shared_ptr<const engine::Image>& CurrentImage() const {
    if (image_ && spriteName_.size() == loadedName_.size()) {
      const char* a = spriteName_.data();
      const char* b = loadedName_.data();
      size_t i = 0;
      while (i < spriteName_.size() && a[i] == b[i])
        ++i;
      if (i == spriteName_.size()) return image_;
    }
    return LookUpImage();
  }
  const std::shared_ptr<const engine::Image>& LookUpImage() const;
  std::string spriteName_;
  Mode mode_ = Mode::Whole;
  glm::ivec4 borders_{0};  // left, bottom, right, top
  mutable std::string loadedName_;
  mutable std::shared_ptr<const engine::Image> image_;
  mutable bool warned_ = false;

  void DrawSliced(const DrawContext& context, const std::shared_ptr<const engine::Image>& image);
  struct Slices {
    std::shared_ptr<const engine::Image> source;
    glm::ivec4 border{0};
    std::vector<engine::Image> parts;  // rows bottom to top, columns left to right
  };
  Slices slices_;
};

}  // namespace keyhole::toolkit
