// End-to-end scenario of the export dialog's memory: where the next export starts.
//
// Usage: e2e_edges [gtest flags] PATH\TO\Dorvane.exe RUNS_FOLDER win64|win32
#include <gtest/gtest.h>

#include <string>

#include "driver.h"
#include "scenario_support.h"
// After the Windows headers the driver brings in.
#include <commdlg.h>

#include "ui/control_ids.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;

// The common save dialog's file name field and file type list.
constexpr int kFileNameField = 0x47C;
constexpr int kFileTypeList = 0x470;

HWND DialogItem(HWND dialog, int id) {
  HWND item = nullptr;
  Expect(
      [&] {
        item = GetDlgItem(dialog, id);
        return item != nullptr;
      },
      "control " + std::to_string(id) + " of the dialog");
  return item;
}

// The full path the save dialog would return now: its folder and the name in its field. The
// answer is written into the program's memory, so the buffer is made there.
std::wstring DialogFilePath(const App& app, HWND dialog) {
  constexpr SIZE_T kSize = 4096;
  RemoteBuffer remote(app.Pid(), kSize);
  std::wstring path;
  DWORD_PTR length = 0;
  // The program asked with the wide call, so the dialog answers in UTF-16, in characters.
  if (SendMessageTimeoutW(dialog, CDM_GETFILEPATH, kSize / sizeof(wchar_t),
                          reinterpret_cast<LPARAM>(remote.Address()), SMTO_NORMAL, 5000, &length)) {
    wchar_t buffer[kSize / sizeof(wchar_t)] = {};
    if (remote.Read(buffer, kSize - sizeof(wchar_t))) path = buffer;
  }
  return path;
}

// ---------------------------------------------------------------------------------------------
// Export dialog

// The first export starts at "Log" with the text filter; a confirmed export is remembered, name
// and file type, and cancelled dialogs change nothing.
TEST(Shell, ExportDialogRemembersTheLastPathAndFilter) {
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
  // No pass may log a line while the dialogs come and go, however slowly they do under load.
  folder.Write("SetUp.ini", kQuietSetUp);
  App app(g_exe, folder);
  const auto log = Log(app);
  const std::wstring target = folder.Path("report.doc");

  app.Command(ids::N4);
  Box dialog = app.WaitBoxTitled(kSaveTitle);
  HWND types = DialogItem(dialog.hwnd, kFileTypeList);
  EXPECT_EQ(Show(App::Text(DialogItem(dialog.hwnd, kFileNameField))), "Log");
  EXPECT_EQ(SendWaiting(types, CB_GETCURSEL, 0, 0, "CB_GETCURSEL"), 0);
  // Choosing the type as a click in the list does: the selection, then the notifications a
  // closing list sends.
  ASSERT_EQ(SendWaiting(types, CB_SETCURSEL, 1, 0, "CB_SETCURSEL"), 1);
  for (int code : {CBN_SELENDOK, CBN_SELCHANGE}) {
    PostMessageW(dialog.hwnd, WM_COMMAND, MAKEWPARAM(kFileTypeList, code),
                 reinterpret_cast<LPARAM>(types));
  }
  app.SaveAs(dialog, target);
  app.Settle();
  EXPECT_EQ(folder.Read("report.doc").value_or("<missing>"), JoinCrLf(ToAnsi(log)));

  for (int showing = 2; showing <= 3; ++showing) {
    SCOPED_TRACE("showing " + std::to_string(showing));
    app.Command(ids::N4);
    dialog = app.WaitBoxTitled(kSaveTitle);
    // The dialog splits the path it is given into the folder it opens and the name it shows.
    EXPECT_EQ(Show(App::Text(DialogItem(dialog.hwnd, kFileNameField))), "report.doc");
    EXPECT_EQ(Show(DialogFilePath(app, dialog.hwnd)), Show(target));
    EXPECT_EQ(
        SendWaiting(DialogItem(dialog.hwnd, kFileTypeList), CB_GETCURSEL, 0, 0, "CB_GETCURSEL"), 1)
        << "the Word filter was not remembered";
    app.Answer(dialog, IDCANCEL);
    app.Settle();
    EXPECT_TRUE(app.Boxes().empty());
  }
  EXPECT_EQ(Log(app), log) << "exporting changed the log";
}

}  // namespace
}  // namespace dorvane::e2e
