// Lead-byte tests of two double-byte ANSI code pages, as Windows answers IsDBCSLeadByteEx for
// them, for the logic that takes the system's test as a parameter.
#pragma once

namespace dorvane::testing {

// Code page 936 (Simplified Chinese, GBK).
inline bool Cp936Lead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
// Code page 932 (Japanese, Shift-JIS): 0xA1 to 0xDF are single-byte half-width katakana.
inline bool Cp932Lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace dorvane::testing
