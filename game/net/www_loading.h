// WWWLoading: fetches the bytes behind a web link without blocking the game, for the
// cross-promotion pictures and documents. One component on its own node per transfer; the node
// survives scene loads, so a transfer started in one menu finishes after the player moves on.
//
//   WWWLoading::CreateLoading()->DownloadBytes(link, [](const std::vector<uint8_t>& bytes,
//                                                       const std::string& link) { ... }, key);
//
// The transfer runs through the engine's HttpClient (engine/http.h), with its limits: http and
// https only, time-outs, a size cap (maxBytes), a bounded back-off. The callback runs once, on
// the main thread in a later frame, with the bytes of the successful attempt; a transfer that
// fails for good calls the failure callback, if one was given, instead. When the node goes
// (or the engine ends) the transfer is cancelled and no callback runs. After delivery the node
// removes itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/http.h"

namespace keyhole {

class WWWLoading final : public engine::Component {
 public:
  using CallBack = std::function<void(const std::vector<uint8_t>& bytes, const std::string& link)>;
  using FailBack = std::function<void(const std::string& link, const std::string& reason)>;
  static constexpr size_t kDefaultMaxBytes = 4u * 1024 * 1024;

  // A new node "WWWLoading" with a new component, kept across scene loads.
  static WWWLoading* CreateLoading();

  // Stores the key (the link when empty) and starts the transfer.
  void DownloadBytes(const std::string& link, CallBack callBack, const std::string& key,
                     FailBack onFailure = nullptr, size_t maxBytes = kDefaultMaxBytes);
  // The same with a request whose limits the caller chose (its url is the link).
  void DownloadBytes(engine::HttpRequest request, CallBack callBack, const std::string& key,
                     FailBack onFailure);

  const std::string& Key() const { return _key; }
  bool Loading() const { return transfer_ != 0; }

  void Start() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "WWWLoading"; }

 private:
  KEYHOLE_REFLECTED(WWWLoading);
  void Finish(const engine::HttpResult& result, const std::string& link);

  std::string _key;
  CallBack callBack_;
  FailBack onFailure_;
  engine::HttpTransferId transfer_ = 0;
};

}  // namespace keyhole
