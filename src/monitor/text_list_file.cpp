#include "text_list_file.h"

namespace dorvane {

std::vector<std::string> SplitTextList(std::string_view bytes) {
  // Anything after a NUL is not text the user ever saw in the list.
  if (auto nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);

  std::vector<std::string> entries;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    entries.emplace_back(bytes.substr(start, i - start));
    // Only CR followed by LF is one line end; LF followed by CR is two.
    i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < bytes.size()) entries.emplace_back(bytes.substr(start));
  return entries;
}

std::string JoinTextList(const std::vector<std::string>& entries) {
  std::string bytes;
  std::size_t size = 0;
  for (const auto& entry : entries) size += entry.size() + 2;
  bytes.reserve(size);
  for (const auto& entry : entries) {
    bytes += entry;
    bytes += "\r\n";
  }
  return bytes;
}

bool TextListStream::Feed(std::string_view piece, std::string& out) {
  std::size_t i = 0;
  const std::size_t n = piece.size();
  while (i < n && !ended_) {
    if (pendingCr_) {
      pendingCr_ = false;
      out += "\r\n";
      // Only CR followed by LF is one line end.
      if (piece[i] == '\n') {
        ++i;
        continue;
      }
    }
    std::size_t end = i;
    while (end < n && piece[end] != '\r' && piece[end] != '\n' && piece[end] != '\0') ++end;
    if (end > i) {
      out.append(piece.data() + i, end - i);
      inLine_ = true;
    }
    if (end == n) break;
    const char c = piece[end];
    i = end + 1;
    if (c == '\0') {
      ended_ = true;
    } else if (c == '\r') {
      pendingCr_ = true;
      inLine_ = false;
    } else {
      out += "\r\n";
      inLine_ = false;
    }
  }
  return !ended_;
}

void TextListStream::Finish(std::string& out) {
  if (pendingCr_ || inLine_) out += "\r\n";
  pendingCr_ = false;
  inLine_ = false;
}

void LoadTextList(ShownList& list, FileSystem& files, const std::string& path) {
  // Read first: a file that cannot be opened raises here, before the list is touched.
  list.Assign(TextLines::FromFileBytes(files.ReadAll(path)));
}

void SaveTextList(const TextLines& list, FileSystem& files, const std::string& path) {
  files.WriteAll(path, list.FileBytes());
}

}  // namespace dorvane
