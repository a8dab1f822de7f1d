// The content checker: loads every scene and template of a content folder without running it,
// and reports what an author must fix.
//
// Beyond the loader's own errors (syntax, unknown types and fields, wrong value kinds, dangling
// or mistyped references, duplicate ids, conflicting components, missing required fields,
// validators, missing templates) it looks up every sprite, sound, template, scene and
// localisation key that a field names (Localization.csv in Resources, first column KEY).
//
// Upper layers add checks of their own without the engine knowing them: a check registered from
// a static initialiser in its own source file sees every scene and template the checker loaded
// and reports what is wrong in game terms (an operation that can never fire, say):
//
//   static const bool kRegistered = content::RegisterContentCheck({"game.operations",
//       [](const content::CheckedFile& file, content::Diagnostics& out) { ... }});
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/content/loader.h"

namespace keyhole::engine {
class Resources;
}

namespace keyhole::engine::content {

// One scene or template file as the checker loaded it (in part, when it has load problems).
struct CheckedFile {
  std::string file;  // relative to the content folder, as diagnostics name it
  // The scene's roots, or the template instance's root.
  std::vector<const Node*> roots;
};

struct ContentCheck {
  std::string name;
  std::function<void(const CheckedFile&, Diagnostics&)> run;
};

// Adds a check to every later CheckContent. Names are unique (a second one asserts).
bool RegisterContentCheck(ContentCheck check);
const std::vector<ContentCheck>& ContentChecks();

// "Room/Drawer": the names from the root down, for diagnostics about built nodes.
std::string NodePath(const Node& node);

struct CheckReport {
  Diagnostics problems;
  size_t scenes = 0;
  size_t templates = 0;
};

// Checks a content folder. `resources` looks up sprites and sounds (the current Engine's when
// null and its content root is the folder; else the folder's own).
CheckReport CheckContent(const std::filesystem::path& contentRoot, Resources* resources = nullptr);

// The keys of a localisation table: the first column of each row after the header. What the
// game would stumble on goes to `problems` ("row 3: ..."): a quote never closed, a key given
// twice, a row without a key.
std::set<std::string> ReadLocalizationKeys(const std::string& csv,
                                           std::vector<std::string>* problems = nullptr);

}  // namespace keyhole::engine::content
