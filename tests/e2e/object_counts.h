// What the object counter library (object_counter.cpp), loaded into the program, tells the
// driver: the layout of the section they share, the same in a 32-bit and a 64-bit process, and
// the names of the section and of its two events.
#pragma once

#include <windows.h>

#include <string>

namespace dorvane::e2e {

// GetObjectType answers OBJ_PEN (1) to OBJ_COLORSPACE (14).
inline constexpr int kGdiTypes = 16;

struct ObjectCounts {
  LONG answers;  // how many counts the library has made; each answer adds one
  LONG kernelHandles;
  LONGLONG heapBytes;  // handed out by every heap of the process
  LONG gdiObjects;
  LONG gdiByType[kGdiTypes];  // indexed by GetObjectType's answer: OBJ_BRUSH, OBJ_BITMAP...
  LONG icons;                 // icons and cursors
  LONG windows;               // top-level and child windows
  LONG guiResourcesGdi;       // GetGuiResources, where the system answers it (not Wine)
  LONG guiResourcesUser;
};

static_assert(sizeof(ObjectCounts) == 104, "the same layout in a 32-bit and a 64-bit process");

// "Local\DorvaneObjectCounts.<what>.<pid>"
inline std::wstring ObjectCountsName(const wchar_t* what, DWORD pid) {
  return std::wstring(L"Local\\DorvaneObjectCounts.") + what + L"." + std::to_wstring(pid);
}

}  // namespace dorvane::e2e
