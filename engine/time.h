// Frame time: the step of the current frame, game time (scaled), unscaled step, frame count.
#pragma once

#include <cstdint>

namespace keyhole::engine {

class Time {
 public:
  float deltaTime() const { return deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  int64_t frameCount() const { return frameCount_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

  // Called by the engine at the start of each frame.
  void BeginFrame(double unscaledStep) {
    unscaledDeltaTime_ = static_cast<float>(unscaledStep);
    deltaTime_ = unscaledDeltaTime_ * timeScale_;
    unscaledTime_ += unscaledStep;
    time_ += deltaTime_;
    ++frameCount_;
  }

 private:
  float deltaTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  int64_t frameCount_ = 0;
  float timeScale_ = 1.0f;
};

}  // namespace keyhole::engine
