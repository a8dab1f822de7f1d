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
struct OverlayTexts {
  std::map<std::pair<std::string, int>, engine::Image> cache;
};

std::map<std::pair<std::string, int>, engine::Image>& TextCache() {
  return engine::engine().State<OverlayTexts>().cache;
}

constexpr size_t kMaxCachedTexts = 64;

const engine::Image* RenderedText(const std::string& text, int fontSize) {
  auto& cache = TextCache();
  auto key = std::make_pair(text, fontSize);
  if (auto it = cache.find(key); it != cache.end()) return &it->second;
  auto font = GetFont(kDefaultFontName, fontSize);
  if (!font) return nullptr;
  if (cache.size() >= kMaxCachedTexts) cache.clear();
  return &cache.emplace(key, font->Render(text)).first->second;
}

}  // namespace

void OverlayPainter::Label(const OverlayRect& rect, const std::string& text, engine::Color color,
                           int fontSize) {
  if (text.empty() || fontSize <= 0) return;
  const engine::Image* image = RenderedText(text, fontSize);
  if (!image || image->empty()) return;
  glm::vec2 size(image->width(), image->height());
  float bottom = static_cast<float>(list_.height()) - rect.y - size.y;
  list_.DrawImage(*image, engine::Quad::Rect({rect.x, bottom}, size), color);
}

void OverlayPainter::Box(const OverlayRect& rect, engine::Color color) {
  float bottom = static_cast<float>(list_.height()) - rect.y - rect.height;
  list_.FillQuad(engine::Quad::Rect({rect.x, bottom}, {rect.width, rect.height}), color);
}

void DrawOverlays(engine::DrawList& list) {
  OverlayPainter painter(list);
  ForEachLoadedScene([&](engine::Scene& scene) {
    scene.VisitNodes(false, [&](const engine::Node& node) {
      for (const auto& component : node.components()) {
        auto* drawer = dynamic_cast<OverlayDrawer*>(component.get());
        if (!drawer || !component->activeAndEnabled()) continue;
        try {
          drawer->OnGUI(painter);
        } catch (const std::exception& error) {
          engine::log::Exception(error);
        }
      }
      return true;
    });
  });
}

}  // namespace keyhole::toolkit
