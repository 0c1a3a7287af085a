// The safe save of the program's files: the new bytes go to a temporary file beside the target
// and replace it in one rename; where nothing may be created in the folder, the file is written
// in place without ever holding less than before.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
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

// A temporary file of this program's saves is called "~Dorvane-", 8 hex digits, "-part" while
// it is written or "-whole" once its bytes are on disk, then "-" and the name of the file it is
// to become. Where that would make a name longer than 255 characters (an export's long name),
// ".tmp" stands in for "-" and the name: such a file names no target.
enum class TemporaryKind { None, Incomplete, Complete };
// What `name` (a name alone, no folder) is; `target`, when given, gets the name of the file it
// is to become, empty when it names none.
TemporaryKind KindOfTemporary(std::wstring_view name, std::wstring* target = nullptr);

// Removes the temporary files of this program that an earlier save left (it was killed, say):
// every incomplete one, and a complete one only where the file it names is there. A complete one
// that names no file, and files of the older names "~Dorvane" + 8 hex digits + ".tmp", are left
// alone. One that another copy of the program is writing right now is open without sharing, so
// it cannot be removed and is left to it.
void RemoveLeftTemporaries(const std::wstring& folder);

// For each of `names` missing in `folder` (which ends with a backslash), makes the newest
// complete temporary file left for it the file: a save cut off after its bytes were on disk but
// before its last rename had taken effect.
void RestoreFromTemporaries(const std::wstring& folder,
                            std::initializer_list<const wchar_t*> names);

}  // namespace dorvane
