// `keyhole schema`: writes the JSON Schema of the content format (engine/content/schema.h) to
// standard output: `keyhole schema > keyhole.schema.json`.
#include <cstdio>

#include "app/tool.h"
#include "engine/content/schema.h"

namespace keyhole::app {
namespace {

const bool kRegistered = RegisterTool(
    {"schema", "Write the JSON Schema of the content format to standard output", [](CLI::App&) {},
     [] {
       std::string schema = engine::content::ContentSchema();
       std::fwrite(schema.data(), 1, schema.size(), stdout);
       return std::ferror(stdout) ? 1 : 0;
     }});

}  // namespace
}  // namespace keyhole::app
