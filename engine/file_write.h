// Writing a whole file so that it is either complete or not there: the bytes go to a temporary
// file made with mkstemp in the same folder (a unique name, so two writers never share one),
// every write, the sync and the close are checked, and only then is it renamed over the file.
// On any error the temporary file is removed and the target is left as it was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace keyhole::engine {

// Replaces `file` with `bytes`. Returns false and sets `error` (the path and the system's reason)
// when the file could not be written whole.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error);

}  // namespace keyhole::engine
