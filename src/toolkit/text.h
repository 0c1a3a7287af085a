// Where the program's texts cross into Windows and back. The program's own code page is 936 on
// every Windows, whatever the user's language for non-Unicode programs: its literals are
// compiled to it and its files hold it. Windows is handed every text in UTF-16, through the wide
// calls, and hands texts back the same way; these are the only conversions between the two, and
// they name code page 936, never the system's ANSI code page, which may be 1252 or 65001.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace dorvane {

inline constexpr UINT kTextCodePage = 936;

// Code page 936 text as UTF-16.
std::wstring Wide(std::string_view text);
// The same into `out`, which has room for `capacity` units; the number of units written, 0 when
// they do not fit. A double-byte code page never gives more units than it had bytes. For callers
// that convert many texts and keep one buffer.
int WideInto(std::string_view text, wchar_t* out, int capacity);
// UTF-16 as code page 936. A character the code page cannot hold becomes "?": never a
// look-alike, which would turn a typed address or a file name into another one.
std::string Cp936(std::wstring_view text);

// Whether `byte` is the first byte of a double-byte character of code page 936.
bool Cp936LeadByte(unsigned char byte);

}  // namespace dorvane
