#include "text_list_file.h"

#include <new>

namespace dorvane {

std::vector<std::string> SplitTextList(std::string_view bytes) {
  std::vector<std::string> entries;
  std::string entry;
  TextListRules rules;
  rules.Feed(
      bytes, [&](std::string_view run) { entry.append(run); },
      [&](std::size_t) {
        entries.push_back(std::move(entry));
        entry.clear();
      });
  if (rules.Finish()) entries.push_back(std::move(entry));
  return entries;
}

std::string JoinTextList(const std::vector<std::string>& entries) {
  std::string bytes;
  std::size_t size = 0;
  for (const auto& entry : entries) size += entry.size() + 2;
  // Past what a string can hold (its max_size, in reach of a 32-bit program) is running out of
  // memory.
  if (size > bytes.max_size()) throw std::bad_alloc();
  bytes.reserve(size);
  for (const auto& entry : entries) {
    bytes += entry;
    bytes += "\r\n";
  }
  return bytes;
}

bool TextListStream::Feed(std::string_view piece, std::string& out) {
  return rules_.Feed(
      piece, [&](std::string_view run) { out.append(run); }, [&](std::size_t) { out += "\r\n"; });
}

void TextListStream::Finish(std::string& out) {
  if (rules_.Finish()) out += "\r\n";
}

void LoadTextList(ShownList& list, FileSystem& files, const std::string& path) {
  // Read first: a file that cannot be opened raises here, before the list is touched.
  list.Assign(TextLines::FromFileBytes(files.ReadAll(path)));
}

void SaveTextList(const TextLines& list, FileSystem& files, const std::string& path) {
  files.WriteAll(path, list.FileBytes());
}

}  // namespace dorvane
