// The on-disk form of a list of text entries, shared by UrlList.dat, LogList.dat and exported
// logs: each entry's bytes followed by CR LF, nothing else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "seams.h"
#include "shown_list.h"
#include "text_lines.h"

namespace dorvane {

// Splits a whole file's bytes into entries: stops at the first NUL; a line ends at CR LF, a lone
// CR or a lone LF (LF CR is two line ends); a last line without an end is still an entry; a
// line end at the very end gives no extra empty entry.
std::vector<std::string> SplitTextList(std::string_view bytes);

// Every entry followed by CR LF, the last included; an empty list gives no bytes.
std::string JoinTextList(const std::vector<std::string>& entries);

// Replaces the list's contents with the file's lines. When the file cannot be opened the error
// is raised and the list is left as it was.
void LoadTextList(ShownList& list, FileSystem& files, const std::string& path);

// Writes the list to `path`; a failure is raised and the old file is kept whole.
void SaveTextList(const TextLines& list, FileSystem& files, const std::string& path);

}  // namespace dorvane
