/*
 * Decodes image bytes into a shared image and draws it over the widget's rectangle; with no image
 * set, sizing and drawing both do nothing.
 */
#include "toolkit/texture.h"

#include "engine/content/reflect.h"
#include "engine/draw_list.h"
#include "engine/image.h"
#include "engine/log.h"

namespace keyhole::toolkit {

bool Texture::LoadImageBytes(const void* data, size_t size) {
  auto decoded = engine::Image::Decode(data, size);
  if (!decoded) {
    engine::log::Warning("Texture on {}: the bytes are not an image", node().name());
    return false;
  }
  // Replaced only once decoding has succeeded; code that copied the old pointer from mainTexture()
  // keeps that image alive.
  texture_ = std::make_shared<const engine::Image>(std::move(*decoded));
  Changed();
  return true;
}

void Texture::SizeToContent() {
  if (texture_) SetSize(texture_->width(), texture_->height());
}

void Texture::OnDraw(const DrawContext& context) {
  if (!texture_) return;
  ScreenQuad q = ToScreen(context, localRect());
  context.list.DrawImage(*texture_, {q.origin, q.axisU, q.axisV}, FinalColor(context));
}

KEYHOLE_COMPONENT(Texture).Base<Widget>();

}  // namespace keyhole::toolkit
