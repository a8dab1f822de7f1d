/*
 * Reads the record once in Awake and then draws the stored text on each overlay pass, or destroys
 * itself when there is nothing to show.
 */
#include "game/core/build_date_component.h"

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"

namespace keyhole {

KEYHOLE_COMPONENT(BuildDateComponent);

void BuildDateComponent::Awake() {
  std::shared_ptr<BuildDate> record;
  try {
    record = ApplicationSettings::Get<BuildDate>();
  } catch (const SettingsDataNotFound& error) {
    engine::log::Error("The build date could not be read: {}", error.what());
  }
  // A failed read leaves the record null and is treated like a hidden date.
  if (!record || !record->Show) {
    engine::Destroy(this);
    return;
  }
  date_ = record->Date.value_or("");
}

void BuildDateComponent::OnGUI(toolkit::OverlayPainter& gui) {
  // Drawing can still be asked for between the destroy request and the actual removal.
  if (IsDestroyRequested()) return;
  const float top = static_cast<float>(engine::screenHeight() - 35);
  gui.Label({20.0f, top, 200.0f, 80.0f}, date_, engine::Color::White(), kFontSize);
}

}  // namespace keyhole
