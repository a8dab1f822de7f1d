// Texture: a widget that draws an image given at run time (decoded bytes, such as a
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

class Texture : public Widget {
 public:
  Texture() { repeatsDraw_ = true; }

  const std::shared_ptr<const engine::Image>& mainTexture() const { return texture_; }
  void SetImage(std::shared_ptr<const engine::Image> texture) {
    texture_ = std::move(texture);
    Changed();
  }
  // Decodes PNG or JPEG bytes into the texture. False (texture unchanged) for bytes that are
  // not an image.
  bool LoadImageBytes(const void* data, size_t size);

  void SizeToContent() override;
  void OnDraw(const DrawContext& context) override;
  KEYHOLE_REFLECTED(Texture);
  const char* TypeName() const override { return "Texture"; }

 private:
  std::shared_ptr<const engine::Image> texture_;
};

}  // namespace keyhole::toolkit
