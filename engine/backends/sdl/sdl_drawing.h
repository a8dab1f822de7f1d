// Drawing frames through SDL_Renderer: the sdl backend's half of "the same frame on both
// backends". A DrawList is drawn into a render-target texture of the frame's size (kept, so a
// window that lost its contents shows the frame again and screenshots read it at any time),
// which is then copied to the window.
//
// Images become textures once: the cache is keyed on Image::id(), so an image replaced or
// written gets a texture of its own, and textures of images no frame has drawn for a while are
// dropped. Upright quads are copied (SDL_RenderCopyF, the tint as colour and alpha modulation);
// rotated or flipped ones and their fills are two triangles (SDL_RenderGeometry). Blending is
// "source over" with straight alpha, as on the software canvas; sampling is nearest.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <unordered_map>

#include "engine/draw_list.h"
#include "engine/image.h"

namespace keyhole::engine {

class SdlFrameDrawer {
 public:
  // `frameFormat`: the pixel format of the frame texture; the window's own spares the copy to
  // the window a conversion.
  SdlFrameDrawer(SDL_Renderer* renderer, Uint32 frameFormat)
      : renderer_(renderer), frameFormat_(frameFormat) {}
  ~SdlFrameDrawer();
  SdlFrameDrawer(const SdlFrameDrawer&) = delete;
  SdlFrameDrawer& operator=(const SdlFrameDrawer&) = delete;

  // Draws the frame into the frame texture; false when the texture cannot be made.
  bool Draw(const DrawList& list);
  // Copies the frame texture to the window (the caller presents).
  void CopyToWindow();
  bool hasFrame() const { return frame_ != nullptr; }
  // The pixels of the frame texture.
  bool ReadPixels(Image& out);
  // Forgets every texture (the renderer lost them).
  void DropTextures();
  size_t textureCount() const { return textures_.size(); }

  // Frames drawn without using a texture before it is dropped.
  static constexpr int64_t kUnusedFrames = 600;

 private:
  struct CachedTexture {
    SDL_Texture* texture = nullptr;
    int64_t lastUsed = 0;
    bool opaque = false;   // every texel opaque: drawn untinted or with an opaque tint, no blend
    bool uniform = false;  // every texel `texel`: drawn as a fill of that colour under the tint
    Rgba8 texel{};
  };
  CachedTexture* TextureOf(const Image& image, uint64_t id);
  void DropUnused();

  SDL_Renderer* renderer_;
  Uint32 frameFormat_;
  SDL_Texture* frame_ = nullptr;
  int frameWidth_ = 0, frameHeight_ = 0;
  std::unordered_map<uint64_t, CachedTexture> textures_;
  int64_t frames_ = 0;
  bool warned_ = false;
};

}  // namespace keyhole::engine
