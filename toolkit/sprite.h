// UISprite: a widget that draws a sprite of the content by name, stretched over its rectangle
// and tinted by its colour. Sprites are the PNG files of the content's sprite folders (the demo
// art is converted from SVG at build time).
#pragma once

#include <memory>
#include <string>

#include "engine/content/reflected.h"
#include "toolkit/widget.h"

namespace keyhole::engine {
class Image;
}

namespace keyhole::toolkit {

class UISprite : public UIWidget {
 public:
  std::string spriteName;

  // The image of spriteName (looked up again when the name changes); nullptr when unknown.
  std::shared_ptr<const engine::Image> image() const;
  bool isValid() const { return image() != nullptr; }

  // Sets the size to the image's size.
  void MakePixelPerfect() override;
  void OnDraw(const UIDrawContext& context) override;
  KEYHOLE_REFLECTED(UISprite);
  const char* TypeName() const override { return "UISprite"; }

 private:
  mutable std::string loadedName_;
  mutable std::shared_ptr<const engine::Image> image_;
  mutable bool warned_ = false;
};

}  // namespace keyhole::toolkit
