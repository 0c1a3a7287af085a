// The main window for tests that need it whole, and the display-scale change as Windows delivers
// it. The window loads UrlList.dat beside the executable as it is made; a list of its own, of
// loopback addresses only, makes sure no tick could ever probe anything else.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control_ids.h"
#include "module_path.h"
#include "test_support.h"
#include "tray_icon.h"
#include "unit1.h"

namespace dorvane::test {

class FormFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Application& app = App();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    addressFile_ = ProgramDirectory() + "UrlList.dat";
    hadAddressFile_ = GetFileAttributesA(addressFile_.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!hadAddressFile_) WriteBytes(addressFile_, "http://127.0.0.1:1\r\n");
    form_ = std::make_unique<TForm1>(app);
  }
  static void TearDownTestSuite() {
    // Put away as a left press on the icon does, so the taskbar button goes with the window.
    SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
    form_->Tray().Remove();
    form_.reset();
    // The main window's end ends the message loop; the tests after this one still need theirs.
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    if (!hadAddressFile_) DeleteFileA(addressFile_.c_str());
  }

  static HWND Form() { return form_->Handle(); }
  static HWND Settings() {
    return GetDlgItem(GetDlgItem(Form(), ids::PageControl1), ids::TabSheet1);
  }
  // A control of the window by its parent's id (the window itself, the group box or a page).
  static HWND Item(int parent, int id) {
    HWND p = Form();
    if (parent == ids::GroupBox1) p = GetDlgItem(Form(), ids::GroupBox1);
    if (parent == ids::TabSheet1 || parent == ids::TabSheet2) {
      p = GetDlgItem(GetDlgItem(Form(), ids::PageControl1), parent);
    }
    return GetDlgItem(p, id);
  }

  static inline std::unique_ptr<TForm1> form_;
  static inline std::string addressFile_;
  static inline bool hadAddressFile_ = false;
};

// What Windows sends a top-level window that moved to a monitor of another scale: the new dpi in
// wParam and, in lParam, a rectangle at the window's place holding `clientWidth` x
// `clientHeight` (96-dpi sizes) scaled to that dpi inside the window's frame. Wine has one dpi
// for every monitor and never sends it.
inline void SendDpiChanged(HWND window, int dpi, int clientWidth, int clientHeight) {
  RECT place;
  GetWindowRect(window, &place);
  RECT frame{0, 0, MulDiv(clientWidth, dpi, 96), MulDiv(clientHeight, dpi, 96)};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE)));
  RECT suggested{place.left, place.top, place.left + frame.right - frame.left,
                 place.top + frame.bottom - frame.top};
  SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// The display scales a user can choose: 100, 125, 150, 175 and 200 %.
inline constexpr int kScales[] = {96, 120, 144, 168, 192};

}  // namespace dorvane::test
