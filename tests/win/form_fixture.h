// A main window of its own for a test suite, made as Form1Test makes its: beside the test
// program, with a list of one closed loopback address, so no pass probes anything else.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control_ids.h"
#include "program_folder.h"
#include "test_support.h"
#include "tray_icon.h"
#include "unit1.h"

namespace dorvane::test {

class FormFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Application& app = test::App();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    addressFile_ = ProgramDirectory() + "UrlList.dat";
    hadAddressFile_ = GetFileAttributesA(addressFile_.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!hadAddressFile_) test::WriteBytes(addressFile_, "http://127.0.0.1:1\r\n");
    form_ = std::make_unique<TForm1>(app);
  }
  static void TearDownTestSuite() {
    SendMessageA(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
    RemoveTrayIcon();
    form_.reset();
    // The main window's end ends the message loop; the tests after these still need theirs.
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    if (!hadAddressFile_) DeleteFileA(addressFile_.c_str());
  }

  static HWND Form() { return form_->Handle(); }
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

}  // namespace dorvane::test
