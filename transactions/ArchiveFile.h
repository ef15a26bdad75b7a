#pragma once
// Whole-file reads and crash-safe replacement of the archive files.

#include <functional>
#include <string>
#include <string_view>

namespace zentavo {

// The whole content of a regular file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& content);

// Replaces the file's content: the text goes to a temporary file beside it,
// which is flushed to disk and then renamed over the file, so a crash, a kill
// or a full disk leaves either the old file or the new one, never a mix.
// A file the user made read-only is left alone. False on any failure, and
// then the old file is untouched and no temporary file is left behind.
// beforeReplace, when set, is called with the temporary file's path just
// before the rename.
bool ReplaceFile(const std::string& path, std::string_view content,
                 const std::function<void(const std::string&)>& beforeReplace = {});

}  // namespace zentavo
