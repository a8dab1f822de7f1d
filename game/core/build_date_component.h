// BuildDateComponent: shows the build date (the application record BuildDate) in white at the
// bottom left of the screen, over everything else. When the record says not to show it, the
// component removes itself as soon as it is created.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/engine.h"

namespace keyhole {

class BuildDateComponent final : public engine::Component {
 public:
  KEYHOLE_REFLECTED(BuildDateComponent);
  static constexpr int kFontSize = 20;

  void Awake() override;
  void OnDestroy() override;
  const std::string& DateText() const { return date_; }
  bool IsShowing() const { return hook_ != 0; }
  const char* TypeName() const override { return "BuildDateComponent"; }

 private:
  void Draw(engine::Canvas& canvas) const;

  std::string date_;
  engine::HookToken hook_ = 0;
};

}  // namespace keyhole
