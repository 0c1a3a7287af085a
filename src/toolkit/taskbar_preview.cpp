#include "taskbar_preview.h"

#include <algorithm>

#include "system_library.h"

namespace dorvane {

namespace {

// From dwmapi.h, whose DWMWINDOWATTRIBUTE values the headers give only to newer targets.
constexpr DWORD kForceIconicRepresentation = 7;  // DWMWA_FORCE_ICONIC_REPRESENTATION
constexpr DWORD kHasIconicBitmap = 10;           // DWMWA_HAS_ICONIC_BITMAP
constexpr DWORD kDisallowPeek = 11;              // DWMWA_DISALLOW_PEEK

// A function of dwmapi, or null where the system has none (it comes with Vista; Windows 7 has
// the iconic calls).
template <typename Function>
Function Dwm(const char* name) {
  static HMODULE dwmapi = LoadSystemLibrary(L"dwmapi.dll");
  if (!dwmapi) return nullptr;
  // Through a generic function pointer: a direct cast between unrelated function types warns.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(dwmapi, name)));
}

}  // namespace

void EnableTaskbarPreview(HWND owner) {
  using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  auto set = Dwm<SetAttribute>("DwmSetWindowAttribute");
  if (!set || !owner) return;
  const BOOL on = TRUE;
  // https://learn.microsoft.com/windows/win32/api/dwmapi/ne-dwmapi-dwmwindowattribute
  set(owner, kForceIconicRepresentation, &on, sizeof on);
  set(owner, kHasIconicBitmap, &on, sizeof on);
  set(owner, kDisallowPeek, &on, sizeof on);
}

HBITMAP WindowPicture(HWND window, int maxWidth, int maxHeight) {
  RECT place;
  if (!window || !GetWindowRect(window, &place)) return nullptr;
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) return nullptr;
  // The largest size that fits both ways, never larger than the window.
  int outWidth = std::min(width, maxWidth);
  int outHeight = MulDiv(height, outWidth, width);
  if (outHeight > maxHeight) {
    outHeight = maxHeight;
    outWidth = MulDiv(width, outHeight, height);
  }
  outWidth = std::max(outWidth, 1);
  outHeight = std::max(outHeight, 1);

  HDC screen = GetDC(nullptr);
  HDC full = CreateCompatibleDC(screen);
  HBITMAP fullBitmap = CreateCompatibleBitmap(screen, width, height);
  HDC out = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = outWidth;
  info.bmiHeader.biHeight = -outHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (full && fullBitmap && out && picture) {
    HGDIOBJ oldFull = SelectObject(full, fullBitmap);
    HGDIOBJ oldOut = SelectObject(out, picture);
    // The window draws itself, hidden or covered, as it would on the screen.
    PrintWindow(window, full, 0);
    SetStretchBltMode(out, HALFTONE);
    SetBrushOrgEx(out, 0, 0, nullptr);
    StretchBlt(out, 0, 0, outWidth, outHeight, full, 0, 0, width, height, SRCCOPY);
    GdiFlush();
    // GDI leaves the alpha bytes at zero, which the window manager would show as see-through.
    auto* pixels = static_cast<DWORD*>(bits);
    for (int i = 0; i < outWidth * outHeight; ++i) pixels[i] |= 0xFF000000u;
    SelectObject(out, oldOut);
    SelectObject(full, oldFull);
  } else if (picture) {
    DeleteObject(picture);
    picture = nullptr;
  }
  if (out) DeleteDC(out);
  if (fullBitmap) DeleteObject(fullBitmap);
  if (full) DeleteDC(full);
  return picture;
}

bool AnswerTaskbarPreview(HWND owner, HWND shown, UINT msg, LPARAM lParam) {
  if (msg == WM_DWMSENDICONICTHUMBNAIL) {
    // https://learn.microsoft.com/windows/win32/dwm/wm-dwmsendiconicthumbnail
    using SetThumbnail = HRESULT(WINAPI*)(HWND, HBITMAP, DWORD);
    if (auto set = Dwm<SetThumbnail>("DwmSetIconicThumbnail")) {
      if (HBITMAP picture = WindowPicture(shown, HIWORD(lParam), LOWORD(lParam))) {
        set(owner, picture, 0);
        DeleteObject(picture);
      }
    }
    return true;
  }
  if (msg == WM_DWMCOMPOSITIONCHANGED) {
    // https://learn.microsoft.com/windows/win32/dwm/wm-dwmcompositionchanged
    EnableTaskbarPreview(owner);
    return true;
  }
  return false;
}

void InvalidateTaskbarPreview(HWND owner) {
  using Invalidate = HRESULT(WINAPI*)(HWND);
  if (auto invalidate = Dwm<Invalidate>("DwmInvalidateIconicBitmaps")) invalidate(owner);
}

}  // namespace dorvane
