#include "text_lines.h"

#include <algorithm>
#include <new>

#include "text_list_file.h"

namespace dorvane {

namespace {

// How much a container holding `size` should be given room for, `more` being needed, at most
// `limit`. A 32-bit program's string has a limit within its reach (max_size), and asking it for
// more throws std::length_error, which no caller takes for what it is: memory run out. So past
// the limit is running out of memory, and the margin never reaches past it.
std::size_t Grown(std::size_t size, std::size_t more, std::size_t margin, std::size_t limit) {
  if (size > limit || more > limit - size) throw std::bad_alloc();
  return size + more + std::min(margin, limit - size - more);
}

}  // namespace

TextLines TextLines::FromFileBytes(std::string bytes) {
  // Anything after a NUL is not text the user ever saw in the list.
  if (auto nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);

  TextLines lines;
  const char* const p = bytes.data();
  const std::size_t n = bytes.size();
  lines.starts_.reserve(static_cast<std::size_t>(std::count(p, p + n, '\n')) + 1);
  // The usual file is as the program writes it, every line ended by CR LF: then the bytes are
  // the copy as they are, and only where each entry starts is read from them. They are read in
  // pieces, so a file of other line ends is given up near its first one.
  constexpr std::size_t kPiece = 1 << 16;
  TextListRules rules;
  std::size_t start = 0;
  for (std::size_t at = 0; at < n && rules.MayBeAsWritten(); at += kPiece) {
    rules.Feed(
        std::string_view(bytes).substr(at, kPiece), [](std::string_view) {},
        [&](std::size_t next) {
          lines.starts_.push_back(start);
          start = at + next;
        });
  }
  if (rules.AsWritten()) {
    if (rules.Finish()) {
      // A last line without its line end.
      lines.starts_.push_back(start);
      bytes.reserve(Grown(bytes.size(), 2, 0, bytes.max_size()));
      bytes += "\r\n";
    }
    lines.text_ = std::move(bytes);
    return lines;
  }
  // Lone CRs or LFs: the entries are copied out one by one.
  lines.starts_.clear();
  lines.text_.reserve(std::min(n + 2 * lines.starts_.capacity(), lines.text_.max_size()));
  for (const auto& entry : SplitTextList(bytes)) lines.Append(entry);
  return lines;
}

TextLines TextLines::FromEntries(const std::vector<std::string>& entries) {
  TextLines lines;
  std::size_t bytes = 0;
  for (const auto& e : entries) bytes = Grown(bytes, e.size() + 2, 0, lines.text_.max_size());
  lines.text_.reserve(bytes);
  lines.starts_.reserve(entries.size());
  for (const auto& e : entries) lines.Append(e);
  return lines;
}

std::string_view TextLines::At(std::size_t index) const {
  return std::string_view(text_).substr(starts_[index], End(index) - starts_[index]);
}

void TextLines::Reserve(std::size_t more) {
  if (text_.size() + more > text_.capacity()) {
    const std::size_t needed = Grown(text_.size(), more, 0, text_.max_size());
    // A fresh string takes exactly what it is asked for; growing one in place would double.
    std::string bigger;
    try {
      bigger.reserve(Grown(text_.size(), more, text_.size() / 8 + 4096, text_.max_size()));
    } catch (const std::bad_alloc&) {
      // Near the end of the address space there may be no room for the margin: only what is
      // needed, so a long log still takes its lines.
      bigger.reserve(needed);
    }
    bigger.append(text_);
    text_.swap(bigger);
  }
  if (starts_.size() == starts_.capacity()) {
    try {
      starts_.reserve(Grown(starts_.size(), 1, starts_.size() / 8 + 255, starts_.max_size()));
    } catch (const std::bad_alloc&) {
      starts_.reserve(Grown(starts_.size(), 1, 0, starts_.max_size()));
    }
  }
}

void TextLines::Append(std::string_view text) {
  Reserve(text.size() + 2);
  starts_.push_back(text_.size());
  text_.append(text);
  text_.append("\r\n");
}

void TextLines::Erase(std::size_t index) {
  const std::size_t begin = starts_[index];
  const std::size_t removed = End(index) + 2 - begin;
  text_.erase(begin, removed);
  starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(index));
  for (std::size_t i = index; i < starts_.size(); ++i) starts_[i] -= removed;
}

void TextLines::Clear() {
  // The memory goes too: a cleared log of a million lines should not keep its size.
  std::string().swap(text_);
  std::vector<std::size_t>().swap(starts_);
}

std::vector<std::string> TextLines::ToVector() const {
  std::vector<std::string> out;
  out.reserve(Count());
  for (std::size_t i = 0; i < Count(); ++i) out.emplace_back(At(i));
  return out;
}

}  // namespace dorvane
