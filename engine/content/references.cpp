// References by id, resolved once the whole file is built (so they may point forward), and the
// registered validators, which run after them.
#include "engine/content/file_loader.h"

namespace keyhole::engine::content {

// Each note carries the raw address of a field, so no list that holds such a field may be resized
// between noting it and this call. The notes are dropped once used.
void FileLoader::ResolveReferences() {
  for (const PendingReference& ref : pending_)
    ResolveReference(ref);
  pending_.clear();
}

// The id is looked up first, then the field's kind decides what the target must be. A failed check
// reports one error and leaves the field as it was, so the remaining references are still
// resolved. The result of setRef is ignored because each path has already established that its
// cast succeeds.
void FileLoader::ResolveReference(const PendingReference& ref) {
  const Target* found = ids_.find(ref.id);
  if (!found) {
    std::vector<std::string> known;
    for (const auto& [knownId, target] : ids_)
      known.push_back(std::string(knownId));
    ErrorAt(PathOf(ref.path), "dangling reference '" + std::string(ref.id) +
                                  "': no node or asset has that id" + Suggest(ref.id, known));
    return;
  }
  const Target& target = *found;
  switch (ref.type->kind) {
    case ValueKind::NodeRef:
      if (!target.node) {
        ErrorAt(PathOf(ref.path),
                "'" + std::string(ref.id) + "' is an asset, expected the id of a node");
        return;
      }
      ref.type->setRef(ref.field, target.node);
      return;
    case ValueKind::ComponentRef: {
      if (!target.node) {
        ErrorAt(PathOf(ref.path), "'" + std::string(ref.id) +
                                      "' is an asset, expected the id of a node with a " +
                                      ref.type->Display() + " component");
        return;
      }
      // The test is a cast, so a field of a base type also takes a derived component. When several
      // components fit, the first in the node's order wins.
      for (const auto& component : target.node->components()) {
        if (ref.type->accepts(component.get())) {
          ref.type->setRef(ref.field, component.get());
          return;
        }
      }
      ErrorAt(PathOf(ref.path),
              "node '" + std::string(ref.id) + "' has no " + ref.type->Display() + " component");
      return;
    }
    default:
      // A field typed as any engine object (a registry entry) takes a node as well.
      if (!target.asset && target.node && ref.type->accepts(target.node)) {
        ref.type->setRef(ref.field, target.node);
        return;
      }
      if (!target.asset) {
        ErrorAt(PathOf(ref.path), "'" + std::string(ref.id) + "' is a node, expected the id of a " +
                                      ref.type->Display() + " asset");
        return;
      }
      if (!ref.type->accepts(target.asset)) {
        // Null when neither the asset's class nor a base of it is registered, hence the fallback
        // wording.
        const TypeInfo* actual = TypeOf(*target.asset);
        ErrorAt(PathOf(ref.path), "asset '" + std::string(ref.id) + "' is a " +
                                      (actual ? actual->name : std::string("different type")) +
                                      ", expected a " + ref.type->Display());
        return;
      }
      ref.type->setRef(ref.field, target.asset);
  }
}

void FileLoader::RunValidators() {
  // One buffer serves all objects; without the clear, problems of earlier objects would be
  // reported again under later paths.
  std::vector<std::string> problems;
  for (const PendingValidation& v : validations_) {
    problems.clear();
    v.type->Validate(v.object, problems);
    for (std::string& problem : problems)
      ErrorAt(PathOf(v.path), v.type->name + ": " + problem);
  }
  validations_.clear();
}

}  // namespace keyhole::engine::content
