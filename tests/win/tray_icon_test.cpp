// The notification-area icon's record, checked byte by byte after each of the three calls, and
// the shell's own view of the icon (a modify succeeds only while the icon exists).
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstring>

#include "../../resources/resource_ids.h"
#include "test_support.h"
#include "tray_icon.h"
#include "tray_icon_record.h"

namespace dorvane {
namespace {

using test::IconWidth;

bool ShellKnowsTheIcon(const TrayIcon& icon) {
  TrayIconRecord probe = icon.Record();
  probe.uFlags = 0;
  return Shell_NotifyIconA(NIM_MODIFY, reinterpret_cast<NOTIFYICONDATAA*>(&probe)) != FALSE;
}

TEST(TrayIcon, RecordThroughAddRefreshAndRemove) {
  HWND window = CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  // The notification area shows small icons: the application icon drawn at that size.
  const int small = GetSystemMetrics(SM_CXSMICON);
  // The tip is the text and then zeros up to its 64 bytes.
  char tip[64] = "Tarvimo2005   Pellund";

  TrayIcon icon;
  icon.SetWindow(window);
  icon.Put();
  const TrayIconRecord& r = icon.Record();
  EXPECT_EQ(r.cbSize, static_cast<DWORD>(NOTIFYICONDATAA_V1_SIZE));
  EXPECT_EQ(r.hWnd, window);
  EXPECT_EQ(r.uID, 1u);
  EXPECT_EQ(r.uFlags, 7u);
  EXPECT_EQ(r.uCallbackMessage, 0x0401u);
  EXPECT_EQ(IconWidth(r.hIcon), small);
  const HICON added = r.hIcon;
  EXPECT_EQ(std::memcmp(r.szTip, tip, sizeof(tip)), 0);
  EXPECT_TRUE(ShellKnowsTheIcon(icon));
  EXPECT_TRUE(icon.Wanted());

  icon.Put();  // every showing adds again; the shell refuses, nothing changes
  EXPECT_EQ(r.uFlags, 7u);
  EXPECT_TRUE(ShellKnowsTheIcon(icon));

  icon.Update();
  EXPECT_EQ(r.uFlags, 7u);
  EXPECT_EQ(r.hIcon, added);
  EXPECT_EQ(std::memcmp(r.szTip, tip, sizeof(tip)), 0);

  icon.Remove();
  EXPECT_EQ(r.uFlags, 0u);
  EXPECT_EQ(r.hWnd, window);
  EXPECT_EQ(r.uID, 1u);
  EXPECT_FALSE(ShellKnowsTheIcon(icon));
  EXPECT_FALSE(icon.Wanted());
  DestroyWindow(window);
}

}  // namespace
}  // namespace dorvane
