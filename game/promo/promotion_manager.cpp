/*
 * Fetches one promotion document per engine, publishes the feature it names and keeps the promo
 * widgets up to date with it. A widget's Start leads to LoadDefaultInfoForServer, which answers
 * from the shared PromoState or downloads the document. LoadDefaultParamethersFromXml then parses
 * it, publishes the feature, runs the waiting callbacks and starts the picture download. The
 * picture comes in later through SetImage, whose event makes the widgets draw again. Once the
 * request state has left Idle, only Init puts it back.
 */
#include "game/promo/promotion_manager.h"

#include <cctype>
#include <vector>

#include "engine/application.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/http.h"
#include "engine/log.h"
#include "game/core/game_start.h"
#include "game/net/www_loading.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "toolkit/operations.h"
#include "toolkit/texture.h"

namespace keyhole::CustomPromotion {

KEYHOLE_COMPONENT(LoadMainPromo).Field("texture", &LoadMainPromo::texture);
KEYHOLE_COMPONENT(LoadCustomPromo).Field("texture", &LoadCustomPromo::texture);

namespace {

// The game's start-up starts the loader afresh.
[[maybe_unused]] const bool kRegistered = RegisterGameStartStep(
    {"promo", kGameStartPromotion, [](GameManager&) { PromotionManager::Init(); }});

[[maybe_unused]] const bool kOperations =
    toolkit::RegisterOperation<PromoWidget>("OpenUrl", &PromoWidget::OpenUrl);

// Failed also stands for an unset address. It lasts until Init or a directly parsed document
// replaces it, and requests made meanwhile return without a callback.
enum class RequestState { Idle, Loading, Published, Failed };

// Per engine: the feature the widgets share, and the one request that fetches it.
struct PromoState {
  std::shared_ptr<FeatureInfo> feature;
  RequestState state = RequestState::Idle;
  // Filled only around a running request, and emptied by publishing, by Fail and by Init. Entries
  // may be empty functions, so they are tested before the call.
  std::vector<PromotionManager::OnFeatureLoaded> waiting;
};

PromoState& State() {
  return engine::engine().State<PromoState>();
}

// Inner spaces stay: " a b " gives begin 1 and end 4, so "a b". In an all-blank text begin meets
// end and the result is empty. The casts matter because std::isspace is undefined for negative
// char values.
std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    --end;
  return text.substr(begin, end - begin);
}

// Drops the waiting callbacks without calling them, so the widgets that asked simply stay without
// a feature.
void Fail(PromoState& promo, const std::string& why) {
  engine::log::Warning("Cross-promotion: {}; no promotion this run", why);
  promo.state = RequestState::Failed;
  promo.waiting.clear();
}

// The picture from the server, refused before decoding when its header is not PNG or JPEG or
// declares more than kMaxImageSide a side.
std::optional<engine::Image> DecodePicture(const std::vector<uint8_t>& bytes,
                                           const std::string& link) {
  std::string why;
  if (!CheckPictureHeader(bytes.data(), bytes.size(), &why)) {
    engine::log::Warning("Cross-promotion: the picture at {} is refused: {}", link, why);
    return std::nullopt;
  }
  return engine::Image::Decode(bytes.data(), bytes.size(), link);
}

void FetchPicture(const std::shared_ptr<FeatureInfo>& feature) {
  const std::string link = Trim(feature->ImageUrl());
  if (!engine::IsWebLink(link)) {
    engine::log::Warning("Cross-promotion: the picture address \"{}\" is not a web link", link);
    // The feature is already published here and stays so, with its blank picture.
    return;
  }
  // The download must not keep the feature alive: if Init and the widgets have let go of it, the
  // bytes are dropped on arrival.
  std::weak_ptr<FeatureInfo> weak = feature;
  WWWLoading::CreateLoading()->DownloadBytes(
      link,
      [weak](const std::vector<uint8_t>& bytes, const std::string& from) {
        std::shared_ptr<FeatureInfo> target = weak.lock();
        if (!target) return;
        if (auto picture = DecodePicture(bytes, from))
          target->SetImage(std::make_shared<const engine::Image>(std::move(*picture)));
      },
      "", nullptr, Constants::kMaxImageBytes);
}

}  // namespace

void FeatureInfo::SetImage(std::shared_ptr<const engine::Image> image) {
  // Stored before the event is raised, because listeners read Image() from inside their handlers.
  image_ = std::move(image);
  imageChanged.Raise();
}

bool FeatureInfo::SetInfo(const PromotionValues& info) {
  std::optional<std::string_view> link = info.Find(Constants::FeatureLinkKey);
  std::optional<std::string_view> image = info.Find(Constants::FeatureImageKey);
  if (!link || !image || link->empty() || image->empty()) return false;
  link_ = *link;
  imageUrl_ = *image;
  return true;
}

void PromotionManager::Init() {
  PromoState& promo = State();
  // Gives up only the manager's share; a widget that holds the feature keeps it through its own
  // pointer.
  promo.feature.reset();
  promo.state = RequestState::Idle;
  promo.waiting.clear();
}

std::shared_ptr<FeatureInfo> PromotionManager::LoadedFeature() {
  return State().feature;
}

bool PromotionManager::LoadDefaultParamethersFromXml(const std::string& xmlFileText) {
  PromoState& promo = State();
  auto values = Utilities::GetDictionaryFromXml(xmlFileText);
  if (!values) {
    Fail(promo, "the promotion document is not well-formed or repeats a value");
    return false;
  }
  auto feature = std::make_shared<FeatureInfo>();
  if (!feature->SetInfo(*values)) {
    Fail(promo, std::string("the promotion document lacks ") + Constants::FeatureLinkKey + " or " +
                    Constants::FeatureImageKey);
    return false;
  }
  // ShowImage ignores a null or empty image, so the blank one must be in place before the
  // callbacks run. Its ratio is 4 / 4 = 1.
  feature->SetImage(std::make_shared<const engine::Image>(4, 4));
  promo.feature = feature;
  promo.state = RequestState::Published;
  std::vector<OnFeatureLoaded> waiting;
  // Swapped out before the loop, since a callback may ask for the feature again or run Init, and a
  // change to the vector being walked would break the iteration. The state is already Published,
  // so a nested request is answered at once.
  waiting.swap(promo.waiting);
  for (auto& callback : waiting) {
    if (callback) callback(feature);
  }
  FetchPicture(feature);
  return true;
}

void PromotionManager::LoadDefaultInfoForServer(OnFeatureLoaded onFeatureLoaded, float) {
  PromoState& promo = State();
  // Only Idle gets past the switch, so one download serves all. If three widgets start together,
  // the first sends the request and the other two just join the waiting list.
  switch (promo.state) {
    case RequestState::Published:
      if (onFeatureLoaded) onFeatureLoaded(promo.feature);
      return;
    case RequestState::Failed:
      return;
    case RequestState::Loading:
      promo.waiting.push_back(std::move(onFeatureLoaded));
      return;
    case RequestState::Idle:
      break;
  }
  std::string address;
  // An exception from the settings ends as Failed instead of reaching the widget's Start.
  try {
    auto settings = ApplicationSettings::Get<CustomPromotionSettings>();
    address = Trim(settings->XmlServerAndroidUrl.value_or(""));
  } catch (const std::exception& error) {
    Fail(promo, std::string("the promotion settings cannot be read: ") + error.what());
    return;
  }
  if (address.empty()) {
    engine::log::Info("Cross-promotion: no promotion address is set; no promotion");
    // Set directly because this is no fault worth a warning, and in Idle there are no waiting
    // callbacks to clear.
    promo.state = RequestState::Failed;
    return;
  }
  if (!engine::IsWebLink(address)) {
    Fail(promo, "the promotion address \"" + address + "\" is not a web link");
    return;
  }
  // State and callback are stored before the download starts, so even an answer given within the
  // call would find them.
  promo.state = RequestState::Loading;
  promo.waiting.push_back(std::move(onFeatureLoaded));
  WWWLoading::CreateLoading()->DownloadBytes(
      address,
      [](const std::vector<uint8_t>& bytes, const std::string&) {
        if (State().state != RequestState::Loading) return;  // Init ran meanwhile
        LoadDefaultParamethersFromXml(Utilities::ToAsciiText(bytes));
      },
      "",
      [](const std::string& link, const std::string& why) {
        // A late failure must not overwrite a state that was reset or published in the meantime.
        if (State().state == RequestState::Loading)
          Fail(State(), "the promotion document at " + link + " could not be loaded (" + why + ")");
      },
      Constants::kMaxDocumentBytes);
}

void PromoWidget::SetupDefaultInfo() {
  // The answer can come after the widget is gone, so the callback holds a Ref and tests it instead
  // of capturing this.
  engine::Ref<PromoWidget> self = this;
  PromotionManager::LoadDefaultInfoForServer([self](std::shared_ptr<FeatureInfo> info) {
    if (PromoWidget* widget = self.get()) widget->FearureLoaded(std::move(info));
  });
}

void PromoWidget::FearureLoaded(std::shared_ptr<FeatureInfo> info) {
  // The token belongs to the old feature's event, so it is given back before _info changes. A null
  // info leaves the widget detached.
  if (_info && imageToken_) _info->imageChanged.Unsubscribe(imageToken_);
  imageToken_ = 0;
  _info = std::move(info);
  if (!_info) return;
  engine::Ref<PromoWidget> self = this;
  imageToken_ = _info->imageChanged.Subscribe([self] {
    if (PromoWidget* widget = self.get()) widget->ShowImage();
  });
  // The picture may have arrived before this widget asked, in which case no further event would
  // announce it.
  ShowImage();
}

void PromoWidget::ShowImage() {
  toolkit::Texture* widget = texture.get();
  if (!widget || !_info || !_info->Image() || _info->Image()->empty()) return;
  const engine::Image& image = *_info->Image();
  widget->SetImage(_info->Image());
  // The casts keep the fraction: 300 by 200 gives 1.5, where whole-number division would give 1.
  widget->aspectRatio = static_cast<float>(image.width()) / static_cast<float>(image.height());
  // Nudging the kept side makes the widget compute the other one from the new ratio.
  if (widget->aspectLock == toolkit::AspectLock::FromWidth) {
    widget->SetSize(widget->width(), widget->height() + 1);
  } else if (widget->aspectLock == toolkit::AspectLock::FromHeight) {
    widget->SetSize(widget->width() + 1, widget->height());
  }
}

void PromoWidget::OpenUrl() {
  // SetInfo stores the link as received, so it is trimmed and checked at the moment of use. A
  // missing feature and a blank link end in the same error.
  const std::string link = _info ? Trim(_info->Link()) : std::string();
  if (link.empty()) {
    engine::log::Error(kMissingUrl);
    return;
  }
  if (!engine::IsWebLink(link)) {
    engine::log::Warning("LoadCustomPromo.OpenUrl: \"{}\" is not a web link; nothing opens", link);
    return;
  }
  engine::app().OpenURL(link);
}

void PromoWidget::OnDestroy() {
  // The shared feature can outlive the widget, so the subscription has to be removed here.
  if (_info && imageToken_) _info->imageChanged.Unsubscribe(imageToken_);
  imageToken_ = 0;
}

}  // namespace keyhole::CustomPromotion
