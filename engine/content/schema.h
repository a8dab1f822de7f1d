// A JSON Schema (draft 7) of the content format, written from the reflection registry: the file,
// node, transform, component and asset shapes the loader reads, and for every registered
// component, asset and record type its fields with their value kinds, enumerations, references
// (ids, or null) and required markers. Editors validate and complete content files with it
// (`keyhole schema > keyhole.schema.json`). Content files carry // comments, which a strict JSON
// validator must be given without (an editor's JSON-with-comments mode takes them).
//
// What a schema cannot say stays with `keyhole check`: whether an id exists and has the right
// type, names of sprites and templates, repeated keys, a type's own validators.
#pragma once

#include <string>

namespace keyhole::engine::content {

// The schema of the types registered in this program, in a stable order (by type name).
std::string ContentSchema();

}  // namespace keyhole::engine::content
