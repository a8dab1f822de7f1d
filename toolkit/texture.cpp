#include "toolkit/texture.h"

#include "engine/content/reflect.h"
#include "engine/image.h"
#include "engine/log.h"

namespace keyhole::toolkit {

bool UITexture::LoadImageBytes(const void* data, size_t size) {
  auto decoded = engine::Image::Decode(data, size);
  if (!decoded) {
    engine::log::Warning("UITexture on {}: the bytes are not an image", node().name());
    return false;
  }
  texture_ = std::make_shared<const engine::Image>(std::move(*decoded));
  return true;
}

void UITexture::MakePixelPerfect() {
  if (texture_) SetDimensions(texture_->width(), texture_->height());
}

void UITexture::OnDraw(const UIDrawContext& context) {
  if (!texture_) return;
  ScreenQuad q = ToScreen(context.camera, localRect());
  context.canvas.DrawImage(*texture_, {q.origin, q.axisU, q.axisV}, FinalColor(context));
}

KEYHOLE_COMPONENT(UITexture).Base<UIWidget>();

}  // namespace keyhole::toolkit
