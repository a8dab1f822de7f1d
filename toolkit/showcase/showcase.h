// The toolkit showcase: a small scene ("Showcase") with sprites, labels, a panel drawn over
// another and a button that changes a label. `keyhole --scene Showcase` shows it; the toolkit
// tests take screenshots of it. The demo content holds it as Scenes/Showcase.json; BuildShowcase
// makes the same scene in code, for content folders without the file.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/scene.h"

namespace keyhole::toolkit {

class Label;

inline constexpr const char* kShowcaseScene = "Showcase";

// Counts the taps on the showcase button and shows the count in its status label.
class ShowcaseController final : public engine::Component {
 public:
  engine::Ref<Label> status;
  int taps = 0;

  void OnTapButtonClick();
  KEYHOLE_REFLECTED(ShowcaseController);
  const char* TypeName() const override { return "ShowcaseController"; }
};

// Fills a scene with the showcase (registered as the builder of "Showcase").
void BuildShowcase(engine::Scene& scene);

}  // namespace keyhole::toolkit
