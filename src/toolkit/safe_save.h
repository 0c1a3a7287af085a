// The safe save of the program's files: the new bytes go to a temporary file beside the target
// and replace it in one rename; where nothing may be created in the folder, the file is written
// in place without ever holding less than before.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace dorvane {

// Where a save puts its bytes, in order: the temporary file, or the file itself when it is written
// in place. False when a write failed.
using Sink = std::function<bool(std::string_view)>;
// Hands a save's whole content to a sink, piece by piece; false when the sink refused a piece. It
// may be run more than once and gives the same bytes each time.
using Content = std::function<bool(const Sink&)>;

// Saves `content` to `path` (UTF-8). `ownEntriesThen`, when set, says the content is the
// target's own entries followed by these bytes: read from the file being replaced, it can be
// written in place only by adding these bytes after the file. Returns the folder the file is in.
std::wstring SafeSave(const std::string& path, const Content& content,
                      const std::string_view* ownEntriesThen);

// Removes the temporary files of this program that an earlier save could not remove (it was
// killed, say). One that another copy of the program is writing right now is open without
// sharing, so it cannot be removed and is left to it.
void RemoveLeftTemporaries(const std::wstring& folder);

// What a temporary file of this program's saves is called: "~Dorvane" + 8 hex digits + ".tmp".
bool IsOwnTemporaryName(std::wstring_view name);

}  // namespace dorvane
