// Reading the program's text list files: whole, or piece by piece as code page 936 text whatever
// encoding their byte-order mark names.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "encodings.h"

namespace dorvane {

// Opens a file for reading as the text list files are read: others may read alongside, a file
// someone holds open for writing is refused. Invalid when it cannot be opened, with `code` the
// system's reason, or 0 when it is not there at all.
HANDLE OpenForReading(const std::wstring& path, DWORD& code);

// The whole file at `full` (a full path, extended form), converted to code page 936 when it
// starts with a byte-order mark. A file that is not there raises FileNotFound, one that cannot
// be opened or read AppError.
std::string ReadWholeTextFile(const std::wstring& full);

// Reads a text list file in pieces, as code page 936 text whatever encoding its mark names.
class TextReader {
 public:
  explicit TextReader(HANDLE file);
  // The next piece, false at the end. A failed read raises.
  bool Next(std::string& out);

 private:
  HANDLE file_;
  std::vector<char> raw_;
  std::string carry_;
  bool first_ = true;
  Encoding encoding_ = Encoding::Ansi;
};

// True when the open file's bytes are already what the text list rules make of them (the
// program wrote it), but perhaps for the last line's end: then its entries are the file as it
// stands. `lastEnded` tells whether the last line has its end. Reads from the file's start.
bool HoldsItsOwnEntries(HANDLE file, bool& lastEnded);

}  // namespace dorvane
