// The content checker: loads every scene and template of a content folder without running it,
// and reports what an author must fix.
//
// Beyond the loader's own errors (syntax, unknown types and fields, wrong value kinds, dangling
// or mistyped references, duplicate ids, conflicting components, missing required fields,
// validators, missing templates) it looks up every sprite, sound, template, scene and
// localisation key that a field names (Localization.csv in Resources, first column KEY).
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "engine/content/loader.h"

namespace keyhole::engine {
class Resources;
}

namespace keyhole::engine::content {

struct CheckReport {
  Diagnostics problems;
  size_t scenes = 0;
  size_t templates = 0;
};

// Checks a content folder. `resources` looks up sprites and sounds (the current Engine's when
// null and its content root is the folder; else the folder's own).
CheckReport CheckContent(const std::filesystem::path& contentRoot, Resources* resources = nullptr);

// The keys of a localisation table: the first column of each row after the header.
std::set<std::string> ReadLocalizationKeys(const std::string& csv);

}  // namespace keyhole::engine::content
