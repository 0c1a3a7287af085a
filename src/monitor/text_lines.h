// The program's own copy of a list's entries, kept in the form a text list file has on disk:
// one buffer holding every entry followed by CR LF, and where each entry starts. Saving writes
// the buffer as it is, reading an entry is a look-up, and a file the program wrote itself is
// taken over on loading without copying a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

class TextLines {
 public:
  TextLines() = default;
  // The entries of a text list file's whole bytes, split by the rules of SplitTextList.
  static TextLines FromFileBytes(std::string bytes);
  static TextLines FromEntries(const std::vector<std::string>& entries);

  std::size_t Count() const { return starts_.size(); }
  // `index` must be below Count().
  std::string_view At(std::size_t index) const;
  void Append(std::string_view text);
  // `index` must be below Count().
  void Erase(std::size_t index);
  void Clear();
  std::vector<std::string> ToVector() const;

  // Every entry followed by CR LF: the bytes of the list's file.
  std::string_view FileBytes() const { return text_; }
  // What the copy holds in memory, reserve included.
  std::size_t MemoryBytes() const {
    return text_.capacity() + starts_.capacity() * sizeof(std::size_t);
  }

  // Calls show(text, length) for each entry from `first` on, with `text` ending in a NUL that
  // stands in for the entry's CR during the call: callers that need C strings copy nothing.
  // The CR is back however the call ends, a `show` that throws included.
  template <class Show>
  void ForEachCString(std::size_t first, Show&& show) {
    for (std::size_t i = first; i < starts_.size(); ++i) {
      const std::size_t end = End(i);
      const LineEndBack back{text_[end]};
      text_[end] = '\0';
      show(text_.data() + starts_[i], end - starts_[i]);
    }
  }

 private:
  // Puts a CR back where a NUL stood in for it.
  struct LineEndBack {
    char& at;
    ~LineEndBack() { at = '\r'; }
  };
  // Where entry `index`'s CR LF begins.
  std::size_t End(std::size_t index) const {
    return (index + 1 < starts_.size() ? starts_[index + 1] : text_.size()) - 2;
  }
  // Room for `more` bytes and one more start, grown by an eighth rather than doubled: a
  // long log loaded whole gains a few lines in a run, not its own size again.
  void Reserve(std::size_t more);

  std::string text_;
  std::vector<std::size_t> starts_;
};

}  // namespace dorvane
