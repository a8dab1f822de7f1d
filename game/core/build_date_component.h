// BuildDateComponent: shows the build date (the application record BuildDate) in white at the
// bottom left of the screen, on the immediate-mode overlay over everything else. When the record
// says not to show it, the component removes itself as soon as it is created.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "toolkit/overlay.h"

namespace keyhole {

class BuildDateComponent final : public engine::Component, public toolkit::OverlayDrawer {
 public:
  KEYHOLE_REFLECTED(BuildDateComponent);
  static constexpr int kFontSize = 20;

  void Awake() override;
  void OnGUI(toolkit::OverlayPainter& gui) override;
  const std::string& DateText() const { return date_; }
  const char* TypeName() const override { return "BuildDateComponent"; }

 private:
  std::string date_;
};

}  // namespace keyhole
