#include "toolkit/sprite.h"

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/log.h"

namespace keyhole::toolkit {

std::shared_ptr<const engine::Image> UISprite::image() const {
  if (spriteName != loadedName_ || (!image_ && !warned_)) {
    loadedName_ = spriteName;
    image_ = spriteName.empty() ? nullptr : engine::resources().Sprite(spriteName);
    warned_ = false;
    if (!image_ && !spriteName.empty()) {
      engine::log::Warning("Sprite '{}' not found (on {})", spriteName, node().name());
      warned_ = true;
    }
  }
  return image_;
}

void UISprite::MakePixelPerfect() {
  if (auto img = image()) SetDimensions(img->width(), img->height());
}

void UISprite::OnDraw(const UIDrawContext& context) {
  auto img = image();
  if (!img) return;
  ScreenQuad q = ToScreen(context.camera, localRect());
  context.canvas.DrawImage(*img, {q.origin, q.axisU, q.axisV}, FinalColor(context));
}

KEYHOLE_COMPONENT(UISprite).Base<UIWidget>().Field("spriteName", &UISprite::spriteName).Sprite();

}  // namespace keyhole::toolkit
