// The program's texts are code page 936 whatever the system's ANSI code page, and cross into
// Windows in UTF-16. Each case is a text as the program holds it and as Windows holds it, taken
// both ways in memory and through a control: set by the program and read with the wide message,
// as a screen reader or another program reads it, and set with the wide message, as typing or
// pasting leaves it, and read by the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "control_host.h"
#include "controls.h"
#include "encodings.h"
#include "text.h"

namespace dorvane {
namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::wstring Repeat(const std::wstring& piece, int times) {
  std::wstring out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(TextCrossing, CodePage936BothWaysWhateverTheSystemsCodePage) {
  Host host;
  Edit edit;
  edit.Create(host.At(1, 10, 10, 200, 20));
  static const struct {
    const char* name;
    std::string program;  // code page 936
    std::wstring windows;
    bool fromProgram;  // the program's text gives the same UTF-16; false: only the other way
  } cases[] = {
      {"empty", "", L"", true},
      {"the program's own literal", "网络通路", L"网络通路", true},
      // 乗 is 81 5C: its second byte is a backslash, and must not be taken for one.
      {"a trail byte 0x5C", "\x81\x5C\\a", L"\u4E57\\a", true},
      {"a Latin letter code page 936 holds", "caf\xA8\xA6", L"caf\u00E9", true},
      // ñ and 한 are not in code page 936. Its nearest letter would make "canon.com" of a typed
      // "cañon.com": another address.
      {"characters outside code page 936", "ca?on.com?", L"ca\u00F1on.com\uD55C", false},
      {"a long text", Repeat("网a\x81\x5C", 30000), Repeat(L"网a\u4E57", 30000), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Cp936(c.windows) == c.program) << Cp936(c.windows).substr(0, 40);
    SendMessageW(edit.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.windows.c_str()));
    EXPECT_TRUE(HwndGetText(edit.Handle()) == c.program);
    if (!c.fromProgram) continue;
    EXPECT_TRUE(Wide(c.program) == c.windows);
    HwndSetText(edit.Handle(), c.program);
    EXPECT_TRUE(HwndGetWideText(edit.Handle()) == c.windows);
  }
}

// A list file read in UTF-8 or UTF-16 comes to the program in code page 936 by the same one
// conversion as every text from Windows: a character the code page cannot hold is "?", not its
// nearest look-alike, which would turn a stored "m².com" into the address "m2.com".
TEST(TextCrossing, FileTextsInAnyEncodingBecomeCodePage936WithoutLookAlikes) {
  static const struct {
    const char* name;
    Encoding encoding;
    std::string bytes;    // as the file holds them, after the byte-order mark
    std::string program;  // code page 936
  } cases[] = {
      {"UTF-8, Chinese", Encoding::Utf8, "\xE7\xBD\x91\xE7\xBB\x9C", "网络"},
      {"UTF-8, outside code page 936", Encoding::Utf8, "m\xC2\xB2.com", "m?.com"},
      {"UTF-16LE, outside code page 936", Encoding::Utf16Le, std::string("c\0\xC0\0", 4), "c?"},
      {"UTF-16BE, Chinese and outside", Encoding::Utf16Be, std::string("\x7F\x51\0\xAA", 4), "网?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Cp936From(c.encoding, c.bytes) == c.program) << Cp936From(c.encoding, c.bytes);
  }
}

}  // namespace
}  // namespace dorvane
