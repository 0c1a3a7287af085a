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

// The text list rules, the one place they are written: a line ends at CR LF, a lone CR or a lone
// LF (LF CR is two line ends); nothing from the first NUL on counts; a last line without its end
// is still an entry. The bytes come in pieces of any size, and a CR LF split between two pieces
// is one line end, as it is in the whole file.
class TextListRules {
 public:
  // Reads `piece`: calls `text(run)` for each run of an entry's bytes (a view into `piece`) and
  // `lineEnd(next)` for each line end, `next` being where in `piece` the bytes after it begin.
  // False once a NUL has ended the text: nothing after it counts, so the caller may stop.
  template <class Text, class LineEnd>
  bool Feed(std::string_view piece, Text&& text, LineEnd&& lineEnd) {
    if (ended_) return false;
    // The state is kept in locals while the piece is read: the callers' own writes (appending to
    // a string) could otherwise be taken to change it, and it would be read again at every byte.
    bool pendingCr = pendingCr_;
    bool inLine = inLine_;
    bool asWritten = asWritten_;
    bool ended = false;
    const char* const p = piece.data();
    const std::size_t n = piece.size();
    std::size_t i = 0;
    while (i < n) {
      if (pendingCr) {
        pendingCr = false;
        // Only CR followed by LF is one line end.
        if (p[i] == '\n') {
          lineEnd(++i);
          continue;
        }
        asWritten = false;
        lineEnd(i);
      }
      std::size_t end = i;
      while (end < n && !EndsRun(p[end])) ++end;
      if (end > i) {
        text(std::string_view(p + i, end - i));
        inLine = true;
      }
      if (end == n) break;
      const char c = p[end];
      i = end + 1;
      if (c == '\0') {
        ended = true;
        asWritten = false;
        break;
      }
      inLine = false;
      if (c == '\r') {
        pendingCr = true;
      } else {
        asWritten = false;
        lineEnd(i);
      }
    }
    pendingCr_ = pendingCr;
    inLine_ = inLine;
    asWritten_ = asWritten;
    ended_ = ended;
    return !ended;
  }

  // The end of the bytes. True when it ends the last entry, which had no line end of its own
  // or only a CR that turned out lone.
  bool Finish() {
    if (pendingCr_) asWritten_ = false;
    const bool ends = pendingCr_ || inLine_;
    pendingCr_ = false;
    inLine_ = false;
    return ends;
  }

  // True while every line end read was CR LF and no NUL came: the bytes read are already what the
  // rules make of them, but for a last line's end that Finish would give.
  bool AsWritten() const { return asWritten_ && !pendingCr_; }
  // False from the first lone CR or LF or NUL on: the bytes are then not as written, whatever
  // follows.
  bool MayBeAsWritten() const { return asWritten_; }
  // True when the bytes read end with a line end's last byte, or none were read.
  bool LastEnded() const { return !inLine_ && !pendingCr_; }

 private:
  // CR, LF or NUL. Every byte of text is looked at here: most are above CR, and one comparison
  // says so.
  static bool EndsRun(char c) {
    return static_cast<unsigned char>(c) <= '\r' && (c == '\r' || c == '\n' || c == '\0');
  }

  bool pendingCr_ = false;  // a CR whose partner, if any, is in the next piece
  bool inLine_ = false;     // bytes of an entry since the last line end
  bool ended_ = false;      // a NUL was seen
  bool asWritten_ = true;   // no line end but CR LF, no NUL
};

// A whole file's bytes as entries, by the rules above.
std::vector<std::string> SplitTextList(std::string_view bytes);

// Every entry followed by CR LF, the last included; an empty list gives no bytes.
std::string JoinTextList(const std::vector<std::string>& entries);

// Reads a text list file in pieces and gives the bytes a whole-file read would hold: each entry
// followed by CR LF. Memory stays that of one piece, so a file too big to hold can still be
// copied.
class TextListStream {
 public:
  // Appends to `out` what `piece` gives. False once a NUL has ended the text.
  bool Feed(std::string_view piece, std::string& out);
  // The end of the file: the last entry's line end, when the file gave it none.
  void Finish(std::string& out);

 private:
  TextListRules rules_;
};

// Replaces the list's contents with the file's lines. When the file cannot be opened the error
// is raised and the list is left as it was.
void LoadTextList(ShownList& list, FileSystem& files, const std::string& path);

// Writes the list to `path`; a failure is raised and the old file is kept whole.
void SaveTextList(const TextLines& list, FileSystem& files, const std::string& path);

}  // namespace dorvane
