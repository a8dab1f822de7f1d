/*
 * Passes one web request to the engine's HttpClient and its outcome back to the caller.
 * DownloadBytes keeps the two callbacks and starts the fetch, whose result reaches Finish, which
 * calls one of them and destroys the node. transfer_ is the shared state: non-zero while a
 * transfer runs, it tells DownloadBytes and OnDestroy whether there is one to cancel.
 */
#include "game/net/www_loading.h"

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/scene.h"

namespace keyhole {

KEYHOLE_COMPONENT(WWWLoading);

WWWLoading* WWWLoading::CreateLoading() {
  engine::Scene* scene = engine::scenes().activeScene();
  engine::Node* node = scene ? scene->CreateNode("WWWLoading")
                             : engine::scenes().persistentScene().CreateNode("WWWLoading");
  return node->AddComponent<WWWLoading>();
}

void WWWLoading::Start() {
  node().KeepAcrossLoads();
}

void WWWLoading::DownloadBytes(const std::string& link, CallBack callBack, const std::string& key,
                               FailBack onFailure, size_t maxBytes) {
  engine::HttpRequest request;
  request.url = link;
  request.maxBytes = maxBytes;
  DownloadBytes(std::move(request), std::move(callBack), key, std::move(onFailure));
}

void WWWLoading::DownloadBytes(engine::HttpRequest request, CallBack callBack,
                               const std::string& key, FailBack onFailure) {
  engine::HttpClient& client = engine::Engine::Get().State<engine::HttpClient>();
  // A second call on the same component replaces the first transfer, whose callbacks are
  // overwritten below without being run.
  if (transfer_ != 0) client.Cancel(transfer_);
  // Copied before the request is moved into Fetch, as the key, the log and the callbacks still
  // need it.
  const std::string link = request.url;
  _key = key.empty() ? link : key;
  callBack_ = std::move(callBack);
  onFailure_ = std::move(onFailure);
  engine::log::Info("WWWLoading.DownloadCoroutine loading from link [" + link + "] starded.");
  // A Ref instead of a bare pointer, so that a result arriving after the component is gone is
  // dropped.
  engine::Ref<WWWLoading> self = this;
  transfer_ = client.Fetch(std::move(request), [self, link](const engine::HttpResult& result) {
    if (WWWLoading* loading = self.get()) loading->Finish(result, link);
  });
}

void WWWLoading::Finish(const engine::HttpResult& result, const std::string& link) {
  // Cleared first, so the OnDestroy that follows from the Destroy below finds nothing to cancel.
  transfer_ = 0;
  if (result.ok) {
    engine::log::Info("WWWLoading.DownloadCoroutine loading from link [" + link + "] done.");
    if (callBack_) callBack_(result.body, link);
  } else {
    engine::log::Warning("WWWLoading: loading from link [{}] failed after {} attempt(s): {}", link,
                         result.attempts, result.error);
    if (onFailure_) onFailure_(link, result.error);
  }
  callBack_ = nullptr;
  onFailure_ = nullptr;
  // One node per transfer: gone once the transfer has ended, so none pile up.
  engine::Destroy(&node());
}

void WWWLoading::OnDestroy() {
  if (transfer_ == 0) return;
  if (engine::HttpClient* client = engine::Engine::Get().FindState<engine::HttpClient>())
    client->Cancel(transfer_);
  transfer_ = 0;
}

}  // namespace keyhole
