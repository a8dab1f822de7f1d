/*
 * Turns names and resource paths into files below the content root, and those files into text,
 * images and clips. Text lookups go to the disk on each call and keep nothing. Sprites and sounds
 * pass through two lazy layers: an index from base name to file, built by one folder walk on first
 * use, and a map of loaded objects. Setting the root drops both layers, while ClearCache drops
 * only the loaded objects, so files added later stay unknown until the root is set again.
 */
#include "engine/resources.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "engine/audio.h"
#include "engine/image.h"
#include "engine/log.h"

namespace keyhole::engine {
namespace fs = std::filesystem;

std::optional<std::string> ReadFileBounded(const fs::path& path, size_t maxBytes) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
  // exactly maxBytes passes.
  if (error || size > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(size, '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  // A file that shrank after it was measured gives nothing rather than text padded with NULs. An
  // empty file gives an empty string.
  if (static_cast<size_t>(in.gcount()) != size) return std::nullopt;
  return text;
}

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty()) return false;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('/', start);
    std::string_view part =
        path.substr(start, end == std::string_view::npos ? path.npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      // Without the cast, bytes of UTF-8 names would be negative where char is signed, and so
      // refused as control characters.
      if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    if (end == std::string_view::npos) return true;
    // For "ui/" start becomes 3, the length of the path; substr is still valid there and gives an
    // empty part, which is refused.
    start = end + 1;
  }
}

namespace {

void IndexFolder(const fs::path& folder, std::initializer_list<const char*> extensions,
                 std::map<std::string, fs::path>& out) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    for (const char* wanted : extensions) {
      if (ext == wanted) files.push_back(it->path());
    }
  }
  // Sorted, so that a name found twice always resolves to the same file.
  std::sort(files.begin(), files.end());
  // emplace keeps the first entry of a name: of a/icon.png and b/icon.png, the one in a wins.
  for (const auto& file : files)
    out.emplace(file.stem().string(), file);
}

}  // namespace

void Resources::SetContentRoot(fs::path root) {
  root_ = std::move(root);
  ClearCache();
  spriteFiles_.reset();
  soundFiles_.reset();
}

std::optional<fs::path> Resources::ResolveFile(const std::string& path) const {
  if (!IsSafeRelativePath(path)) return std::nullopt;
  fs::path base = resourcesFolder() / path;
  std::error_code error;
  for (const char* ext : {".txt", ".xml", ".json", ".csv", ".bytes"}) {
    fs::path candidate = base;
    // Appends instead of replacing an extension, so "maps/1.5" tries "maps/1.5.txt" and not
    // "maps/1.txt".
    candidate += ext;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  fs::path folder = base.parent_path();
  if (!fs::is_directory(folder, error)) return std::nullopt;
  std::string stem = base.filename().string();
  std::vector<fs::path> matches;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && entry.path().stem() == stem) matches.push_back(entry.path());
  }
  if (matches.empty()) return std::nullopt;
  // Directory order is unspecified; sorting makes the choice among several matches repeatable.
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

std::optional<std::string> Resources::LoadText(const std::string& path) const {
  auto file = ResolveFile(path);
  if (!file) return std::nullopt;
  return ReadFileBounded(*file, kMaxTextBytes);
}

std::vector<std::string> Resources::ListFolder(const std::string& path) const {
  std::set<std::string> names;
  if (!IsSafeRelativePath(path)) return {};
  std::error_code error;
  fs::path folder = resourcesFolder() / path;
  if (!fs::is_directory(folder, error)) return {};
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    // Folders keep their full name, so "v1.2" is not cut to "v1". The set merges a.txt, a.png and
    // a folder a into one "a".
    names.insert(entry.is_directory() ? entry.path().filename().string()
                                      : entry.path().stem().string());
  }
  return {names.begin(), names.end()};
}

void Resources::IndexSprites() {
  if (spriteFiles_) return;
  // Set before the walk, so a missing folder leaves an empty index and is not looked for again on
  // each lookup.
  spriteFiles_.emplace();
  IndexFolder(resourcesFolder() / "Sprites", {".png", ".jpg", ".jpeg"}, *spriteFiles_);
}

void Resources::IndexSounds() {
  if (soundFiles_) return;
  soundFiles_.emplace();
  IndexFolder(resourcesFolder() / "Sounds", {".wav", ".ogg"}, *soundFiles_);
}

// Gives nullptr both for an unknown name and for a failed decode, but logs only the latter.
std::shared_ptr<const Image> Resources::Sprite(const std::string& name) {
  if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
  IndexSprites();
  auto file = spriteFiles_->find(name);
  if (file == spriteFiles_->end()) return nullptr;
  auto image = Image::Load(file->second);
  if (!image) {
    log::Error("Sprite {} could not be decoded from {}", name, file->second.string());
    return nullptr;
  }
  auto shared = std::make_shared<const Image>(std::move(*image));
  sprites_[name] = shared;
  return shared;
}

// Asks the index alone, so true does not promise that the image decodes.
bool Resources::HasSprite(const std::string& name) {
  IndexSprites();
  return spriteFiles_->count(name) > 0;
}

std::vector<std::string> Resources::SpriteNames() {
  IndexSprites();
  std::vector<std::string> names;
  for (const auto& [name, file] : *spriteFiles_)
    names.push_back(name);
  return names;
}

std::shared_ptr<const AudioClip> Resources::Sound(const std::string& name) {
  if (auto it = sounds_.find(name); it != sounds_.end()) return it->second;
  IndexSounds();
  auto file = soundFiles_->find(name);
  // Without a device nothing is cached, so the same name can load once one is set.
  if (file == soundFiles_->end() || !audio_) return nullptr;
  std::error_code error;
  if (uintmax_t size = fs::file_size(file->second, error); !error && size > kMaxSoundBytes) {
    log::Error("Sound {} is too large ({} bytes, the limit is {}): {}", name, size, kMaxSoundBytes,
               file->second.string());
    return nullptr;
  }
  auto clip = audio_->LoadClip(name, file->second);
  if (!clip) {
    log::Error("Sound {} could not be loaded from {}", name, file->second.string());
    return nullptr;
  }
  sounds_[name] = clip;
  return clip;
}

bool Resources::HasSound(const std::string& name) {
  IndexSounds();
  return soundFiles_->count(name) > 0;
}

// Callers that still hold a shared pointer keep their image or clip.
void Resources::ClearCache() {
  sprites_.clear();
  sounds_.clear();
}

}  // namespace keyhole::engine
