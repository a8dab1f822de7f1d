/*
 * Loads the scenes and templates of a content folder, gathers everything wrong with them into one
 * report, and keeps the registries of additional checks. CheckContent picks the Resources to look
 * names up in and hands over to a Checker, whose Run loads file after file, passes each to the
 * registered checks, and only then looks up the names that the loader reported through onNamed.
 * Folder checks finish after that, followed by the art and media files. Checks must be registered
 * before Run starts, since it reads the registries as it goes. ReadLocalizationKeys supplies the
 * keys that the name lookups compare against.
 */
#include "engine/content/check.h"

#include <algorithm>
#include <string_view>

#include "engine/assert.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/physics.h"
#include "engine/resources.h"

namespace keyhole::engine::content {
namespace {

namespace fs = std::filesystem;

// Sorted, because directory iteration has no set order and the report should come out the same
// each time. A folder that doesn't exist gives an empty list.
std::vector<fs::path> JsonFiles(const fs::path& folder, bool recursive) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  auto add = [&](const fs::directory_entry& entry) {
    if (entry.is_regular_file(ec) && entry.path().extension() == ".json")
      files.push_back(entry.path());
  };
  if (recursive) {
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
      add(entry);
  } else {
    for (const auto& entry : fs::directory_iterator(folder, ec))
      add(entry);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Gives a tail to append to a message, or an empty string when NearestName finds nothing close, so
// callers can add it unconditionally.
std::string Suggestion(std::string_view name, const std::vector<std::string>& known) {
  std::string nearest = NearestName(name, known);
  return nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?";
}

// Good for one Run: the report is moved out at the end, and the collected names and folder checks
// are not reset.
class Checker {
 public:
  Checker(fs::path root, Resources& resources) : root_(std::move(root)), resources_(resources) {
    // The table is read up to a bound of 16 MiB (16 << 20 bytes). Without a result hasTable_ stays
    // false and keys_ empty, so each key a file names is then reported as missing.
    if (auto csv = ReadFileBounded(root_ / "Resources" / "Localization.csv", 16 << 20)) {
      std::vector<std::string> problems;
      keys_ = ReadLocalizationKeys(*csv, &problems);
      for (std::string& problem : problems)
        report_.problems.items.push_back(
            {"Resources/Localization.csv", 0, 0, "", std::move(problem)});
      hasTable_ = true;
    }
  }

  CheckReport Run() {
    // Folder checks are made before the first file loads, so that each one sees them all. A
    // factory may return null to sit this run out.
    for (const FolderCheckType& type : FolderChecks()) {
      if (auto check = type.make()) folderChecks_.push_back(std::move(check));
    }
    for (const fs::path& file : JsonFiles(root_ / "Scenes", false)) {
      Scene scene(file.stem().string());
      LoadOptions options = Options();
      LoadSceneFile(file, scene, report_.problems, options);
      // CheckedFile holds bare pointers into the scene, which dies at the end of this iteration; a
      // check must not keep them past its call.
      CheckedFile checked{Label(file), {}, {}, root_};
      for (const auto& root : scene.roots())
        checked.roots.push_back(root.get());
      for (const auto& asset : scene.assets())
        checked.assets.push_back(asset.get());
      RunRegisteredChecks(checked);
      // Counted even when loading reported problems, so a folder with only broken files isn't also
      // called "not a content folder".
      ++report_.scenes;
    }
    const fs::path resources = root_ / "Resources";
    for (const fs::path& file : JsonFiles(resources, true)) {
      std::string path = file.lexically_relative(resources).replace_extension().generic_string();
      LoadOptions options = Options();
      std::unique_ptr<Node> instance = BuildTemplate(path, report_.problems, options);
      // A template that could not be built has no node to show the checks; its load problems are
      // already in the report.
      if (instance) {
        CheckedFile checked{Label(file), {instance.get()}, {}, root_};
        if (auto* held = instance->GetComponent<TemplateAssets>()) {
          for (const auto& asset : held->assets())
            checked.assets.push_back(asset.get());
        }
        RunRegisteredChecks(checked);
      }
      ++report_.templates;
    }
    // An empty folder, or one that is not a content folder at all, must not pass as clean.
    if (report_.scenes == 0 && report_.templates == 0) {
      report_.problems.items.push_back(
          {root_.string(), 0, 0, "",
           "not a content folder: no scene (Scenes/*.json) and no template (Resources/*.json)"});
    }
    // Includes the names collected from scenes and from templates, so these reports follow all the
    // load problems.
    for (const NamedReference& named : named_)
      CheckNamed(named);
    CheckedFolder folder;
    folder.root = root_;
    folder.resources = &resources_;
    // These callbacks capture this Checker, so a folder check may use them during Finish but must
    // not store them.
    folder.hasScene = [this](const std::string& name) { return HasScene(name); };
    folder.hasKey = [this](const std::string& key) { return keys_.count(key) > 0; };
    folder.hasTable = hasTable_;
    for (const auto& check : folderChecks_)
      check->Finish(folder, report_.problems);
    CheckArtIsBuilt();
    CheckMediaFiles();
    // Has to come after the last step that adds problems, and before the report is moved out.
    RemoveRepeats();
    return std::move(report_);
  }

 private:
  // Layer names are game-wide: once a file names a layer, the name stays for every file loaded
  // after it. So all files share one copy of the engine's names here, and two files that name
  // one layer differently are reported.
  LoadOptions Options() {
    // Copied once, on the first file, starting from the running engine's names if there is an
    // engine. The loader is given the copy rather than the engine's own Layers.
    if (!layers_) {
      layers_ = std::make_unique<Layers>();
      if (Engine* engine = Engine::TryGet()) *layers_ = engine->physics().layers();
    }
    LoadOptions options;
    options.contentRoot = root_;
    options.layers = layers_.get();
    // Only records the name during loading; CheckNamed looks it up later.
    options.onNamed = [this](const NamedReference& named) { named_.push_back(named); };
    return options;
  }

  void CheckNamed(const NamedReference& named) {
    switch (named.kind) {
      case Names::Sprite:
        if (!resources_.HasSprite(named.value))
          Report(named, "missing sprite '" + named.value + "'" +
                            Suggestion(named.value, resources_.SpriteNames()));
        break;
      case Names::Sound:
        if (!resources_.HasSound(named.value))
          Report(named, "missing sound '" + named.value + "' (no file in Resources/Sounds)");
        break;
      case Names::Template: {
        auto file = TemplateFilePath(root_, named.value);
        // The error code keeps a failed file query from throwing; it then counts as a missing
        // template.
        std::error_code ec;
        if (!file || !fs::is_regular_file(*file, ec))
          Report(named, "missing template '" + named.value + "'");
        break;
      }
      case Names::Scene:
        if (!HasScene(named.value)) Report(named, "missing scene '" + named.value + "'");
        break;
      case Names::LocalizationKey:
        if (!keys_.count(named.value)) {
          // The set is copied into a vector only for a missing key, as Suggestion needs one.
          std::vector<std::string> known(keys_.begin(), keys_.end());
          Report(named, "missing localisation key '" + named.value + "'" +
                            (hasTable_ ? Suggestion(named.value, known)
                                       : std::string(" (no Resources/Localization.csv)")));
        }
        break;
      case Names::Nothing:
        break;
    }
  }

  // Scenes the running engine knows count too, so a name without a file in Scenes can still be
  // valid.
  bool HasScene(const std::string& name) const {
    if (Engine::TryGet() && Engine::TryGet()->scenes().HasScene(name)) return true;
    auto file = SceneFilePath(root_, name);
    std::error_code ec;
    return file && fs::is_regular_file(*file, ec);
  }

  // The sprites of a folder's SVG sources are built into it (keyhole art), so that a copy of
  // the folder carries them; one not built yet would be missing for the game.
  void CheckArtIsBuilt() {
    std::error_code ec;
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(root_ / "Art", ec)) {
      if (entry.is_regular_file(ec) && entry.path().extension() == ".svg")
        sources.push_back(entry.path());
    }
    std::sort(sources.begin(), sources.end());
    for (const fs::path& svg : sources) {
      // The file's stem is the sprite's name: Art/door.svg needs a sprite "door". Without an Art
      // folder the list is empty and nothing is reported.
      if (!resources_.HasSprite(svg.stem().string()))
        report_.problems.items.push_back({Label(svg), 0, 0, "",
                                          "no sprite built from it (Resources/Sprites/" +
                                              svg.stem().string() + ".png); run keyhole art " +
                                              root_.string()});
    }
  }

  // Every sprite and sound file must be one the game can read: a name that resolves to a file
  // that does not decode would pass the name check and fail in the game.
  void CheckMediaFiles() {
    auto files = [](const fs::path& folder, std::initializer_list<std::string_view> extensions) {
      std::vector<fs::path> found;
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(folder, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string ext = it->path().extension().string();
        // Extensions are compared in lower case, so "DOOR.PNG" is decoded as well.
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (it->is_regular_file(ec) &&
            std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
          found.push_back(it->path());
      }
      std::sort(found.begin(), found.end());
      return found;
    };
    std::string why;
    for (const fs::path& file : files(root_ / "Resources" / "Sprites", {".png", ".jpg", ".jpeg"})) {
      if (!Image::Load(file, &why))
        report_.problems.items.push_back(
            {Label(file), 0, 0, "", "the sprite does not decode: " + why});
    }
    for (const fs::path& file : files(root_ / "Resources" / "Sounds", {".wav", ".ogg"})) {
      if (!CheckSoundFile(file, why))
        report_.problems.items.push_back(
            {Label(file), 0, 0, "", "the sound does not decode: " + why});
    }
  }

  // Relative to the content folder and with forward slashes on every platform, as in
  // "Scenes/Main.json".
  std::string Label(const fs::path& file) const {
    return file.lexically_proximate(root_).generic_string();
  }

  void RunRegisteredChecks(const CheckedFile& file) {
    // Iterates over the live registry, so a check must not register another one while it runs:
    // growing the vector would invalidate this loop.
    for (const ContentCheck& check : ContentChecks())
      check.run(file, report_.problems);
    for (const auto& check : folderChecks_)
      check->SeeFile(file, report_.problems);
  }

  // A template placed several times reports its own problems once.
  void RemoveRepeats() {
    std::set<std::string> seen;
    // Two problems are the same when their whole text matches; the first stays and the order of
    // the rest is kept.
    std::erase_if(report_.problems.items,
                  [&](const Diagnostic& d) { return !seen.insert(d.ToString()).second; });
  }

  void Report(const NamedReference& named, std::string message) {
    report_.problems.items.push_back({named.file, 0, 0, named.path, std::move(message)});
  }

  fs::path root_;
  Resources& resources_;
  std::set<std::string> keys_;
  bool hasTable_ = false;
  std::vector<NamedReference> named_;
  std::unique_ptr<Layers> layers_;
  std::vector<std::unique_ptr<FolderCheck>> folderChecks_;
  CheckReport report_;
};

// A static inside a function is built on first use, so static initialisers in other source files
// can register in whatever order they run.
std::vector<ContentCheck>& CheckRegistry() {
  static std::vector<ContentCheck> checks;
  return checks;
}

std::vector<FolderCheckType>& FolderCheckRegistry() {
  static std::vector<FolderCheckType> checks;
  return checks;
}

}  // namespace

bool RegisterContentCheck(ContentCheck check) {
  // Used only by the assert, hence maybe_unused. The constant true result lets a static constant's
  // initialiser make the call.
  [[maybe_unused]] auto sameName = [&](const ContentCheck& c) { return c.name == check.name; };
  KEYHOLE_ASSERT(std::none_of(CheckRegistry().begin(), CheckRegistry().end(), sameName),
                 "a content check is registered twice under one name");
  CheckRegistry().push_back(std::move(check));
  return true;
}

const std::vector<ContentCheck>& ContentChecks() {
  return CheckRegistry();
}

bool RegisterFolderCheck(FolderCheckType check) {
  [[maybe_unused]] auto sameName = [&](const FolderCheckType& c) { return c.name == check.name; };
  KEYHOLE_ASSERT(std::none_of(FolderCheckRegistry().begin(), FolderCheckRegistry().end(), sameName),
                 "a folder check is registered twice under one name");
  FolderCheckRegistry().push_back(std::move(check));
  return true;
}

const std::vector<FolderCheckType>& FolderChecks() {
  return FolderCheckRegistry();
}

std::string NodePath(const Node& node) {
  std::string path = node.name();
  // Climbs from the node to its root, putting each parent's name in front.
  for (const Node* up = node.parent(); up; up = up->parent())
    path = up->name() + "/" + path;
  return path;
}

// Goes through the text once, a record at a time. Rows are counted as records, header included, so
// a quoted field spanning three lines still belongs to one row, and "row 3" may lie further down
// in a text editor.
std::set<std::string> ReadLocalizationKeys(const std::string& csv,
                                           std::vector<std::string>* problems) {
  std::set<std::string> keys;
  auto problem = [&](int row, const std::string& what) {
    if (problems) problems->push_back("row " + std::to_string(row) + ": " + what);
  };
  // Left in place, the mark would hide an opening quote at the very start, and a comma inside that
  // field would then end it early.
  size_t i = csv.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte order mark
  bool header = true;
  int row = 0;
  while (i < csv.size()) {
    ++row;
    const size_t rowStart = i;
    // The first field of the row.
    std::string key;
    bool closed = true;
    if (csv[i] == '"') {
      closed = false;
      for (++i; i < csv.size(); ++i) {
        // A doubled quote stands for one quote character: "a ""b""" yields the key a "b". This
        // test must come before the one for a closing quote.
        if (csv[i] == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
          key += '"';
          ++i;
        } else if (csv[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          key += csv[i];
        }
      }
    }
    // Reads an unquoted key, or whatever follows a closing quote up to the comma. Stopping at \r
    // keeps it out of the key in files with CRLF line ends.
    while (i < csv.size() && csv[i] != ',' && csv[i] != '\n' && csv[i] != '\r')
      key += csv[i++];
    // The rest of the row, minding quoted fields that span lines.
    bool quoted = false;
    for (; i < csv.size(); ++i) {
      // A doubled quote flips the flag twice and so changes nothing; a line break ends the row
      // only outside quotes.
      if (csv[i] == '"') quoted = !quoted;
      if (!quoted && csv[i] == '\n') break;
    }
    const std::string_view text(csv.data() + rowStart, std::min(i, csv.size()) - rowStart);
    ++i;
    // Tested before the header is skipped, so an open quote there is reported too. The scan has
    // already reached the end of the text, and the key of this row is not added.
    if (!closed || quoted) {
      problem(row, "a quote is never closed (the rest of the file is read as one field)");
      break;
    }
    if (header) {
      header = false;
      continue;
    }
    if (key.empty()) {
      // Blank rows and rows of bare commas pass silently, while ",Hello" has text but no key and
      // is reported.
      if (text.find_first_not_of(" \t\r,") != std::string_view::npos) problem(row, "no key");
    } else if (!keys.insert(key).second) {
      problem(row, "the key '" + key + "' is given twice");
    }
  }
  return keys;
}

CheckReport CheckContent(const std::filesystem::path& contentRoot, Resources* resources) {
  Resources own;
  if (!resources) {
    Engine* engine = Engine::TryGet();
    std::error_code ec;
    // With an error, as for a folder that doesn't exist, equivalent returns false and the folder
    // gets its own Resources. A caller's Resources is used as given, without comparing roots.
    if (engine && fs::equivalent(engine->resources().contentRoot(), contentRoot, ec)) {
      resources = &engine->resources();
    } else {
      own.SetContentRoot(contentRoot);
      resources = &own;
    }
  }
  // The Checker keeps a reference to the Resources, which is why `own` is declared at function
  // scope and outlives it.
  return Checker(contentRoot, *resources).Run();
}

}  // namespace keyhole::engine::content
