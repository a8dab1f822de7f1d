#include "engine/backends/sdl/sdl_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"

namespace keyhole::engine {
namespace {

uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(Color c) {
  return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// a * b / 255 rounded to nearest, as the canvas tints a texel.
uint8_t MultiplyBytes(uint32_t a, uint32_t b) {
  uint32_t x = a * b + 128;
  return static_cast<uint8_t>((x + (x >> 8)) >> 8);
}

bool IsUpright(const Quad& quad) {
  return quad.axisU.y == 0.0f && quad.axisV.x == 0.0f && quad.axisU.x > 0.0f && quad.axisV.y > 0.0f;
}

// The pixels along one axis whose centres lie inside [origin, origin + length), as the software
// canvas chooses them: first <= p < last.
void Span(float origin, float length, int& first, int& last) {
  first = static_cast<int>(std::ceil(origin - 0.5f));
  last = static_cast<int>(std::ceil(origin + length - 0.5f));
}

// An upright quad as the rectangle of pixels it covers, rows counted from the top.
SDL_Rect Covered(const Quad& quad, int height) {
  int x0, x1, y0, y1;
  Span(quad.origin.x, quad.axisU.x, x0, x1);
  Span(quad.origin.y, quad.axisV.y, y0, y1);
  return {x0, height - y1, x1 - x0, y1 - y0};
}

}  // namespace

SdlFrameDrawer::~SdlFrameDrawer() {
  DropTextures();
  if (frame_) SDL_DestroyTexture(frame_);
}

void SdlFrameDrawer::DropTextures() {
  for (auto& [id, cached] : textures_)
    SDL_DestroyTexture(cached.texture);
  textures_.clear();
}

SdlFrameDrawer::CachedTexture* SdlFrameDrawer::TextureOf(const Image& image, uint64_t id) {
  auto [at, added] = textures_.try_emplace(id);
  CachedTexture& cached = at->second;
  cached.lastUsed = frames_;
  if (!added) return &cached;
  cached.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                     image.width(), image.height());
  if (!cached.texture) {
    if (!warned_) log::Warning("Cannot make a texture: {}", SDL_GetError());
    warned_ = true;
    textures_.erase(at);
    return nullptr;
  }
  SDL_UpdateTexture(cached.texture, nullptr, image.data(), image.width() * 4);
  SDL_SetTextureScaleMode(cached.texture, SDL_ScaleModeNearest);
  // One pass for both: every texel opaque (alpha is the top byte of each), every texel the first.
  const Rgba8* pixels = image.data();
  const size_t count = static_cast<size_t>(image.width()) * image.height();
  uint32_t first = 0;
  if (count > 0) std::memcpy(&first, pixels, 4);
  bool opaque = true, uniform = true;
  for (size_t i = 0; i < count; ++i) {
    uint32_t texel;
    std::memcpy(&texel, pixels + i, 4);
    opaque &= (texel >> 24) == 0xFF;
    uniform &= texel == first;
  }
  cached.opaque = opaque;
  cached.uniform = uniform && count > 0;
  if (cached.uniform) cached.texel = pixels[0];
  return &cached;
}

void SdlFrameDrawer::DropUnused() {
  std::erase_if(textures_, [&](auto& entry) {
    if (frames_ - entry.second.lastUsed <= kUnusedFrames) return false;
    SDL_DestroyTexture(entry.second.texture);
    return true;
  });
}

bool SdlFrameDrawer::Draw(const DrawList& list) {
  const int width = std::max(1, list.width());
  const int height = std::max(1, list.height());
  if (!frame_ || frameWidth_ != width || frameHeight_ != height) {
    if (frame_) SDL_DestroyTexture(frame_);
    frame_ = SDL_CreateTexture(renderer_, frameFormat_, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!frame_ && frameFormat_ != SDL_PIXELFORMAT_ARGB8888) {
      frameFormat_ = SDL_PIXELFORMAT_ARGB8888;
      frame_ = SDL_CreateTexture(renderer_, frameFormat_, SDL_TEXTUREACCESS_TARGET, width, height);
    }
    if (!frame_) {
      log::Warning("Cannot make the frame texture: {}", SDL_GetError());
      return false;
    }
    SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
    frameWidth_ = width;
    frameHeight_ = height;
  }
  ++frames_;
  SDL_SetRenderTarget(renderer_, frame_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  const SDL_Color clear = ToSdl(list.clearColor());
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  int32_t clip = 0;
  const auto h = static_cast<float>(height);
  for (const DrawCommand& command : list.commands()) {
    const PixelRect* clipRect = list.ClipOf(command);
    if (command.clip != clip) {
      clip = command.clip;
      if (clipRect) {
        const SDL_Rect r{clipRect->x0, height - clipRect->y1, clipRect->x1 - clipRect->x0,
                         clipRect->y1 - clipRect->y0};
        SDL_RenderSetClipRect(renderer_, &r);
      } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
      }
    }
    if (clipRect && clipRect->empty()) continue;
    const Quad& q = command.quad;
    CachedTexture* cached = command.image ? TextureOf(*command.image, command.imageId) : nullptr;
    if (command.image && !cached) continue;
    SDL_Texture* texture = cached ? cached->texture : nullptr;
    SDL_Color color = ToSdl(command.color);
    if (cached && cached->uniform) {
      // An image of one colour (a stretched white pixel behind a panel, a dimmer) is a fill of
      // that colour under the tint: SDL's software renderer fills a rectangle many times faster
      // than it stretches and blends a texture over it.
      const Rgba8 t = cached->texel;
      color = {MultiplyBytes(t.r, color.r), MultiplyBytes(t.g, color.g),
               MultiplyBytes(t.b, color.b), MultiplyBytes(t.a, color.a)};
      texture = nullptr;
      if (color.a == 0) continue;
    }
    if (texture) {
      // Blending an opaque texel under an opaque tint gives the texel: the software renderer's
      // copy without blending is several times faster.
      SDL_SetTextureBlendMode(
          texture, cached->opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }
    if (IsUpright(q)) {
      const SDL_Rect rect = Covered(q, height);
      if (rect.w <= 0 || rect.h <= 0) continue;
      if (texture) {
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        SDL_RenderCopy(renderer_, texture, nullptr, &rect);
      } else {
        // An opaque fill replaces what is under it: no blending (the plain fill is faster).
        SDL_SetRenderDrawBlendMode(renderer_,
                                   color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_RenderFillRect(renderer_, &rect);
      }
      continue;
    }
    // The image's unit square, u right and v up; texture rows run top down.
    const glm::vec2 corners[4] = {q.origin, q.origin + q.axisU, q.origin + q.axisU + q.axisV,
                                  q.origin + q.axisV};
    const SDL_FPoint uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i)
      vertices[i] = {{corners[i].x, h - corners[i].y}, color, uv[i]};
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    if (!texture) {
      SDL_SetRenderDrawBlendMode(renderer_,
                                 color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }
    SDL_RenderGeometry(renderer_, texture, vertices, 4, kIndices, 6);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  if (frames_ % 60 == 0) DropUnused();
  return true;
}

void SdlFrameDrawer::CopyToWindow() {
  if (!frame_) return;
  SDL_SetRenderTarget(renderer_, nullptr);
  // The frame covers the whole window: nothing to clear first.
  SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
}

bool SdlFrameDrawer::ReadPixels(Image& out) {
  if (!frame_) return false;
  Image pixels(frameWidth_, frameHeight_);
  SDL_SetRenderTarget(renderer_, frame_);
  const bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                                         frameWidth_ * 4) == 0;
  SDL_SetRenderTarget(renderer_, nullptr);
  if (!read) {
    log::Warning("Cannot read the frame's pixels: {}", SDL_GetError());
    return false;
  }
  out = std::move(pixels);
  return true;
}

}  // namespace keyhole::engine
