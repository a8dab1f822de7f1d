#include "engine/backends/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <utility>

#include "engine/backends/headless/headless_backend.h"
#include "engine/backends/sdl/mixer_library.h"
#include "engine/backends/sdl/sdl_drawing.h"
#include "engine/backends/sdl/surface_drawing.h"
#include "engine/log.h"

namespace keyhole::engine {
namespace {

// A clip's samples in the mixer's format. A WAV is converted when it is first played: the
// conversion (resampling to the mixer's rate) is most of what loading every clip at start
// costs, and most clips are not played soon. Its header and data are checked when it is
// loaded, so a clip that loads has a length and plays.
class MixerChunk {
 public:
  MixerChunk(std::filesystem::path file, Mix_Chunk* chunk)
      : file_(std::move(file)), chunk_(chunk) {}
  ~MixerChunk() {
    if (chunk_) Mixer().freeChunk(chunk_);
  }
  MixerChunk(const MixerChunk&) = delete;
  MixerChunk& operator=(const MixerChunk&) = delete;

  bool converted() const { return chunk_ != nullptr || failed_; }

  // The converted samples; null (logged once) when the file no longer converts. Only while the
  // mixer is open.
  Mix_Chunk* Get() {
    if (chunk_ || failed_) return chunk_;
    chunk_ = Mixer().loadWav(file_.string().c_str());
    if (!chunk_) {
      failed_ = true;
      log::Error("Sound {} could not be converted: {}", file_.string(), SDL_GetError());
    }
    return chunk_;
  }

 private:
  std::filesystem::path file_;
  Mix_Chunk* chunk_;
  bool failed_ = false;
};

// Sound through SDL_mixer, which is opened (the library and the device) on the frame after the
// first one is shown: until then a voice waits, counting as playing, and starts once the mixer is
// open. When the mixer cannot be opened the device goes silent and keeps time as the headless one
// does, the waiting voices with it, so nothing asked for is lost and isPlaying reads the same.
class MixerAudio final : public AudioDevice {
 public:
  ~MixerAudio() override {
    if (state_ != State::Open) return;
    voices_.clear();
    waiting_.clear();
    Mixer().closeAudio();
  }

  std::shared_ptr<const AudioClip> LoadClip(const std::string& name,
                                            const std::filesystem::path& file) override {
    if (double length = WavLengthSeconds(file); length >= 0) {
      return std::make_shared<AudioClip>(name, length, std::make_shared<MixerChunk>(file, nullptr));
    }
    // Not a WAV (an Ogg stream): decoded now, by the mixer, which opens for it; the silent
    // device has no Ogg decoder.
    if (state_ == State::Closed) Open();
    if (state_ != State::Open) return nullptr;
    const MixerLibrary& mixer = Mixer();
    Mix_Chunk* chunk = mixer.loadWav(file.string().c_str());
    if (!chunk) return nullptr;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    mixer.querySpec(&frequency, &format, &channels);
    double bytesPerSecond =
        static_cast<double>(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    double length = bytesPerSecond > 0 ? chunk->alen / bytesPerSecond : 0.0;
    return std::make_shared<AudioClip>(name, length, std::make_shared<MixerChunk>(file, chunk));
  }

  VoiceId Play(const AudioClip& clip, bool loop, float volume) override {
    auto* samples = static_cast<MixerChunk*>(clip.native());
    if (!samples) return 0;
    const VoiceId id = ++lastVoice_;
    if (state_ == State::Silent) {
      silent_.Start(id, clip.length(), loop, volume);
      return id;
    }
    if (state_ == State::Closed || (!presented_ && !samples->converted())) {
      // Converting now would hold the first frame back (the background track starts with the
      // game): the voice starts on the frame after the first one is shown.
      waiting_[id] = {std::static_pointer_cast<MixerChunk>(clip.nativeHandle()), clip.length(),
                      loop, volume};
      return id;
    }
    return Start(*samples, loop, volume, id) ? id : 0;
  }

  // The first frame is on the screen: the mixer may open and the waiting voices start.
  void FramePresented() { presented_ = true; }

  void Stop(VoiceId voice) override {
    waiting_.erase(voice);
    silent_.Stop(voice);
    if (auto it = voices_.find(voice); it != voices_.end()) {
      Mixer().haltChannel(it->second.channel);
      voices_.erase(it);
    }
  }
  void SetVolume(VoiceId voice, float volume) override {
    if (auto it = waiting_.find(voice); it != waiting_.end()) it->second.volume = volume;
    silent_.SetVolume(voice, volume);
    if (auto it = voices_.find(voice); it != voices_.end()) {
      Mixer().volume(it->second.channel, static_cast<int>(volume * MIX_MAX_VOLUME));
    }
  }
  bool IsPlaying(VoiceId voice) const override {
    if (waiting_.contains(voice) || silent_.IsPlaying(voice)) return true;
    auto it = voices_.find(voice);
    return it != voices_.end() && Mixer().playing(it->second.channel);
  }
  double Elapsed(VoiceId voice) const override {
    if (silent_.IsPlaying(voice)) return silent_.Elapsed(voice);
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0 : (SDL_GetTicks64() - it->second.started) / 1000.0;
  }
  void Advance(double seconds) override {
    ++frames_;
    if (started() && state_ == State::Closed) Open();
    if (state_ == State::Silent) {
      silent_.Advance(seconds);
      for (auto& [id, voice] : waiting_)
        silent_.Start(id, voice.length, voice.loop, voice.volume);
      waiting_.clear();
      return;
    }
    if (state_ != State::Open) return;
    if (started() && !waiting_.empty()) {
      std::map<VoiceId, Waiting> starting;
      starting.swap(waiting_);
      for (auto& [id, voice] : starting)
        Start(*voice.samples, voice.loop, voice.volume, id);
    }
    const MixerLibrary& mixer = Mixer();
    std::erase_if(voices_, [&](const auto& v) { return !mixer.playing(v.second.channel); });
  }
  int playingCount() const override {
    return static_cast<int>(voices_.size() + waiting_.size()) + silent_.playingCount();
  }

 private:
  enum class State { Closed, Open, Silent };
  // Whether sound may start: a frame is on the screen, or a second frame is under way without
  // one (a window that cannot show frames must not keep its voices waiting for ever).
  bool started() const { return presented_ || frames_ > 1; }
  struct Voice {
    int channel;
    Uint64 started;
  };
  struct Waiting {
    std::shared_ptr<MixerChunk> samples;
    double length;
    bool loop;
    float volume;
  };

  void Open() {
    const MixerLibrary& mixer = Mixer();
    if (!mixer.loaded()) {
      log::Error("{}; sound is silent", mixer.error);
      state_ = State::Silent;
      return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        mixer.openAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      log::Warning("No audio device ({}); sound is silent", SDL_GetError());
      state_ = State::Silent;
      return;
    }
    mixer.allocateChannels(16);
    state_ = State::Open;
  }

  bool Start(MixerChunk& samples, bool loop, float volume, VoiceId id) {
    Mix_Chunk* chunk = samples.Get();
    if (!chunk) return false;
    const MixerLibrary& mixer = Mixer();
    int channel = mixer.playChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) {
      // All channels busy: grow the mixer and try once more.
      mixer.allocateChannels(mixer.allocateChannels(-1) * 2);
      channel = mixer.playChannel(-1, chunk, loop ? -1 : 0);
      if (channel < 0) return false;
    }
    mixer.volume(channel, static_cast<int>(volume * MIX_MAX_VOLUME));
    // A channel serves one voice at a time: forget the voice it served before.
    std::erase_if(voices_, [&](const auto& v) { return v.second.channel == channel; });
    voices_[id] = {channel, SDL_GetTicks64()};
    return true;
  }

  State state_ = State::Closed;
  std::map<VoiceId, Voice> voices_;
  std::map<VoiceId, Waiting> waiting_;  // asked for before the mixer opened or a frame was shown
  HeadlessAudio silent_;                // the voices once the mixer could not be opened
  bool presented_ = false;
  int64_t frames_ = 0;  // Advance calls
  VoiceId lastVoice_ = 0;
};

class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override {
    drawer_.reset();
    surface_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    audio_.reset();  // closes the mixer, if it opened
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS);
  }

  bool Open(const BackendConfig& config) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      log::Warning("SDL video unavailable: {}", SDL_GetError());
      return false;
    }
    window_ =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         config.width, config.height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
      log::Warning("Cannot open a window: {}", SDL_GetError());
      return false;
    }
    paced_ = config.paced;
    if (!OpenDrawing(config.drawing)) return false;
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
      framePeriod_ = 1.0 / mode.refresh_rate;
    }
    width_ = config.width;
    height_ = config.height;
    auto mixer = std::make_unique<MixerAudio>();
    mixer_ = mixer.get();
    audio_ = std::move(mixer);
    lastCounter_ = SDL_GetPerformanceCounter();
    return true;
  }

  const char* name() const override { return "sdl"; }

  void PollEvents(std::vector<InputEvent>& events, bool& quit) override {
    events.insert(events.end(), injected_.begin(), injected_.end());
    injected_.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_QUIT:
          quit = true;
          break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            width_ = event.window.data1;
            height_ = event.window.data2;
            if (surface_) {
              // The window's surface went with the old size: the next frame draws a new one.
              surface_->SurfaceLost();
              redraw_ = true;
            }
          } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            // The window lost its contents: show the last frame again (nothing is redrawn).
            if (surface_) {
              if (surface_->hasFrame() && !surface_->ShowAgain()) redraw_ = true;
            } else if (drawer_->hasFrame()) {
              ShowFrame();
            }
          }
          break;
        case SDL_RENDER_DEVICE_RESET:
          if (drawer_) drawer_->DropTextures();
          redraw_ = true;
          break;
        case SDL_RENDER_TARGETS_RESET:
          redraw_ = true;
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (event.button.button == SDL_BUTTON_LEFT) {
            events.push_back({event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown
                                                                : InputEvent::Type::PointerUp,
                              0, ToScreen(event.button.x, event.button.y)});
          }
          break;
        case SDL_MOUSEMOTION:
          events.push_back(
              {InputEvent::Type::PointerMove, 0, ToScreen(event.motion.x, event.motion.y)});
          break;
        case SDL_MOUSEWHEEL:
          events.push_back({InputEvent::Type::Scroll,
                            0,
                            {},
                            KeyCode::Escape,
                            static_cast<float>(event.wheel.y)});
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          if (event.key.repeat) break;
          auto key = MapKey(event.key.keysym.sym);
          if (!key) break;
          events.push_back(
              {event.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp,
               0,
               {},
               *key});
          break;
        }
        default:
          break;
      }
    }
  }

  // Vsync paces frames that present, when the driver honours it (a present then blocks until
  // the display refreshes). Frames that present nothing (an idle game), and every frame where
  // vsync does not block (no vsync, a virtual display), wait on a timer at the display's rate
  // instead, so the game never spins.
  void WaitForFrame() override {
    if (!paced_) return;
    const double now = Seconds();
    if (!(presentedLastFrame_ && vsyncBlocks_) && now < nextFrame_) {
      SleepSeconds(nextFrame_ - now);
    }
    const double start = Seconds();
    // Late by more than a frame: start counting again from now instead of catching up.
    nextFrame_ =
        start - nextFrame_ > framePeriod_ ? start + framePeriod_ : nextFrame_ + framePeriod_;
    presentedLastFrame_ = false;
  }

  double NextFrameStep() override {
    Uint64 now = SDL_GetPerformanceCounter();
    double step = static_cast<double>(now - lastCounter_) / SDL_GetPerformanceFrequency();
    lastCounter_ = now;
    // A long stall (window dragged, debugger) must not turn into one huge step.
    return std::clamp(step, 0.0, 0.1);
  }

  void Present(const DrawList& list) override {
    if (surface_) {
      // A surface that could not be had or turned out lost: the next frame draws again.
      if (!surface_->Draw(list) || !surface_->ShowChanges()) {
        redraw_ = true;
        return;
      }
      FrameShown(false);
      return;
    }
    if (drawer_->Draw(list)) ShowFrame();
  }

  bool TakeRedrawRequest() override { return std::exchange(redraw_, false); }

  bool ReadPixels(Image& out) override {
    return surface_ ? surface_->ReadPixels(out) : drawer_->ReadPixels(out);
  }
  const Canvas* canvas() const override { return surface_ ? &surface_->canvas() : nullptr; }

  AudioDevice& audio() override { return *audio_; }
  bool OpenURL(const std::string& url) override { return SDL_OpenURL(url.c_str()) == 0; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  void Inject(const InputEvent& event) override { injected_.push_back(event); }

 private:
  static std::optional<KeyCode> MapKey(SDL_Keycode key) {
    switch (key) {
      case SDLK_ESCAPE:
      case SDLK_AC_BACK:
        return KeyCode::Escape;
      case SDLK_SPACE:
        return KeyCode::Space;
      case SDLK_RETURN:
        return KeyCode::Return;
      case SDLK_BACKSPACE:
        return KeyCode::Backspace;
      case SDLK_TAB:
        return KeyCode::Tab;
      default:
        return std::nullopt;
    }
  }

  static double Seconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
  }

  static void SleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }

  // Chooses how frames are drawn: through a renderer SDL makes, or, when it would make only its
  // software renderer, on the canvas into the window's surface. Asking for an accelerated
  // renderer first is how SDL says which it has: without one the call fails at once (no GL
  // context on the dummy driver) and no software renderer is made only to be dropped.
  bool OpenDrawing(WindowDrawing drawing) {
    if (drawing != WindowDrawing::Canvas) {
      const Uint32 vsync = paced_ ? SDL_RENDERER_PRESENTVSYNC : 0;
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
      SDL_RendererInfo info;
      if (renderer_ && drawing == WindowDrawing::Auto &&
          SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        // Given the software renderer all the same (SDL_RENDER_DRIVER names it).
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      }
      if (!renderer_ && drawing == WindowDrawing::Renderer) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      }
    }
    if (renderer_) return OpenRenderer();
    if (drawing == WindowDrawing::Renderer) {
      log::Warning("Cannot create a renderer: {}", SDL_GetError());
      return false;
    }
    // The window's surface as SDL's own framebuffer, not a texture of a renderer it would make
    // behind the surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    surface_ = std::make_unique<SurfaceFrameDrawer>(window_);
    SDL_Surface* surface = surface_->Surface();
    if (!surface) return false;
    log::Info("Drawing on the engine's canvas into the window's surface ({})",
              SDL_GetPixelFormatName(surface->format->format));
    return true;
  }

  bool OpenRenderer() {
    SDL_RendererInfo info;
    Uint32 frameFormat = SDL_PIXELFORMAT_ARGB8888;
    const Uint32 windowFormat = SDL_GetWindowPixelFormat(window_);
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
      for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
        if (info.texture_formats[i] == windowFormat && SDL_BYTESPERPIXEL(windowFormat) == 4) {
          frameFormat = windowFormat;
        }
      }
      log::Info("Drawing through SDL's {} renderer{}", info.name,
                (info.flags & SDL_RENDERER_PRESENTVSYNC) ? " with vsync" : "");
    }
    drawer_ = std::make_unique<SdlFrameDrawer>(renderer_, frameFormat);
    return true;
  }

  void ShowFrame() {
    drawer_->CopyToWindow();
    const double before = Seconds();
    SDL_RenderPresent(renderer_);
    // A present that waited a good part of a frame was held for the display's refresh.
    FrameShown(paced_ && Seconds() - before > framePeriod_ * 0.25);
  }

  void FrameShown(bool heldForDisplay) {
    vsyncBlocks_ = heldForDisplay;
    presentedLastFrame_ = true;
    mixer_->FramePresented();
  }

  // Aims at the pixel's centre and flips y. In a window 720 high with a scale of 1, the top row y
  // = 0 becomes 719.5 and the bottom row y = 719 becomes 0.5.
  glm::vec2 ToScreen(int x, int y) const {
    int windowW = 1, windowH = 1;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    float sx = static_cast<float>(width_) / std::max(1, windowW);
    float sy = static_cast<float>(height_) / std::max(1, windowH);
    return {(x + 0.5f) * sx, height_ - (y + 0.5f) * sy};
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlFrameDrawer> drawer_;       // drawing through renderer_
  std::unique_ptr<SurfaceFrameDrawer> surface_;  // or on the canvas into the window's surface
  int width_ = 0, height_ = 0;
  MixerAudio* mixer_ = nullptr;  // audio_
  std::unique_ptr<AudioDevice> audio_;
  std::vector<InputEvent> injected_;
  Uint64 lastCounter_ = 0;
  bool redraw_ = false;
  bool paced_ = true;
  double framePeriod_ = 1.0 / 60.0;
  double nextFrame_ = 0.0;
  bool presentedLastFrame_ = false;
  bool vsyncBlocks_ = false;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(const BackendConfig& config) {
  auto backend = std::make_unique<SdlBackend>();
  // On failure the half-opened backend is destroyed on return, which releases whatever Open had
  // created.
  if (!backend->Open(config)) return nullptr;
  return backend;
}

}  // namespace keyhole::engine
