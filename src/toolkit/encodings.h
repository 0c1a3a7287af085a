// The encodings the program's texts and files meet: UTF-8 (every path of the logic), UTF-16 (the
// system's wide calls), code page 936 (the program's own texts) and the byte-order marks an
// editor may have put on a text list file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace dorvane {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// The program's texts (code page 936, see text.h) and UTF-16, both ways. A character the code
// page cannot hold becomes '?'.
std::wstring WideFromAnsi(std::string_view text);
std::string AnsiFromWide(std::wstring_view text);

// A text list file saved by an editor with a byte-order mark (Notepad's "Unicode", "UTF-8 with
// BOM") holds its text in that encoding; the program's own files never start with one.
enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };

// The encoding the file's first bytes name, and how many bytes the mark takes.
Encoding EncodingOf(std::string_view head, std::size_t& markBytes);

// How many of `bytes`' first bytes make whole characters: a character cut at the end of one
// piece is converted with the next.
std::size_t WholeCharacters(Encoding encoding, std::string_view bytes);

// Text of `encoding` in code page 936, the program's own; a character it cannot hold becomes
// '?', as every conversion to it does.
std::string Cp936From(Encoding encoding, std::string_view bytes);

}  // namespace dorvane
