// The software canvas at 1920x1080: a full-screen opaque backdrop and 510 blended 64x64 sprites,
// drawn through the canvas, next to a plain single-threaded integer blitter of the same pixels
// written here (a copy of the backdrop, then per sprite row its runs of opaque texels copied and
// an integer "source over" of each other texel that is not clear). Also an opaque full-screen image
// alone, next to a plain copy of its rows.
//
// sdl_canvas_frame_vs_blitter: the engine on the sdl backend drawing on its canvas into the
// window's surface (forced; what it chooses without a GPU; dummy video driver, pacing off), the
// same scene as sprites with one of them moving a pixel each frame (so every frame is drawn:
// recorded, drawn on the canvas, written into the surface where it changed and shown), next to
// the same plain blitter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "toolkit/root.h"
#include "toolkit/texture.h"

namespace {

using keyhole::engine::Canvas;
using keyhole::engine::Color;
using keyhole::engine::Image;
using keyhole::engine::Quad;
using keyhole::engine::Rgba8;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSprites = 510;
constexpr int kSide = 64;

Image Backdrop() {
  Image image(kWidth, kHeight);
  for (int row = 0; row < kHeight; ++row) {
    for (int x = 0; x < kWidth; ++x) {
      image.at(x, row) = {static_cast<uint8_t>(x), static_cast<uint8_t>(row), 90, 255};
    }
  }
  return image;
}

// A disc with a soft edge: opaque inside, clear outside, blended between.
Image Disc() {
  Image image(kSide, kSide);
  for (int row = 0; row < kSide; ++row) {
    for (int x = 0; x < kSide; ++x) {
      float d = std::hypot(x - 31.5f, row - 31.5f);
      float a = std::clamp((31.0f - d) / 4.0f, 0.0f, 1.0f);
      image.at(x, row) = {220, static_cast<uint8_t>(x * 4), 60, static_cast<uint8_t>(a * 255)};
    }
  }
  return image;
}

// Sprite positions in canvas coordinates (bottom left of each sprite), inside the screen.
std::vector<glm::ivec2> Positions() {
  std::vector<glm::ivec2> positions;
  for (int i = 0; i < kSprites; ++i) {
    positions.push_back({(i * 97) % (kWidth - kSide), (i * 61) % (kHeight - kSide)});
  }
  return positions;
}

void BM_Canvas1080p(benchmark::State& state) {
  const Image backdrop = Backdrop();
  const Image disc = Disc();
  const auto positions = Positions();
  Canvas canvas;
  canvas.Resize(kWidth, kHeight);
  for (auto _ : state) {
    canvas.DrawImage(backdrop, Quad::Rect({0, 0}, {kWidth, kHeight}));
    for (glm::ivec2 p : positions) {
      canvas.DrawImage(disc, Quad::Rect(glm::vec2(p), {kSide, kSide}));
    }
    benchmark::DoNotOptimize(canvas.image().data());
  }
}

inline uint8_t Mix(uint32_t s, uint32_t d, uint32_t a) {
  uint32_t x = s * a + d * (255 - a) + 128;
  return static_cast<uint8_t>((x + (x >> 8)) >> 8);
}

void BM_Blitter1080p(benchmark::State& state) {
  const Image backdrop = Backdrop();
  const Image disc = Disc();
  const auto positions = Positions();
  Image target(kWidth, kHeight);
  for (auto _ : state) {
    std::memcpy(target.data(), backdrop.data(), sizeof(Rgba8) * kWidth * kHeight);
    for (glm::ivec2 p : positions) {
      for (int row = 0; row < kSide; ++row) {
        // Canvas y runs up, rows run down: sprite row 0 lands on the top row of its rectangle.
        Rgba8* dst = &target.at(p.x, kHeight - 1 - (p.y + kSide - 1 - row));
        const Rgba8* src = &disc.at(0, row);
        for (int x = 0; x < kSide;) {
          const Rgba8 t = src[x];
          if (t.a == 255) {
            // A run of opaque texels is a copy.
            int end = x + 1;
            while (end < kSide && src[end].a == 255)
              ++end;
            std::memcpy(dst + x, src + x, sizeof(Rgba8) * static_cast<size_t>(end - x));
            x = end;
            continue;
          }
          if (t.a != 0) {
            // The pixel read once and written once: byte stores channel by channel would make
            // the compiler reload the pixel after each.
            const Rgba8 d = dst[x];
            dst[x] = {Mix(t.r, d.r, t.a), Mix(t.g, d.g, t.a), Mix(t.b, d.b, t.a),
                      static_cast<uint8_t>(t.a + ((d.a * (255u - t.a) + 127) / 255))};
          }
          ++x;
        }
      }
    }
    benchmark::DoNotOptimize(target.data());
  }
}

void BM_OpaqueFullScreen(benchmark::State& state) {
  const Image backdrop = Backdrop();
  Canvas canvas;
  canvas.Resize(kWidth, kHeight);
  for (auto _ : state) {
    canvas.DrawImage(backdrop, Quad::Rect({0, 0}, {kWidth, kHeight}));
    benchmark::DoNotOptimize(canvas.image().data());
  }
}

void BM_PlainCopy(benchmark::State& state) {
  const Image backdrop = Backdrop();
  Image target(kWidth, kHeight);
  for (auto _ : state) {
    for (int row = 0; row < kHeight; ++row) {
      std::memcpy(&target.at(0, row), &backdrop.at(0, row), sizeof(Rgba8) * kWidth);
    }
    benchmark::DoNotOptimize(target.data());
  }
}

void BM_SdlCanvasFrame1080p(benchmark::State& state) {
  keyhole::engine::EngineConfig config;
  config.backend = "sdl";
  config.drawing = keyhole::engine::WindowDrawing::Canvas;
  config.width = kWidth;
  config.height = kHeight;
  config.pacedFrames = false;
  config.contentDir = KEYHOLE_CONTENT_DIR;
  config.dataDir = std::filesystem::temp_directory_path() / "keyhole-bench-canvas";
  keyhole::engine::Engine engine(config);
  if (std::string(engine.backend().name()) != "sdl") {
    state.SkipWithError("no sdl backend");
    return;
  }
  auto backdrop = std::make_shared<const Image>(Backdrop());
  auto disc = std::make_shared<const Image>(Disc());
  keyhole::engine::Node* mover = nullptr;
  engine.scenes().RegisterBuilder("Frame", [&](keyhole::engine::Scene& scene) {
    namespace toolkit = keyhole::toolkit;
    toolkit::InterfaceRoot ui = toolkit::CreateInterfaceRoot(scene, {.designHeight = kHeight});
    auto place = [&](std::shared_ptr<const Image> image, glm::ivec2 at, glm::ivec2 size) {
      keyhole::engine::Node* node = ui.cameraNode->CreateChild("Quad");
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

BENCHMARK(BM_Canvas1080p)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Blitter1080p)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpaqueFullScreen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SdlCanvasFrame1080p)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  const double canvas = collector.Median("BM_Canvas1080p");
  const double blitter = collector.Median("BM_Blitter1080p");
  const double opaque = collector.Median("BM_OpaqueFullScreen");
  const double copy = collector.Median("BM_PlainCopy");
  keyhole::bench::PrintFigure("canvas_1080p_ms", canvas, "ms", "none");
  keyhole::bench::PrintFigure("canvas_1080p_vs_blitter", blitter > 0 ? canvas / blitter : 0,
                              "ratio", "1.5");
  const double surface = collector.Median("BM_SdlCanvasFrame1080p");
  keyhole::bench::PrintFigure("sdl_canvas_frame_ms", surface, "ms", "none");
  keyhole::bench::PrintFigure("sdl_canvas_frame_vs_blitter", blitter > 0 ? surface / blitter : 0,
                              "ratio", "2");
  keyhole::bench::PrintFigure("canvas_opaque_fullscreen_vs_copy", copy > 0 ? opaque / copy : 0,
                              "ratio", "none");
  return 0;
}
