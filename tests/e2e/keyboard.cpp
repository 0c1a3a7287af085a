// End-to-end scenarios of the commands the mouse reaches, from the keyboard: F5 runs 检测, F1
// opens 说明 and Delete on a selected address asks and deletes as a double click does. Each key
// goes to the window that has the keyboard focus, as Windows posts it there. The focus is the
// desktop's: each scenario runs alone, with the program's window brought to the front.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "pointer.h"
#include "scenario_support.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;

// Presses and releases `key` in the window that has the program's keyboard focus.
void PressKey(const App& app, UINT key) {
  HWND focus = ThreadState(app).hwndFocus;
  if (!focus) throw DriverError("no window of the program has the keyboard focus");
  const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  const LPARAM down = static_cast<LPARAM>(1 | (scan << 16));
  const LPARAM up = static_cast<LPARAM>(static_cast<DWORD>(1 | (scan << 16) | (3u << 30)));
  if (!PostMessageW(focus, WM_KEYDOWN, key, down) || !PostMessageW(focus, WM_KEYUP, key, up)) {
    throw DriverError("posting the key failed");
  }
}

HWND VisibleAboutBox(const App& app) {
  HWND about = FindProcessWindow(app.Pid(), L"TAboutBox");
  return about && IsWindowVisible(about) ? about : nullptr;
}

// F5 from the log and from the address field runs a check, as 检测 does; F1 opens the About
// box.
TEST(Keyboard, F5ChecksAndF1OpensTheAboutBox) {
  HttpResponder http;
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({http.Url()}));
  folder.Write("SetUp.ini", kQuietSetUp);
  App app(g_exe, folder);
  ASSERT_EQ(app.Text(ids::Panel2), kUnchecked);
  BringToFront(app);

  app.MouseDownOnItem(ids::ListBox3, 0);
  Expect([&] { return ThreadState(app).hwndFocus == app.Control(ids::ListBox3); },
         "the log's focus");
  PressKey(app, VK_F5);
  Expect([&] { return app.Text(ids::Panel2) == kBannerUp; }, "the check F5 runs");
  EXPECT_EQ(app.Items(ids::ListBox2), std::vector<std::wstring>{kRowUp});

  // From the address field, a second check sees the address gone.
  app.Command(ids::ToolButton7);
  Expect([&] { return app.Visible(ids::Edit1); }, "the settings page");
  SendWaiting(app.Control(ids::Edit1), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2), "a click");
  SendWaiting(app.Control(ids::Edit1), WM_LBUTTONUP, 0, MAKELPARAM(2, 2), "a click");
  Expect([&] { return ThreadState(app).hwndFocus == app.Control(ids::Edit1); },
         "the field's focus");
  http.Stop();
  PressKey(app, VK_F5);
  Expect([&] { return app.Text(ids::Panel2) == kBannerDown; }, "the check F5 runs in the field");

  PressKey(app, VK_F1);
  Expect([&] { return VisibleAboutBox(app) != nullptr; }, "the About box F1 opens");
  PostMessageW(VisibleAboutBox(app), WM_COMMAND, IDOK, 0);
  Expect([&] { return VisibleAboutBox(app) == nullptr; }, "the About box to close");
}

// Delete on the selected address asks the question a double click asks, and its answer does
// the same: No keeps the address, Yes deletes it with its status row.
TEST(Keyboard, DeleteOnASelectedAddressAsksAndDeletes) {
  ScenarioFolder folder(g_runs, RunName());
  const std::vector<std::string> urls = {ClosedLoopbackUrl(), ClosedLoopbackUrl()};
  folder.Write("UrlList.dat", JoinCrLf(urls));
  folder.Write("SetUp.ini", kQuietSetUp);
  App app(g_exe, folder);
  app.Send(ids::ToolButton1);
  Expect([&] { return app.Items(ids::ListBox2).size() == 2; }, "the status column");
  BringToFront(app);

  app.MouseDownOnItem(ids::ListBox1, 1);
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    // The focus comes back to the list when the question closes.
    Expect([&] { return ThreadState(app).hwndFocus == app.Control(ids::ListBox1); },
           "the address list's focus");
    ASSERT_EQ(app.Selected(ids::ListBox1), 1);
    PressKey(app, VK_DELETE);
    Box box = app.WaitBox();
    ExpectQuestion(box, kDeleteQuestion, L"清除");
    app.Answer(box, answer);
    app.Settle();
  }
  EXPECT_EQ(ToAnsi(app.Items(ids::ListBox1)), std::vector<std::string>{urls[0]});
  EXPECT_EQ(app.Items(ids::ListBox2), std::vector<std::wstring>{kRowDown});
}

}  // namespace
}  // namespace dorvane::e2e
