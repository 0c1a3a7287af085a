// The single-line edit: the key-press handler sees Enter.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "control_host.h"
#include "controls.h"

namespace dorvane {
namespace {

// ---------------------------------------------------------------------------------------------
// Edit

TEST(EditTest, EnterReachesTheKeyPressHandlerAndTheEdit) {
  Host host;
  Edit edit;
  edit.Create(host.At(1, 10, 10, 100, 20));
  std::string keys;
  edit.onKeyPress = [&](char key) { keys += key; };
  MSG enter{edit.Handle(), WM_KEYDOWN, VK_RETURN, 1, 0, {}};
  // Without this claim on all keys, the dialog navigation would keep Enter for the default button.
  EXPECT_TRUE(
      SendMessageA(edit.Handle(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) &
      DLGC_WANTALLKEYS);
  // Sent directly, the characters pass the handler first: it collects all three, including the
  // carriage return, while the single-line edit keeps only "ab".
  Type(edit.Handle(), "ab\r");
  EXPECT_EQ(keys, "ab\r");
  EXPECT_EQ(edit.Text(), "ab");
}

}  // namespace
}  // namespace dorvane
