// Application services: persistent data path, running platform, system language, opening a URL,
// quitting, pause and resume.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace keyhole::engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer };

const char* PlatformName(RuntimePlatform platform);

// English name of a language for an ISO 639-1 code ("de" -> "German"); "Unknown" otherwise.
std::string LanguageNameForCode(std::string_view code);
// The language of a POSIX locale string such as "fr_FR.UTF-8"; "Unknown" for "C" or "POSIX".
std::string LanguageNameFromLocale(std::string_view locale);
// True for an absolute http or https URL without spaces or control characters.
bool IsOpenableUrl(std::string_view url);

class Application {
 public:
  const std::filesystem::path& persistentDataPath() const { return dataPath_; }
  void SetPersistentDataPath(std::filesystem::path path);

  RuntimePlatform platform() const { return platform_; }
  void SetPlatform(RuntimePlatform platform) { platform_ = platform; }

  // The device language by its English name, from LC_ALL, LC_MESSAGES or LANG unless overridden.
  std::string systemLanguage() const;
  // Whether the language was given (`--lang`) rather than read from the locale.
  bool systemLanguageOverridden() const { return languageOverride_.has_value(); }
  void OverrideSystemLanguage(std::optional<std::string> language) {
    languageOverride_ = std::move(language);
  }

  // Opens an http or https link with the system (never through a shell). Other links are
  // refused with a warning. Returns whether the link was handed on.
  bool OpenURL(const std::string& url);
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  void ClearQuit() { quitRequested_ = false; }

  bool isPaused() const { return paused_; }

  // Set by the engine: how the backend opens links, and how pause reaches components.
  std::function<bool(const std::string&)> urlOpener;
  std::function<void(bool)> pauseHandler;
  // Pauses or resumes; every component gets OnApplicationPause once per change.
  void SetPaused(bool paused);

 private:
  std::filesystem::path dataPath_;
  RuntimePlatform platform_ = RuntimePlatform::LinuxPlayer;
  std::optional<std::string> languageOverride_;
  std::vector<std::string> openedUrls_;
  bool quitRequested_ = false;
  bool paused_ = false;
};

// The default persistent data folder: $XDG_DATA_HOME/keyhole, else ~/.local/share/keyhole.
std::filesystem::path DefaultDataPath();

}  // namespace keyhole::engine
