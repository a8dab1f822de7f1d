/*
 * Answers questions about the program's surroundings, such as the system language and the data
 * folder, and gates which links may be opened. The language goes from an environment variable
 * through a locale string to a lower-case code and then a table of English names, and a code
 * without a match gives "Unknown". Links and pause changes are recorded here first, then passed on
 * through callbacks that may be unset.
 */
#include "engine/application.h"

#include <cstdlib>
#include <map>

#include "engine/log.h"

namespace keyhole::engine {

const char* PlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::LinuxPlayer:
      return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer:
      return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer:
      return "OSXPlayer";
    case RuntimePlatform::Android:
      return "Android";
    case RuntimePlatform::IPhonePlayer:
      return "IPhonePlayer";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "Unknown";
}

std::string LanguageNameForCode(std::string_view code) {
  // The transparent std::less<> lets find take a string_view without building a std::string. Keys
  // match exactly, so a caller must lower the case first.
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {"af", "Afrikaans"},      {"ar", "Arabic"},     {"eu", "Basque"},    {"be", "Belarusian"},
      {"bg", "Bulgarian"},      {"ca", "Catalan"},    {"zh", "Chinese"},   {"cs", "Czech"},
      {"da", "Danish"},         {"nl", "Dutch"},      {"en", "English"},   {"et", "Estonian"},
      {"fo", "Faroese"},        {"fi", "Finnish"},    {"fr", "French"},    {"de", "German"},
      {"el", "Greek"},          {"he", "Hebrew"},     {"hu", "Hungarian"}, {"is", "Icelandic"},
      {"id", "Indonesian"},     {"it", "Italian"},    {"ja", "Japanese"},  {"ko", "Korean"},
      {"lv", "Latvian"},        {"lt", "Lithuanian"}, {"nb", "Norwegian"}, {"no", "Norwegian"},
      {"pl", "Polish"},         {"pt", "Portuguese"}, {"ro", "Romanian"},  {"ru", "Russian"},
      {"sr", "Serbo-Croatian"}, {"sk", "Slovak"},     {"sl", "Slovenian"}, {"es", "Spanish"},
      {"sv", "Swedish"},        {"th", "Thai"},       {"tr", "Turkish"},   {"uk", "Ukrainian"},
      {"vi", "Vietnamese"},
  };
  auto it = kNames.find(code);
  return it == kNames.end() ? "Unknown" : it->second;
}

std::string LanguageNameFromLocale(std::string_view locale) {
  // Cuts at the first separator, so "de_AT.UTF-8" gives "de". Without one, end is npos and the
  // whole string is kept: "C" becomes "c", which the table lacks.
  size_t end = locale.find_first_of("_.@");
  std::string code(locale.substr(0, end));
  for (char& c : code)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return LanguageNameForCode(code);
}

bool IsOpenableUrl(std::string_view url) {
  auto startsWith = [&](std::string_view prefix) { return url.substr(0, prefix.size()) == prefix; };
  size_t prefix = startsWith("https://") ? 8 : startsWith("http://") ? 7 : 0;
  if (prefix == 0 || url.size() == prefix || url.size() > 2048) return false;
  for (char c : url) {
    // With a signed char, UTF-8 bytes from 0x80 up would be negative and fail the control
    // character test.
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

void Application::SetPersistentDataPath(std::filesystem::path path) {
  dataPath_ = std::move(path);
}

std::string Application::systemLanguage() const {
  if (languageOverride_) return *languageOverride_;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first non-empty variable decides, even when its language comes out as "Unknown".
    if (value && *value) return LanguageNameFromLocale(value);
  }
  return "Unknown";
}

bool Application::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    log::Warning("Refused to open link that is not http or https: {}", url);
    return false;
  }
  // Recorded before the opener runs, so the list also holds links the opener then fails to open.
  openedUrls_.push_back(url);
  return urlOpener ? urlOpener(url) : true;
}

void Application::SetPaused(bool paused) {
  if (paused == paused_) return;
  // Set before the handler runs, so code called from it already reads the new state.
  paused_ = paused;
  if (pauseHandler) pauseHandler(paused);
}

std::filesystem::path DefaultDataPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "keyhole";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "keyhole";
  }
  return std::filesystem::current_path() / "keyhole-data";
}

}  // namespace keyhole::engine
