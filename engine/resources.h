// Shipped resources under a content root: text documents by path without extension, folder
// listings, sprites and sound clips by name.
//
// Layout: <content>/Resources/<path>.<ext> for text (and object templates), sprites as PNG files
// anywhere under <content>/Resources/Sprites, sounds as WAV files under
// <content>/Resources/Sounds. Lookups of outside files are bounded in size.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyhole::engine {

class Image;
class AudioClip;
class AudioDevice;

class Resources {
 public:
  static constexpr size_t kMaxTextBytes = 16 * 1024 * 1024;

  void SetContentRoot(std::filesystem::path root);
  const std::filesystem::path& contentRoot() const { return root_; }
  std::filesystem::path resourcesFolder() const { return root_ / "Resources"; }

  // The text of Resources/<path>.* (the first of .txt .xml .json .csv .bytes that exists, or any
  // file with that base name). None when missing or larger than kMaxTextBytes.
  std::optional<std::string> LoadText(const std::string& path) const;
  // The file behind a resource path, if any.
  std::optional<std::filesystem::path> ResolveFile(const std::string& path) const;
  // Base names (without extension) of the files and folders in Resources/<path>, sorted.
  std::vector<std::string> ListFolder(const std::string& path) const;

  // Sprite image by name (the file's base name); nullptr when unknown. Cached.
  std::shared_ptr<const Image> Sprite(const std::string& name);
  bool HasSprite(const std::string& name);
  std::vector<std::string> SpriteNames();

  // Sound clip by name; nullptr when unknown. Cached.
  std::shared_ptr<const AudioClip> Sound(const std::string& name);
  bool HasSound(const std::string& name);
  void SetAudioDevice(AudioDevice* device) { audio_ = device; }

  // Forgets cached sprites and sounds (the next lookup reads the files again).
  void ClearCache();

 private:
  void IndexSprites();
  void IndexSounds();

  std::filesystem::path root_;
  std::optional<std::map<std::string, std::filesystem::path>> spriteFiles_;
  std::optional<std::map<std::string, std::filesystem::path>> soundFiles_;
  std::map<std::string, std::shared_ptr<const Image>> sprites_;
  std::map<std::string, std::shared_ptr<const AudioClip>> sounds_;
  AudioDevice* audio_ = nullptr;
};

// Whether a path taken from data (content, saved files, the network) may name a file below a
// folder: one or more plain names joined by single '/'. Refused: the empty path, an absolute
// path, "." and ".." parts, empty parts (a leading, trailing or doubled '/'), and any backslash,
// colon or control character (Windows separators and drives, NUL). The one rule for every such
// path in the tree.
bool IsSafeRelativePath(std::string_view path);

// Reads a whole file, refusing files larger than maxBytes.
std::optional<std::string> ReadFileBounded(const std::filesystem::path& path, size_t maxBytes);

}  // namespace keyhole::engine
