// A log longer than a scroll message can count: WM_VSCROLL carries 16 bits of position, and the
// list box took the end of a drag of its scroll box from them. Dragged with the mouse, as a
// user drags it, through the X server.
#include <windows.h>

#include <string>
#include <vector>

#include "pointer.h"
#include "scenario_support.h"

namespace dorvane::e2e {
namespace {

int TopRow(HWND list) {
  return static_cast<int>(SendWaiting(list, LB_GETTOPINDEX, 0, 0, "LB_GETTOPINDEX"));
}

// Dragged to the bottom and let go, the scroll box leaves the log's last rows in view; before,
// the release put the list 65,536 rows short of them. The arrows still scroll a row at a time.
TEST(LongLog, DraggingTheScrollBoxToTheEndShowsTheLastRows) {
  constexpr int kLines = 70000;
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
  std::vector<std::string> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) lines.push_back("2024/1/1 8:00:00: row " + std::to_string(i));
  folder.Write("LogList.dat", JoinCrLf(lines));
  App app(g_exe, folder, 60000);
  const HWND list = app.Control(ids::ListBox3);
  const int rows = kLines + 1;  // and the start's own line
  Expect([&] { return SendWaiting(list, LB_GETCOUNT, 0, 0, "LB_GETCOUNT") == rows; },
         "the log's rows", 30000);
  Expect([&] { return app.Visible(ids::ListBox3); }, "the log page");
  BringToFront(app);
  app.Settle();
  ASSERT_EQ(TopRow(list), 0);

  // The vertical scroll bar lies between the client area's right edge and the frame.
  RECT window{}, client{};
  GetWindowRect(list, &window);
  GetClientRect(list, &client);
  POINT origin{0, 0};
  ClientToScreen(list, &origin);
  const int barLeft = origin.x + client.right;
  const int border = origin.x - window.left;
  const int barWidth = window.right - border - barLeft;
  ASSERT_GT(barWidth, 4) << "the log shows no scroll bar";
  const int x = barLeft + barWidth / 2;
  const int arrow = GetSystemMetrics(SM_CYVSCROLL);
  const int rowHeight =
      static_cast<int>(SendWaiting(list, LB_GETITEMHEIGHT, 0, 0, "LB_GETITEMHEIGHT"));
  const int shown = client.bottom / rowHeight;
  // The log's last row is in view.
  auto atTheEnd = [&](int top) { return top >= rows - shown && top < rows; };

  // Press on the scroll box, at the top of its track, and drag it past the bottom.
  MoveTo({x, origin.y + arrow + 2});
  Xdotool(
      L"mousedown 1", [&] { return ThreadState(app).hwndCapture == list; },
      "the scroll box to take the press");
  MoveTo({x, origin.y + client.bottom + 10});
  int dragged = 0;
  Expect([&] { return atTheEnd(dragged = TopRow(list)); }, "the drag to reach the last rows (" +
                                                               std::to_string(rows) + " rows, " +
                                                               std::to_string(shown) + " in view)");
  app.Settle();
  dragged = TopRow(list);
  Xdotool(
      L"mouseup 1", [&] { return ThreadState(app).hwndCapture == nullptr; }, "the release");
  app.Settle();
  const int released = TopRow(list);
  EXPECT_EQ(released, dragged) << "the release moved the list away from the last rows";
  EXPECT_TRUE(atTheEnd(released)) << "top row " << released << " of " << rows;

  // The arrow above still scrolls by one row.
  MoveTo({x, origin.y + arrow / 2});
  Xdotool(
      L"click 1", [&] { return TopRow(list) == released - 1; }, "the up arrow to scroll a row");
}

}  // namespace
}  // namespace dorvane::e2e
