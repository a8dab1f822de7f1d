// UITexture: a widget that draws an image given at run time (decoded bytes, such as a
// downloaded picture), stretched over its rectangle and tinted by its colour.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/content/reflected.h"
#include "toolkit/widget.h"

namespace keyhole::engine {
class Image;
}

namespace keyhole::toolkit {

class UITexture : public UIWidget {
 public:
  const std::shared_ptr<const engine::Image>& mainTexture() const { return texture_; }
  void SetMainTexture(std::shared_ptr<const engine::Image> texture) {
    texture_ = std::move(texture);
  }
  // Decodes PNG or JPEG bytes into the texture. False (texture unchanged) for bytes that are
  // not an image.
  bool LoadImageBytes(const void* data, size_t size);

  void MakePixelPerfect() override;
  void OnDraw(const UIDrawContext& context) override;
  KEYHOLE_REFLECTED(UITexture);
  const char* TypeName() const override { return "UITexture"; }

 private:
  std::shared_ptr<const engine::Image> texture_;
};

}  // namespace keyhole::toolkit
