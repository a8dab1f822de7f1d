/*
 * Connects the ads flag to what the player sees and supplies banner and video services built from
 * content templates. InstallHouseAds puts those services in place as a game start step;
 * AdNetworkInitializer then polls from Update until the banner service starts or its retries run
 * out. The bar and the resized objects take no part in that: each reads the flag when enabled and
 * again on OnAdChanged. Subscribers keep their event token, zero meaning none, and give it back in
 * OnDestroy.
 */
#include "game/promo/ads.h"

#include <cctype>
#include <cmath>
#include <filesystem>

#include "engine/application.h"
#include "engine/content/loader.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/core/game_manager.h"
#include "game/core/game_start.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "toolkit/label.h"
#include "toolkit/sprite.h"

namespace keyhole {

KEYHOLE_ENUM(ObjectScaleState)
    .Value("state_NotScaled", ObjectScaleState::state_NotScaled)
    .Value("state_Scaled", ObjectScaleState::state_Scaled);

KEYHOLE_COMPONENT(AdNetworkInitializer);
KEYHOLE_COMPONENT(AdPanelController).Field("adBanerBG", &AdPanelController::adBanerBG);
// baseScale and scaleFactor are not registered: Init works them out from the node and the screen.
KEYHOLE_COMPONENT(UISizeWithAdController)
    .Field("scaleState", &UISizeWithAdController::scaleState)
    .Field("scaleObject", &UISizeWithAdController::scaleObject)
    .Field("scaleVector", &UISizeWithAdController::scaleVector)
    .Field("scaleDY", &UISizeWithAdController::scaleDY)
    .Field("scaleProportion1", &UISizeWithAdController::scaleProportion1)
    .Field("scaleProportion2", &UISizeWithAdController::scaleProportion2)
    .Field("scaleProportion3", &UISizeWithAdController::scaleProportion3)
    .Field("scaleProportion4", &UISizeWithAdController::scaleProportion4);
KEYHOLE_COMPONENT(HouseBanner).Field("link", &HouseBanner::link);
KEYHOLE_COMPONENT(HouseVideo)
    .Field("picture", &HouseVideo::picture)
    .Field("countdown", &HouseVideo::countdown)
    .Field("frames", &HouseVideo::frames)
    .Field("frameSeconds", &HouseVideo::frameSeconds)
    .Field("seconds", &HouseVideo::seconds)
    .Field("skipAfter", &HouseVideo::skipAfter);

namespace {

constexpr const char* kBannerTemplate = "Ads/HouseBanner";
constexpr const char* kVideoTemplate = "Ads/HouseVideo";
constexpr int kBannerWidth = 320;
constexpr int kBannerHeight = 50;

// A missing manager or a flag that throws counts as ads off, so callers in Update and in event
// handlers need no error handling of their own.
bool AdsEnabled() {
  GameManager* game = GameManager::Instance();
  try {
    return game && game->bIsAdsEnabled();
  } catch (const std::exception& error) {
    engine::log::Error("The ads flag cannot be read: {}", error.what());
    return false;
  }
}

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  // The cast matters: isspace is undefined for negative values, which a plain char above 127 may
  // give. Text of white space alone comes out empty, which the callers treat as missing.
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    --end;
  return text.substr(begin, end - begin);
}

bool HasTemplate(const char* path) {
  const auto file =
      engine::content::TemplateFilePath(engine::Engine::Get().config().contentDir, path);
  // With an error code, exists reports a file system failure as false and does not throw.
  std::error_code error;
  return file && std::filesystem::exists(*file, error);
}

// The banner as content: one instance kept across scene loads while it is displayed.
class HouseBannerAds final : public engine::BannerAdService {
 public:
  bool Available() override { return true; }
  bool Start(const std::string&) override { return true; }
  void LoadBanner(int, int) override { loaded_ = true; }
  void Display() override {
    // Needs LoadBanner first, and a repeated call keeps the banner already there. If its node was
    // destroyed elsewhere the Ref reads null and a new one is made.
    if (!loaded_ || banner_.get()) return;
    engine::Node* node = engine::content::Instantiate(kBannerTemplate);
    if (!node) return;
    node->KeepAcrossLoads();
    banner_ = node;
  }
  void Hide() override {
    if (engine::Node* node = banner_.get()) engine::Destroy(node);
    banner_ = nullptr;
  }
  bool Shown() const override { return banner_.get() != nullptr; }

 private:
  bool loaded_ = false;
  engine::Ref<engine::Node> banner_;
};

class HouseVideoAds final : public engine::VideoAdService {
 public:
  bool IsReady(const std::string&) override { return true; }
  void Show(const std::string&, std::function<void(ShowResult)> onClosed) override {
    engine::Node* node = engine::content::Instantiate(kVideoTemplate);
    HouseVideo* video = node ? node->GetComponentInChildren<HouseVideo>() : nullptr;
    if (!video) {
      // A template without a HouseVideo is removed again, and the caller still hears Failed, so it
      // is not left waiting for a result.
      if (node) engine::Destroy(node);
      engine::log::Error("The house video cannot be made from {}", kVideoTemplate);
      if (onClosed) onClosed(ShowResult::Failed);
      return;
    }
    // Must come before Play, which runs a first Update and may close the video at once when
    // seconds is zero or less.
    node->KeepAcrossLoads();
    video->Play(std::move(onClosed));
  }
};

// Initialising this constant is what registers the step; its value is not read.
[[maybe_unused]] const bool kRegistered = RegisterGameStartStep(
    {"house ads", kGameStartPromotion + 10, [](GameManager&) { InstallHouseAds(); }});

}  // namespace

void InstallHouseAds() {
  // Each template is checked by itself, so content with only one of them replaces only that
  // service.
  if (HasTemplate(kBannerTemplate)) engine::SetBannerAdService(std::make_unique<HouseBannerAds>());
  if (HasTemplate(kVideoTemplate)) engine::SetVideoAdService(std::make_unique<HouseVideoAds>());
}

void AdNetworkInitializer::Start() {
  if (!AdsEnabled()) return;  // no banner in this run
  // Subscribed before the settings are read. The error returns below leave state_ at Idle, which
  // keeps Update from doing anything.
  if (GameManager* game = GameManager::Instance())
    adToken_ = game->OnAdChanged.Subscribe([this] { HideBanner(); });
  std::shared_ptr<AdNetworkSettings> settings;
  try {
    settings = ApplicationSettings::Get<AdNetworkSettings>();
  } catch (const std::exception& error) {
    engine::log::Error("The ad network settings are missing ({}); no banner", error.what());
    return;
  }
  appKey_ = Trim(settings->AndroidAppKey.value_or(""));
  if (appKey_.empty()) {
    engine::log::Error("The ad network settings have no application key; no banner");
    return;
  }
  state_ = State::Waiting;
  nextAttempt_ = 0;
}

void AdNetworkInitializer::Update() {
  if (state_ != State::Waiting) return;
  if (engine::Engine::Get().time().unscaledTime() < nextAttempt_) return;
  // Waiting for the service to become available uses up no retry.
  if (!engine::bannerAds().Available()) return;
  TryStart();
}

void AdNetworkInitializer::TryStart() {
  engine::BannerAdService& banner = engine::bannerAds();
  if (!banner.Start(appKey_)) {
    // The first failure sets retries_ to 1 and waits 2 s, the next two wait 4 and 8 s, and the
    // fourth finds 3 here and gives up.
    if (retries_ >= kMaxRetries) {
      engine::log::Error("The ad network did not start after {} retries; no banner", retries_);
      state_ = State::GaveUp;
      return;
    }
    ++retries_;
    const double delay = std::pow(2.0, retries_);  // 2, 4, 8 seconds
    engine::log::Warning("The ad network did not start; trying again in {} s", delay);
    nextAttempt_ = engine::Engine::Get().time().unscaledTime() + delay;
    return;
  }
  banner.LoadBanner(kBannerWidth, kBannerHeight);
  // The flag is read again as it may have changed since Start. Either way state_ becomes Shown,
  // which ends the polling.
  if (AdsEnabled()) banner.Display();
  state_ = State::Shown;
}

void AdNetworkInitializer::HideBanner() {
  if (AdsEnabled()) return;
  engine::bannerAds().Hide();
  // Without this a pending retry could still start the network after ads were switched off.
  if (state_ == State::Waiting) state_ = State::GaveUp;
}

void AdNetworkInitializer::OnDestroy() {
  if (adToken_ == 0) return;
  // The subscribed lambda holds a bare this, so it must not outlive the component.
  if (GameManager* game = GameManager::CachedInstance()) game->OnAdChanged.Unsubscribe(adToken_);
  adToken_ = 0;
}

void AdPanelController::Init() {
  // Both Start and OnEnable come here. A second subscription would overwrite token_, and the first
  // could no longer be removed.
  if (wasInit) return;
  wasInit = true;
  if (GameManager* game = GameManager::Instance())
    token_ = game->OnAdChanged.Subscribe([this] { UpdateAdState(); });
}

void AdPanelController::OnEnable() {
  Init();
  UpdateAdState();
}

void AdPanelController::UpdateAdState() {
  toolkit::Sprite* bar = adBanerBG.get();
  if (!bar) return;
  // The two branches order their calls differently so that a switch either way updates the anchors
  // while the bar is enabled.
  if (AdsEnabled()) {
    bar->anchorTop.offset = 100;
    bar->SetEnabled(true);
    bar->UpdateAnchors();
  } else {
    bar->anchorTop.offset = -3;
    bar->UpdateAnchors();
    bar->SetEnabled(false);
  }
}

void AdPanelController::OnDestroy() {
  if (token_ == 0) return;
  if (GameManager* game = GameManager::CachedInstance()) game->OnAdChanged.Unsubscribe(token_);
  token_ = 0;
}

void UISizeWithAdController::Init() {
  if (wasInit) return;
  wasInit = true;
  // Replaces whatever the content set in scaleObject and scaleState. baseScale has to be taken
  // now, before the first scaling, because it is what the undo restores.
  scaleObject = &node();
  baseScale = node().transform().localScale();
  scaleState = ObjectScaleState::state_NotScaled;
  SetScreenProportions();
  if (GameManager* game = GameManager::Instance())
    token_ = game->OnAdChanged.Subscribe([this] { CheckAdAndScaleIfNeed(); });
}

void UISizeWithAdController::OnEnable() {
  Init();
  CheckAdAndScaleIfNeed();
}

void UISizeWithAdController::SetScreenProportions() {
  const int width = engine::screenWidth();
  const int height = engine::screenHeight();
  if (width <= 0 || height <= 0) return;
  const float a = static_cast<float>(width) / static_cast<float>(height);
  const std::pair<float, float> rows[] = {{scaleProportion1, 1.2f},
                                          {scaleProportion2, 1.15f},
                                          {scaleProportion3, 1.05f},
                                          {scaleProportion4, 1.0f}};
  // The first row within 0.08 wins, so order counts where ranges overlap: with the default
  // proportions, 1.65 fits both 1.6 and 1.7 and gets 1.05. A ratio near no row, such as 2.0,
  // leaves scaleFactor as it was.
  for (auto [reference, factor] : rows) {
    // Inclusive, with a little slack for the single-precision ratio of exact screens.
    if (std::abs(a - reference) <= 0.08f + 1e-5f) {
      scaleFactor = factor;
      return;
    }
  }
}

void UISizeWithAdController::CheckAdAndScaleIfNeed() {
  engine::Node* target = scaleObject.get();
  if (!target) return;
  engine::Transform& transform = target->transform();
  const bool enabled = AdsEnabled();
  // scaleState makes repeated calls harmless; without it each one would lift the object again.
  // With the defaults and a factor of 1.05, the scale becomes 0.945 and the object rises by 52.5.
  if (enabled && scaleState == ObjectScaleState::state_NotScaled) {
    transform.SetLocalScale(scaleVector * scaleFactor);
    transform.SetLocalPosition(transform.localPosition() + glm::vec3(0, scaleDY * scaleFactor, 0));
    scaleState = ObjectScaleState::state_Scaled;
  } else if (!enabled && scaleState == ObjectScaleState::state_Scaled) {
    // Subtracts the same offset instead of restoring a saved position, so movement made in between
    // is kept. scaleDY and scaleFactor must therefore not change while the object is scaled.
    transform.SetLocalPosition(transform.localPosition() - glm::vec3(0, scaleDY * scaleFactor, 0));
    transform.SetLocalScale(baseScale);
    scaleState = ObjectScaleState::state_NotScaled;
  }
}

void UISizeWithAdController::OnDestroy() {
  if (token_ == 0) return;
  if (GameManager* game = GameManager::CachedInstance()) game->OnAdChanged.Unsubscribe(token_);
  token_ = 0;
}

void HouseBanner::OnClick() {
  const std::string target = Trim(link);
  if (target.empty()) return;
  engine::app().OpenURL(target);  // refuses what is not http or https
}

void HouseVideo::Play(std::function<void(engine::VideoAdService::ShowResult)> onClosed) {
  onClosed_ = std::move(onClosed);
  elapsed_ = 0;
  engine::Ref<HouseVideo> self = this;
  // Above every menu: the back key skips once skipping is allowed, and no one below hears it.
  backToken_ = engine::Engine::Get().backKey().Push([self] {
    HouseVideo* video = self.get();
    if (!video) return false;
    if (video->elapsed_ >= video->skipAfter)
      video->Close(engine::VideoAdService::ShowResult::Skipped);
    return true;
  });
  // Shows the first picture and countdown at once, without waiting for the next frame.
  Update();
}

void HouseVideo::Update() {
  // onClosed_ doubles as the mark that the video is playing: empty before Play and again after
  // Close.
  if (!onClosed_) return;
  elapsed_ += engine::Engine::Get().time().unscaledDeltaTime();
  if (elapsed_ >= seconds) {
    Close(engine::VideoAdService::ShowResult::Finished);
    return;
  }
  if (toolkit::Sprite* sprite = picture.get(); sprite && !frames.empty()) {
    // The lower bound avoids a division by zero, and the remainder loops the frames: at 1.7 s with
    // 0.5 s a frame the index is 3, which in a list of three is the first again.
    const auto index = static_cast<size_t>(elapsed_ / std::max(0.01f, frameSeconds));
    sprite->SetSpriteName(frames[index % frames.size()]);
  }
  // Rounded up, so 3.3 s left reads 4, and 0 never appears because the video has closed by then.
  if (toolkit::Label* label = countdown.get())
    label->text = std::to_string(static_cast<int>(std::ceil(seconds - elapsed_)));
}

void HouseVideo::Close(engine::VideoAdService::ShowResult result) {
  // Taken out first: the callback runs once even if it closes the video again.
  auto callback = std::move(onClosed_);
  // A moved-from std::function has no specified content, and Update and OnDestroy rely on this
  // being empty.
  onClosed_ = nullptr;
  if (backToken_ != 0) engine::Engine::Get().backKey().Pop(backToken_);
  backToken_ = 0;
  // The component may sit on a child of the template, so the whole tree is removed from its root.
  // When Close comes from OnDestroy, that removal may already be under way.
  engine::Node* root = &node();
  while (root->parent())
    root = root->parent();
  if (!root->IsDestroyRequested()) engine::Destroy(root);
  if (callback) callback(result);
}

void HouseVideo::OnDestroy() {
  // After a normal close onClosed_ is empty, so no second result is reported.
  if (onClosed_) Close(engine::VideoAdService::ShowResult::Failed);
}

}  // namespace keyhole
