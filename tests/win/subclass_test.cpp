// The subclass helper: the order of the chain, a procedure that takes a message, one taken out
// (also from inside its own message), and the window's own procedure given back only when no
// one else subclassed it after us.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subclass.h"

namespace dorvane {
namespace {

// Who saw each message, in order: a link by its letter, the window's own procedure as '.', a
// procedure set by someone else as 'x'.
std::string seen;
WNDPROC beforeForeign = nullptr;

LRESULT CALLBACK OwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) seen += '.';
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ForeignProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) seen += 'x';
  return CallWindowProcW(beforeForeign, hwnd, msg, wParam, lParam);
}

// A capital letter takes the message; 'r' takes itself out of the chain first, then passes the
// message on; any other letter passes it on.
LRESULT CALLBACK LinkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD_PTR data) {
  if (msg != WM_APP) return CallPrevious(hwnd, msg, wParam, lParam);
  const char letter = static_cast<char>(data);
  seen += letter;
  if (letter >= 'A' && letter <= 'Z') return 0;
  if (letter == 'r') Unsubclass(hwnd, LinkProc, data);
  return CallPrevious(hwnd, msg, wParam, lParam);
}

TEST(Subclass, ChainOrderTakingAndGivingTheWindowBack) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = OwnProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"DorvaneSubclassTest";
  ASSERT_TRUE(RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);

  const struct {
    const char* name;
    std::vector<std::string> steps;  // "+a" subclass with 'a', "-a" take 'a' out, "x" someone
                                     // else's procedure put in front
    const char* seen;                // two messages, each followed by '|'
    WNDPROC after;                   // the window's procedure at the end
  } cases[] = {
      {"the last added sees it first, the window's own last", {"+a", "+b"}, "ba.|ba.|", nullptr},
      {"the same procedure with the same data goes in once", {"+a", "+a"}, "a.|a.|", nullptr},
      {"a procedure that takes the message ends it", {"+a", "+T"}, "T|T|", nullptr},
      {"one taken out sees no more", {"+a", "+b", "-b"}, "a.|a.|", nullptr},
      {"taken out inside its own message, the message still goes on",
       {"+a", "+r"},
       "ra.|a.|",
       nullptr},
      {"the last one out gives the window its own procedure back", {"+a", "-a"}, ".|.|", OwnProc},
      {"the last taken out inside its message gives it back too", {"+r"}, "r.|.|", OwnProc},
      {"subclassed after us by someone else: the chain stays and passes on",
       {"+a", "x", "-a"},
       "x.|x.|",
       ForeignProc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    for (const std::string& step : c.steps) {
      if (step == "x") {
        beforeForeign = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ForeignProc)));
      } else if (step[0] == '+') {
        Subclass(hwnd, LinkProc, static_cast<DWORD_PTR>(step[1]));
      } else {
        Unsubclass(hwnd, LinkProc, static_cast<DWORD_PTR>(step[1]));
      }
    }
    seen.clear();
    for (int i = 0; i < 2; ++i) {
      SendMessageW(hwnd, WM_APP, 0, 0);
      seen += '|';
    }
    EXPECT_EQ(seen, c.seen);
    if (c.after) {
      EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)), c.after);
    } else {
      EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)), OwnProc)
          << "the chain is gone while it has links";
    }
    DestroyWindow(hwnd);
  }
}

}  // namespace
}  // namespace dorvane
