// What a screen reader gets from the main window: a name for each list and for the interval
// field, read as readers read them (AccessibleObjectFromWindow), and the announcement of a
// change of the banner's status.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_fixture.h"

namespace dorvane {
namespace {

class AccessibilityTest : public test::FormFixture {};

// The name a screen reader reads for the window's client object; "<error ...>" when it cannot.
std::wstring AccessibleName(HWND hwnd) {
  IAccessible* object = nullptr;
  HRESULT hr = AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object));
  if (FAILED(hr) || !object) return L"<error " + std::to_wstring(hr) + L">";
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  hr = object->get_accName(self, &name);
  object->Release();
  if (hr != S_OK || !name) return L"<no name: " + std::to_wstring(hr) + L">";
  std::wstring text(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

TEST_F(AccessibilityTest, TheListsAndTheIntervalFieldHaveNames) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const struct {
    int parent;
    int id;
    const wchar_t* name;
  } kCases[] = {
      {ids::GroupBox1, ids::ListBox1, L"地址列表"},
      {ids::GroupBox1, ids::ListBox2, L"地址状态"},
      {ids::TabSheet2, ids::ListBox3, L"日志"},
      {ids::TabSheet1, ids::SpinEdit1, L"检测间隔"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    HWND control = Item(c.parent, c.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(Utf8(AccessibleName(control)), Utf8(c.name));
  }
  CoUninitialize();
}

// EVENT_OBJECT_LIVEREGIONCHANGED, which the headers give only to programs made for Windows 8.
constexpr DWORD kLiveRegionChanged = 0x8019;

struct SeenEvent {
  HWND hwnd;
  LONG object;
  LONG child;
};
std::vector<SeenEvent> g_nameChanges;
std::vector<SeenEvent> g_liveRegionChanges;

void CALLBACK OnNameChange(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                           DWORD) {
  if (event == EVENT_OBJECT_NAMECHANGE) g_nameChanges.push_back({hwnd, object, child});
  if (event == kLiveRegionChanged) {
    g_liveRegionChanges.push_back({hwnd, object, child});
  }
}

// Pumps until an event for `hwnd` came in, or two seconds passed.
bool WaitForNameChange(HWND hwnd, size_t from) {
  const DWORD start = GetTickCount();
  for (;;) {
    for (size_t i = from; i < g_nameChanges.size(); ++i) {
      if (g_nameChanges[i].hwnd == hwnd) return true;
    }
    if (GetTickCount() - start > 2000) return false;
    test::Pump(10);
  }
}

size_t BannerChanges(HWND banner, size_t from, const std::vector<SeenEvent>& seen = g_nameChanges) {
  size_t n = 0;
  for (size_t i = from; i < seen.size(); ++i) {
    const auto& e = seen[i];
    if (e.hwnd == banner && e.object == OBJID_CLIENT && e.child == CHILDID_SELF) ++n;
  }
  return n;
}

// Readers announce a status change because the banner's client object says its name (its
// text) changed, and, on Windows 8 and later, because the banner is a live region that says it
// changed; a pass that leaves the status as it was says nothing. (The banner's mark as a polite
// live region cannot be read back here: Wine's annotation service keeps nothing.)
TEST_F(AccessibilityTest, AStatusChangeIsAnnouncedOnce) {
  HWND banner = GetDlgItem(Form(), ids::Panel2);
  ASSERT_NE(banner, nullptr);
  // Events reach an out-of-context hook through this thread's message loop. The range holds
  // both events.
  static_assert(EVENT_OBJECT_NAMECHANGE < kLiveRegionChanged);
  HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_NAMECHANGE, kLiveRegionChanged, nullptr, OnNameChange,
                      GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  // A window of the test's own, whose announcement marks the end of what came before it.
  HWND marker = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  g_nameChanges.clear();
  g_liveRegionChanges.clear();

  ASSERT_EQ(test::WindowText(banner), "检测网络连接");
  SendMessageA(Form(), WM_COMMAND, ids::ToolButton1, 0);  // a pass: the one address is closed
  EXPECT_EQ(test::WindowText(banner), "网络连接中断");
  EXPECT_TRUE(WaitForNameChange(banner, 0)) << "the status change was not announced";
  // The banner raises the live region's event after the name's; the marker's name change
  // comes after both. Counted only then: a second announcement of the same change may still
  // be on its way when the first one is seen.
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, marker, OBJID_CLIENT, CHILDID_SELF);
  ASSERT_TRUE(WaitForNameChange(marker, 0)) << "the test's own event did not come";
  EXPECT_EQ(BannerChanges(banner, 0), 1u) << "the status change was announced more than once";
  EXPECT_EQ(BannerChanges(banner, 0, g_liveRegionChanges), 1u)
      << "the live region's change was not raised once";

  const size_t before = g_nameChanges.size();
  const size_t liveBefore = g_liveRegionChanges.size();
  SendMessageA(Form(), WM_COMMAND, ids::ToolButton1, 0);
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, marker, OBJID_CLIENT, CHILDID_SELF);
  ASSERT_TRUE(WaitForNameChange(marker, before)) << "the test's own event did not come";
  EXPECT_EQ(BannerChanges(banner, before), 0u) << "a pass with the same status was announced";
  EXPECT_EQ(BannerChanges(banner, liveBefore, g_liveRegionChanges), 0u)
      << "a pass with the same status was announced as a live region's change";

  UnhookWinEvent(hook);
  DestroyWindow(marker);
}

}  // namespace
}  // namespace dorvane
