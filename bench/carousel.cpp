// The level carousel.
//
// carousel_slide_vs_idle: a drawn frame of the shipped level selection at 1280x720 while its
// carousel slides (the three tiles and the spare move, and a new slide starts, loading the spare
// tile, as soon as one ends), against the idle drawn frame of the same scene with the same nodes.
// The menu draws every frame whether anything moves or not, so the drawn idle frame is the floor.
//
// carousel_slide_logic: the same two frames without drawing, for what the slide itself costs
// (its Update, the moved transforms and colliders, the spare's loading), in microseconds.
#include <filesystem>

#include "bench/figures.h"
#include "engine/engine.h"
#include "game/ui/carousel.h"

namespace {

using namespace keyhole;

engine::EngineConfig BenchConfig(bool draw) {
  engine::EngineConfig config = bench::HeadlessGameConfig("carousel", KEYHOLE_CONTENT_DIR);
  config.renderFrames = draw;
  return config;
}

void SelectLevelFrame(benchmark::State& state, bool slide, bool draw) {
  engine::Engine engine(BenchConfig(draw));
  if (!engine.scenes().LoadSceneNow("SelectLevelMenu")) state.SkipWithError("no level selection");
  for (int i = 0; i < 3; ++i)
    engine.Step();
  auto carousels = engine.scenes().FindObjectsOfType<SelectLevelPrefabsController>();
  SelectLevelPrefabsController* carousel = carousels.empty() ? nullptr : carousels.front();
  if (!carousel || !carousel->useAnimation) {
    state.SkipWithError("the level selection has no sliding carousel");
    return;
  }
  int slides = 0;
  for (auto _ : state) {
    if (slide && !carousel->isMove) {
      // Back and forth between the first two positions.
      const bool later = carousel->StartPrefabIndex() == 0;
      carousel->MovePrefabsToSide(carousel->StartPrefabIndex() + (later ? 1 : -1), later);
      ++slides;
    }
    engine.Step();
  }
  if (slide && slides == 0) state.SkipWithError("nothing slid");
}

void BM_CarouselSlide(benchmark::State& state) {
  SelectLevelFrame(state, true, true);
}
BENCHMARK(BM_CarouselSlide)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_CarouselIdle(benchmark::State& state) {
  SelectLevelFrame(state, false, true);
}
BENCHMARK(BM_CarouselIdle)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_CarouselSlideLogic(benchmark::State& state) {
  SelectLevelFrame(state, true, false);
}
BENCHMARK(BM_CarouselSlideLogic)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_CarouselIdleLogic(benchmark::State& state) {
  SelectLevelFrame(state, false, false);
}
BENCHMARK(BM_CarouselIdleLogic)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  double slide = collector.Median("BM_CarouselSlide");
  double idle = collector.Median("BM_CarouselIdle");
  double logic =
      collector.Median("BM_CarouselSlideLogic") - collector.Median("BM_CarouselIdleLogic");
  keyhole::bench::PrintFigure("carousel_slide_frame", slide, "us", "none");
  keyhole::bench::PrintFigure("carousel_idle_frame", idle, "us", "none");
  keyhole::bench::PrintFigure("carousel_slide_logic", logic, "us", "none");
  keyhole::bench::PrintFigure("carousel_slide_vs_idle", idle > 0 ? slide / idle : 0, "ratio",
                              "1.2");
  return 0;
}
