#include "game/core/build_date_component.h"

#include "engine/content/reflect.h"
#include "engine/image.h"
#include "engine/log.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "toolkit/fonts.h"

namespace keyhole {

KEYHOLE_COMPONENT(BuildDateComponent);

namespace {
// Drawn after the interface, as an overlay.
constexpr int kOverlayOrder = 10000;
}  // namespace

void BuildDateComponent::Awake() {
  std::shared_ptr<BuildDate> record;
  try {
    record = ApplicationSettings::Get<BuildDate>();
  } catch (const SettingsDataNotFound& error) {
    engine::log::Error("The build date could not be read: {}", error.what());
  }
  if (!record || !record->Show) {
    engine::Destroy(this);
    return;
  }
  date_ = record->Date.value_or("");
  hook_ = engine::engine().AddRenderHook(kOverlayOrder,
                                         [this](engine::Canvas& canvas) { Draw(canvas); });
}

void BuildDateComponent::OnDestroy() {
  if (hook_ != 0) engine::engine().RemoveHook(hook_);
  hook_ = 0;
}

void BuildDateComponent::Draw(engine::Canvas& canvas) const {
  if (date_.empty() || !isActiveAndEnabled()) return;
  auto font = toolkit::GetFont(toolkit::kDefaultFontName, kFontSize);
  if (!font) return;
  engine::Image text = font->Render(date_);
  if (text.empty()) return;
  // The text box's top left corner is 20 px from the left and 35 px above the bottom edge; the
  // canvas counts y up from the bottom.
  const float left = 20.0f;
  const float top = 35.0f;
  const glm::vec2 size(static_cast<float>(text.width()), static_cast<float>(text.height()));
  canvas.DrawImage(text, engine::Quad::Rect({left, top - size.y}, size), engine::Color::White());
}

}  // namespace keyhole
