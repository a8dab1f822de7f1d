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
//
// A check that compares files with each other or with the folder (a catalogue against the
// scenes) is a folder check: a fresh one per CheckContent sees every file as it is loaded, then
// reports once more when all files are done.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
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
  // The file's own data assets (a scene's; a template's, which its instance's root holds). The
  // assets of templates that the file places are held by their instances' roots
  // (TemplateAssets).
  std::vector<const Object*> assets = {};
  // The content folder being checked (templates a file names can be built from there).
  std::filesystem::path contentRoot = {};
};

struct ContentCheck {
  std::string name;
  std::function<void(const CheckedFile&, Diagnostics&)> run;
};

// Adds a check to every later CheckContent. Names are unique (a second one asserts).
bool RegisterContentCheck(ContentCheck check);
const std::vector<ContentCheck>& ContentChecks();

// What a folder check may ask of the folder being checked.
struct CheckedFolder {
  std::filesystem::path root;
  Resources* resources = nullptr;
  // A scene of that name exists (a file in Scenes/, or a scene the running engine builds).
  std::function<bool(const std::string&)> hasScene;
  // The localisation table has the key (false for every key without a table).
  std::function<bool(const std::string&)> hasKey;
  // The folder has a localisation table at all.
  bool hasTable = false;
};

class FolderCheck {
 public:
  virtual ~FolderCheck() = default;
  // Every scene and template, in the order the checker loads them.
  virtual void SeeFile(const CheckedFile& /*file*/, Diagnostics& /*out*/) {}
  // After the last file.
  virtual void Finish(const CheckedFolder& folder, Diagnostics& out) = 0;
};

struct FolderCheckType {
  std::string name;
  std::function<std::unique_ptr<FolderCheck>()> make;
};

// Adds a folder check to every later CheckContent. Names are unique (a second one asserts).
bool RegisterFolderCheck(FolderCheckType check);
const std::vector<FolderCheckType>& FolderChecks();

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
