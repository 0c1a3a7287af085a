// The boxes, driven from a second thread while the test thread waits in them, the way a user
// (or the end-to-end driver) would answer them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "dialogs.h"
#include "dpi.h"
#include "test_support.h"

namespace dorvane {
namespace {

using test::App;
using test::BoxWatcher;
using test::Child;
using test::Children;
using test::WaitForDialog;

TEST(CommonDialogFilter, SplitsAtBarsButNotInsideDoubleByteCharacters) {
  // The lengths are given because the strings contain NULs. In the double-byte code page the first
  // is 14 + 6 + 14 + 6 = 40 bytes, with each part counted together with its NUL.
  static const struct {
    std::string filter;
    std::string expected;
  } cases[] = {
      {"文本文件(TXT)|*.TXT|Word文件(DOC)|*.DOC",
       std::string("文本文件(TXT)\0*.TXT\0Word文件(DOC)\0*.DOC\0", 40)},
      {"a|b", std::string("a\0b\0", 4)},
      // 0x81 0x7C is one character whose second byte is '|'.
      {"\x81\x7c|*.x", std::string("\x81\x7c\0*.x\0", 7)},
  };
  for (const auto& c : cases) {
    const std::string out = CommonDialogFilter(c.filter);
    // Comparing whole strings includes the embedded NULs, which a C string comparison would stop
    // at.
    EXPECT_EQ(out, c.expected);
    // The common dialogs need two NULs at the end of the list: the last character and the string's
    // own terminator. For "a|b" the size is 4, and the last two of its 5 bytes are taken.
    EXPECT_EQ(std::string(out.c_str(), out.size() + 1).substr(out.size() - 1),
              std::string(2, '\0'));
  }
}

TEST(Win32Prompts, ConfirmIsAPlainYesNoBoxAndReportsTheAnswer) {
  App();
  static const struct {
    const char* how;
    UINT message;  // WM_COMMAND: click `id`; WM_KEYDOWN: key `id` to the focused control
    WPARAM id;
    Answer answer;
  } cases[] = {
      {"click Yes", WM_COMMAND, IDYES, Answer::Yes},
      {"click No", WM_COMMAND, IDNO, Answer::No},
      {"Enter", WM_KEYDOWN, VK_RETURN, Answer::Yes},  // Yes is the default button
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    std::vector<Child> children;
    // The callback answers the box while Confirm is still waiting in it, and notes the box's
    // children before that answer closes it.
    BoxWatcher user("退出", [&](HWND box) {
      children = Children(box);
      if (c.message == WM_COMMAND) {
        // Posted rather than sent, so the callback doesn't wait for the box to act on it. A zero
        // high word in wParam means a click.
        PostMessageA(box, WM_COMMAND, c.id, 0);
        return;
      }
      GUITHREADINFO gui{};
      gui.cbSize = sizeof gui;
      // The focus belongs to the thread that runs the box, so it is asked for by thread; GetFocus
      // would report the calling thread's own.
      GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui);
      PostMessageA(gui.hwndFocus ? gui.hwndFocus : box, WM_KEYDOWN, c.id, 0);
      PostMessageA(gui.hwndFocus ? gui.hwndFocus : box, WM_KEYUP, c.id, 0);
    });
    Win32Prompts prompts;
    const Answer answer = prompts.Confirm("是否确定退出程序？", "退出");
    // Joining comes before the children are read, as the callback fills them in.
    user.Join();
    EXPECT_EQ(answer, c.answer);

    std::vector<int> buttons;
    std::string text;
    for (const auto& child : children) {
      // Hidden buttons are left out, so the comparison below demands exactly Yes and No, in that
      // order.
      if (child.className == "Button" && (child.style & WS_VISIBLE)) buttons.push_back(child.id);
      if (child.id == 0xFFFF) text = child.text;
    }
    EXPECT_EQ(buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_FALSE(test::ShowsIcon(children));
    EXPECT_EQ(text, "是否确定退出程序？");
  }
}

TEST(Win32Prompts, WarnShowsItsTextInAStaticAndClosesOnEnterOrEscape) {
  const std::string title = App().Title();
  std::string longText;
  // The spaces give the label places to break the line.
  for (int i = 0; i < 120; ++i) longText += "地址 ";
  static const struct {
    const char* name;
    WPARAM key;
    bool longText;
  } cases[] = {
      {"Enter", VK_RETURN, false},
      {"Escape", VK_ESCAPE, false},
      {"Enter, long text", VK_RETURN, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.longText ? longText : "地址列表已达6个以上，过多会影响检测速度";
    std::vector<Child> children;
    RECT labelRect{}, boxRect{};
    bool closed = false;
    BoxWatcher user(title, [&](HWND box) {
      // Everything about the box is gathered before the key is posted, since the key is meant to
      // close it.
      children = Children(box);
      GetWindowRect(box, &boxRect);
      GetWindowRect(GetDlgItem(box, 0xFFFF), &labelRect);
      // The key goes to the focused button, the way the keyboard sends it.
      HWND button = GetDlgItem(box, IDOK);
      PostMessageA(button, WM_KEYDOWN, c.key, 0);
      PostMessageA(button, WM_KEYUP, c.key, 0);
      closed = test::WaitGone(box);
      // If the key did not work, the box is ended by force so that Warn returns and the test fails
      // instead of hanging.
      if (!closed) EndDialog(box, IDOK);
    });
    Win32Prompts().Warn(text);
    user.Join();
    EXPECT_TRUE(closed);

    // An assertion, because the lines below index both children. They are told apart by class, not
    // by order.
    ASSERT_EQ(children.size(), 2u);
    const Child& label = children[0].className == "Static" ? children[0] : children[1];
    const Child& button = children[0].className == "Button" ? children[0] : children[1];
    EXPECT_EQ(label.text, text);
    EXPECT_EQ(label.id, 0xFFFF);
    EXPECT_EQ(button.text, "OK");
    EXPECT_EQ(button.id, IDOK);
    EXPECT_EQ(button.style & BS_TYPEMASK, BS_DEFPUSHBUTTON);

    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_LE(labelRect.right - labelRect.left, screenWidth / 2);
    if (c.longText) {
      EXPECT_GT(labelRect.bottom - labelRect.top, 40);  // wrapped
    }
    // Left plus right is twice the centre, so it is compared with the full width: a 300 pixel box
    // on a 1024 pixel screen spans 362 to 662, which adds up to 1024.
    EXPECT_NEAR(boxRect.left + boxRect.right, screenWidth, 2);  // centred
    EXPECT_NEAR(boxRect.top + boxRect.bottom, screenHeight, 2);
  }
}

// The warning's text and button are in the system's message font as it is at the display's
// scale: 96-dpi message font height times the scale.
DISPLAY_SCALE_TEST(Win32Prompts, WarningAtTheDisplayScale) {
  using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  // Looked up at run time because older systems lack the function. The cast through a plain
  // function pointer avoids a compiler warning about mismatched types.
  auto forDpi = reinterpret_cast<ForDpi>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("user32.dll"), "SystemParametersInfoForDpi")));
  if (!forDpi) GTEST_SKIP() << "the system knows only its own dpi's metrics";
  NONCLIENTMETRICSW at96{};
  at96.cbSize = sizeof at96;
  ASSERT_TRUE(forDpi(SPI_GETNONCLIENTMETRICS, sizeof at96, &at96, 0, 96));
  const int dpi = SystemDpi();

  int labelFont = 0, buttonFont = 0;
  std::thread user([&] {
    HWND box = WaitForDialog(App().Title());
    if (!box) return;
    auto height = [](HWND control) {
      LOGFONTA font{};
      GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font,
                 &font);
      // A negative height gives the character height and a positive one the cell height; only the
      // size is compared.
      return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    };
    labelFont = height(GetDlgItem(box, 0xFFFF));
    buttonFont = height(GetDlgItem(box, IDOK));
    PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    if (!test::WaitGone(box)) EndDialog(box, IDOK);
  });
  Win32Prompts().Warn("地址列表已达6个以上，过多会影响检测速度");
  // The font heights are written by the other thread and may be read only after it has ended.
  user.join();
  // A message font 12 pixels high at 96 dpi should be 18 at 144 dpi. The tolerance of one pixel
  // allows for rounding.
  const double expected = std::abs(at96.lfMessageFont.lfHeight) * dpi / 96.0;
  EXPECT_NEAR(labelFont, expected, 1.0) << dpi << " dpi";
  EXPECT_NEAR(buttonFont, expected, 1.0) << dpi << " dpi";
}

TEST(Win32Prompts, SaveDialogReturnsThePathAndFilterOrChangesNothing) {
  App();
  test::ScratchFolder folder;
  const std::string dir = folder.Path();
  // The default extension is added only to a name without one: "Log" becomes "Log.txt", while
  // "export.DOC" stays as typed.
  static const struct {
    const char* name;
    const char* typed;  // null: cancel
    int filterIndex;
    const char* result;  // file name in `dir`
  } cases[] = {
      {"name without extension", "Log", 1, "Log.txt"},
      {"name with an extension", "export.DOC", 2, "export.DOC"},
      {"cancel", nullptr, 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveDialogState state;
    state.title = "日志保存导出";
    state.filter = "文本文件(TXT)|*.TXT|Word文件(DOC)|*.DOC";
    state.defaultExt = ".txt";
    state.fileName = "Log";
    state.initialDir = dir;
    state.filterIndex = c.filterIndex;
    // Kept to show that cancelling leaves the file name as it went in.
    const SaveDialogState before = state;

    BoxWatcher user("日志保存导出", [&](HWND box) {
      if (c.typed) {
        // Fills in the dialog's file name field, then confirms with a posted OK.
        SetWindowTextA(GetDlgItem(box, 0x47C), c.typed);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      } else {
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
      }
    });
    const bool confirmed = Win32Prompts().RunSaveDialog(state);
    user.Join();

    EXPECT_EQ(confirmed, c.typed != nullptr);
    if (c.result) {
      EXPECT_EQ(state.fileName, dir + "\\" + c.result);
    } else {
      EXPECT_EQ(state.fileName, before.fileName);
    }
    // The filter is not touched in the dialog, so the index comes back as it was, whether
    // confirmed or cancelled.
    EXPECT_EQ(state.filterIndex, c.filterIndex);
  }
}

}  // namespace
}  // namespace dorvane
