/*
 * Turns text and boxes placed from the screen's top left into quads of the draw list, whose y runs
 * upwards. Label takes its picture from a per-engine cache keyed by text and font size, and the
 * list refers to that cached picture instead of owning one. Box fills its quad directly.
 */
#include "toolkit/overlay.h"

#include <map>

#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/log.h"
#include "toolkit/fonts.h"
#include "toolkit/renderer.h"

namespace keyhole::toolkit {
namespace {

// Rendered overlay texts, per engine; overlays redraw the same few texts every frame.
struct OverlayText {
  engine::Image image;
  int64_t usedInFrame = 0;
};
struct OverlayTexts {
  std::map<std::pair<std::string, int>, OverlayText> cache;
};

constexpr size_t kMaxCachedTexts = 64;

// The pointer stays good while further texts are added, since std::map never moves its entries.
// Null when there is no font.
const engine::Image* RenderedText(const std::string& text, int fontSize) {
  engine::Engine& engine = engine::engine();
  auto& cache = engine.State<OverlayTexts>().cache;
  const int64_t frame = engine.time().frameCount();
  auto key = std::make_pair(text, fontSize);
  if (auto it = cache.find(key); it != cache.end()) {
    it->second.usedInFrame = frame;
    return &it->second.image;
  }
  auto font = GetFont(kDefaultFontName, fontSize);
  if (!font) return nullptr;
  // A soft limit: when all 64 texts were used this frame, nothing is erased and a 65th still
  // joins.
  if (cache.size() >= kMaxCachedTexts) {
    // The frame's draw list still points at the texts drawn this frame: only older ones go.
    std::erase_if(cache, [&](const auto& entry) { return entry.second.usedInFrame != frame; });
  }
  OverlayText& made = cache.emplace(key, OverlayText{font->Render(text), frame}).first->second;
  return &made.image;
}

}  // namespace

void OverlayPainter::Label(const OverlayRect& rect, const std::string& text, engine::Color color,
                           int fontSize) {
  if (text.empty() || fontSize <= 0) return;
  const engine::Image* image = RenderedText(text, fontSize);
  if (!image || image->empty()) return;
  glm::vec2 size(image->width(), image->height());
  // With a list 720 high, rect.y 20 and a picture 24 high, bottom is 676.
  float bottom = static_cast<float>(list_.height()) - rect.y - size.y;
  list_.DrawImage(*image, engine::Quad::Rect({rect.x, bottom}, size), color);
}

void OverlayPainter::Box(const OverlayRect& rect, engine::Color color) {
  float bottom = static_cast<float>(list_.height()) - rect.y - rect.height;
  list_.FillQuad(engine::Quad::Rect({rect.x, bottom}, {rect.width, rect.height}), color);
}

}  // namespace keyhole::toolkit
