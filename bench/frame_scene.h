// The 1920x1080 scene that bench_canvas and bench_frames draw: a full-screen opaque backdrop of
// gradients and 510 blended 64x64 discs with a soft edge, and the engine's whole frames of it on
// the sdl backend with one disc moving a pixel each frame (so every frame is drawn).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/image.h"
#include "toolkit/root.h"
#include "toolkit/texture.h"

namespace keyhole::bench::frame_scene {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSprites = 510;
constexpr int kSide = 64;

inline engine::Image Backdrop() {
  engine::Image image(kWidth, kHeight);
  for (int row = 0; row < kHeight; ++row) {
    for (int x = 0; x < kWidth; ++x)
      image.at(x, row) = {static_cast<uint8_t>(x), static_cast<uint8_t>(row), 90, 255};
  }
  return image;
}

// A disc with a soft edge: opaque inside, clear outside, blended between.
inline engine::Image Disc() {
  engine::Image image(kSide, kSide);
  for (int row = 0; row < kSide; ++row) {
    for (int x = 0; x < kSide; ++x) {
      const float d = std::hypot(x - 31.5f, row - 31.5f);
      const float a = std::clamp((31.0f - d) / 4.0f, 0.0f, 1.0f);
      image.at(x, row) = {220, static_cast<uint8_t>(x * 4), 60, static_cast<uint8_t>(a * 255)};
    }
  }
  return image;
}

// The discs' bottom-left corners in screen pixels (origin bottom left), inside the screen.
inline std::vector<glm::ivec2> Positions() {
  std::vector<glm::ivec2> positions;
  for (int i = 0; i < kSprites; ++i)
    positions.push_back({(i * 97) % (kWidth - kSide), (i * 61) % (kHeight - kSide)});
  return positions;
}

// The engine on the sdl backend drawing the scene `drawing`'s way (dummy video driver, pacing
// off), one whole frame per iteration.
inline void RunEngineFrames(benchmark::State& state, engine::WindowDrawing drawing,
                            const std::string& dataFolder) {
  engine::EngineConfig config;
  config.backend = "sdl";
  config.drawing = drawing;
  config.width = kWidth;
  config.height = kHeight;
  config.pacedFrames = false;
  config.contentDir = KEYHOLE_CONTENT_DIR;
  config.dataDir = std::filesystem::temp_directory_path() / dataFolder;
  engine::Engine engine(config);
  if (std::string(engine.backend().name()) != "sdl") {
    state.SkipWithError("no sdl backend");
    return;
  }
  auto backdrop = std::make_shared<const engine::Image>(Backdrop());
  auto disc = std::make_shared<const engine::Image>(Disc());
  engine::Node* mover = nullptr;
  engine.scenes().RegisterBuilder("Frame", [&](engine::Scene& scene) {
    toolkit::InterfaceRoot ui = toolkit::CreateInterfaceRoot(scene, {.designHeight = kHeight});
    auto place = [&](std::shared_ptr<const engine::Image> image, glm::ivec2 at, glm::ivec2 size) {
      engine::Node* node = ui.cameraNode->CreateChild("Quad");
      node->transform().SetLocalPosition(
          {static_cast<float>(at.x - kWidth / 2), static_cast<float>(at.y - kHeight / 2), 0});
      auto* texture = node->AddComponent<toolkit::Texture>();
      texture->SetPivot(toolkit::Pivot::BottomLeft);
      texture->SetImage(std::move(image));
      texture->SetSize(size.x, size.y);
      return node;
    };
    place(backdrop, {0, 0}, {kWidth, kHeight});
    for (glm::ivec2 p : Positions())
      mover = place(disc, p, {kSide, kSide});
  });
  engine.scenes().LoadSceneNow("Frame");
  engine.Step();
  const int64_t before = engine.presentedFrames();
  int64_t i = 0;
  for (auto _ : state) {
    mover->transform().Translate({i++ % 2 ? -1.0f : 1.0f, 0.0f, 0.0f});
    engine.Step();
  }
  if (engine.presentedFrames() - before != i) state.SkipWithError("a frame was not drawn");
}

}  // namespace keyhole::bench::frame_scene
