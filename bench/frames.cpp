// Whole frames, as a player's machine runs them.
//
// sdl_frame_vs_raw_sdl: the engine on the sdl backend drawing through SDL_Renderer (forced: on the
// dummy video driver it would draw on its canvas into the window's surface; SDL's software
// renderer, pacing off) drawing a 1920x1080 frame of a full-screen opaque backdrop and 510 blended
// 64x64 sprites (one of them moving a pixel each frame, so every frame is drawn), next to a plain
// loop drawing the same 511 textured quads straight through SDL_Renderer into a window and
// presenting (the textures made once, as the engine makes them).
//
// drawn_idle_frame_vs_floor: an idle frame with drawing on (headless) of a scene of 10,000 nodes,
// 1,000 of them visible sprites, next to a plain loop issuing the same 1,000 draws into a sink
// that drops them: each sprite's screen quad from its node's world matrix and the camera, and
// the call. Nothing moves, so the engine records the frame, finds it unchanged and draws nothing.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/figures.h"
#include "bench/frame_scene.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "toolkit/renderer.h"
#include "toolkit/root.h"
#include "toolkit/sprite.h"

namespace {

using keyhole::engine::Color;
using keyhole::engine::Engine;
using keyhole::engine::EngineConfig;
using keyhole::engine::Image;
using keyhole::engine::Node;
using keyhole::engine::Quad;
namespace toolkit = keyhole::toolkit;

using keyhole::bench::frame_scene::Backdrop;
using keyhole::bench::frame_scene::Disc;
using keyhole::bench::frame_scene::kHeight;
using keyhole::bench::frame_scene::kSide;
using keyhole::bench::frame_scene::kWidth;
using keyhole::bench::frame_scene::Positions;

void BM_SdlFrame1080p(benchmark::State& state) {
  keyhole::bench::frame_scene::RunEngineFrames(state, keyhole::engine::WindowDrawing::Renderer,
                                               "keyhole-bench-frames");
}
BENCHMARK(BM_SdlFrame1080p)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

SDL_Texture* Upload(SDL_Renderer* renderer, const Image& image) {
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                           SDL_TEXTUREACCESS_STATIC, image.width(), image.height());
  SDL_UpdateTexture(texture, nullptr, image.data(), image.width() * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

void BM_RawSdl1080p(benchmark::State& state) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no SDL video");
    return;
  }
  SDL_Window* window = SDL_CreateWindow("Raw", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kWidth, kHeight, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer) {
    state.SkipWithError("no window or renderer");
    return;
  }
  SDL_Texture* backdrop = Upload(renderer, Backdrop());
  SDL_Texture* disc = Upload(renderer, Disc());
  const auto positions = Positions();
  int64_t i = 0;
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, backdrop, nullptr, nullptr);
    for (size_t s = 0; s < positions.size(); ++s) {
      const int shift = s + 1 == positions.size() && i % 2 ? 1 : 0;
      const SDL_Rect rect{positions[s].x + shift, kHeight - positions[s].y - kSide, kSide, kSide};
      SDL_RenderCopy(renderer, disc, nullptr, &rect);
    }
    SDL_RenderPresent(renderer);
    ++i;
  }
  SDL_DestroyTexture(disc);
  SDL_DestroyTexture(backdrop);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_RawSdl1080p)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

constexpr int kNodes = 10000;
constexpr int kVisible = 1000;

class Idle final : public keyhole::engine::Component {};

// 100 groups of 100 nodes under the interface camera; every tenth node a visible 12x12 sprite
// (1,000 in all) spread over the screen, the others an idle component.
struct IdleScene {
  std::vector<toolkit::Sprite*> sprites;
};

void BuildIdleScene(Engine& engine, IdleScene& out) {
  engine.scenes().RegisterBuilder("Idle", [&](keyhole::engine::Scene& scene) {
    toolkit::InterfaceRoot ui = toolkit::CreateInterfaceRoot(scene);
    int made = 0;
    for (int g = 0; g < kNodes / 100; ++g) {
      Node* group = ui.cameraNode->CreateChild("Group");
      for (int i = 0; i < 100; ++i, ++made) {
        Node* node = group->CreateChild("Node");
        if (made % (kNodes / kVisible) != 0) {
          node->AddComponent<Idle>();
          continue;
        }
        const int k = made / (kNodes / kVisible);
        node->transform().SetLocalPosition(
            {-600.0f + (k % 50) * 24.0f, -330.0f + (k / 50) * 33.0f, 0.0f});
        auto* sprite = node->AddComponent<toolkit::Sprite>();
        sprite->SetSpriteName("white");
        sprite->SetSize(12, 12);
        sprite->depth = k % 5;
        out.sprites.push_back(sprite);
      }
    }
  });
  engine.scenes().LoadSceneNow("Idle");
}

void BM_DrawnIdleFrame(benchmark::State& state) {
  EngineConfig config = keyhole::bench::HeadlessGameConfig("frames-idle", KEYHOLE_CONTENT_DIR);
  config.renderFrames = true;
  Engine engine(config);
  engine.MakeCurrent();
  IdleScene scene;
  BuildIdleScene(engine, scene);
  engine.Step();
  engine.Step();
  if (toolkit::CollectDrawList(*keyhole::engine::Camera::main()).size() != kVisible) {
    state.SkipWithError("the sprites are not all visible");
  }
  const int64_t shown = engine.presentedFrames();
  for (auto _ : state)
    engine.Step();
  if (engine.presentedFrames() != shown) state.SkipWithError("an idle frame was drawn");
}
BENCHMARK(BM_DrawnIdleFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Takes draws and drops them, as far as the compiler can tell keeping each.
struct NullSink {
  [[gnu::noinline]] void DrawImage(const Image& image, const Quad& quad, Color tint) {
    benchmark::DoNotOptimize(&image);
    benchmark::DoNotOptimize(quad);
    benchmark::DoNotOptimize(tint);
  }
};

void BM_DrawnIdleFloor(benchmark::State& state) {
  EngineConfig config = keyhole::bench::HeadlessGameConfig("frames-floor", KEYHOLE_CONTENT_DIR);
  Engine engine(config);
  engine.MakeCurrent();
  IdleScene scene;
  BuildIdleScene(engine, scene);
  engine.Step();
  const keyhole::engine::Camera& camera = *keyhole::engine::Camera::main();
  struct Draw {
    const keyhole::engine::Transform* transform;
    glm::vec2 min, size;
    const Image* image;
    Color color;
  };
  std::vector<Draw> draws;
  for (toolkit::Sprite* sprite : scene.sprites) {
    toolkit::WidgetRect rect = sprite->localRect();
    draws.push_back({&sprite->node().transform(), rect.min, rect.size(), sprite->image().get(),
                     sprite->color()});
  }
  NullSink sink;
  for (auto _ : state) {
    const glm::mat4& toScreen = camera.worldToScreenMatrix();
    for (const Draw& d : draws) {
      const glm::mat4 m = toScreen * d.transform->localToWorldMatrix();
      const glm::vec2 origin(m * glm::vec4(d.min, 0.0f, 1.0f));
      sink.DrawImage(*d.image, {origin, glm::vec2(m[0]) * d.size.x, glm::vec2(m[1]) * d.size.y},
                     d.color);
    }
  }
}
BENCHMARK(BM_DrawnIdleFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Both sdl loops on the drivers the figure is defined on, however the program is started (with
  // a display, the engine and the raw loop could end up on different ones).
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  const double sdl = collector.Median("BM_SdlFrame1080p");
  const double raw = collector.Median("BM_RawSdl1080p");
  keyhole::bench::PrintFigure("sdl_frame_1080p", sdl, "ms", "none");
  keyhole::bench::PrintFigure("raw_sdl_frame_1080p", raw, "ms", "none");
  keyhole::bench::PrintFigure("sdl_frame_vs_raw_sdl", raw > 0 ? sdl / raw : 0, "ratio", "1.5");
  const double idle = collector.Median("BM_DrawnIdleFrame");
  const double floor = collector.Median("BM_DrawnIdleFloor");
  keyhole::bench::PrintFigure("drawn_idle_frame", idle, "us", "none");
  keyhole::bench::PrintFigure("drawn_idle_frame_floor", floor, "us", "none");
  keyhole::bench::PrintFigure("drawn_idle_frame_vs_floor", floor > 0 ? idle / floor : 0, "ratio",
                              "2");
  return 0;
}
