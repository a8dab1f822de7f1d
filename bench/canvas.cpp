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

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/figures.h"
#include "bench/frame_scene.h"
#include "engine/image.h"

namespace {

using keyhole::engine::Canvas;
using keyhole::engine::Color;
using keyhole::engine::Image;
using keyhole::engine::Quad;
using keyhole::engine::Rgba8;

using keyhole::bench::frame_scene::Backdrop;
using keyhole::bench::frame_scene::Disc;
using keyhole::bench::frame_scene::kHeight;
using keyhole::bench::frame_scene::kSide;
using keyhole::bench::frame_scene::kWidth;
using keyhole::bench::frame_scene::Positions;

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
  keyhole::bench::frame_scene::RunEngineFrames(state, keyhole::engine::WindowDrawing::Canvas,
                                               "keyhole-bench-canvas");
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
