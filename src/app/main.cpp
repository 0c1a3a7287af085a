// Program entry: the application object, the common controls, the title, the main window and
// the About box, then the message loop until the main window is gone.
#include <windows.h>
#include <commctrl.h>

#include "about.h"
#include "application.h"
#include "dpi.h"
#include "module_path.h"
#include "paths.h"
#include "safe_save.h"
#include "shutdown.h"
#include "single_instance.h"
#include "system_library.h"
#include "unit1.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Before anything can load a library by its name alone: from here on that looks in the system
  // folder only, never in the program's folder, where anyone may have put a file of that name.
  dorvane::LoadLibrariesFromSystemFolderOnly();
  // A second copy in this folder would write its own lists over this one's at exit: it shows
  // the running copy instead and ends before it reads or writes anything.
  dorvane::InstanceGuard guard(dorvane::ModulePathWide());
  if (guard.HandOver()) {
    // A start that cannot show the running copy says why, and what the user can do.
    const wchar_t* why = guard.WindowNeverShown()   ? dorvane::kNoWindowText
                         : guard.GaveUp()           ? dorvane::kNoAnswerText
                         : guard.InAnotherSession() ? dorvane::kOtherSessionText
                         : guard.ShutOut()          ? dorvane::kShutOutText
                                                    : nullptr;
    if (why) {
      MessageBoxW(nullptr, why, L"Dorvane呢网络通行检查软件",
                  MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    }
    return 0;
  }
  // Where a file's last rename is not atomic (FAT32, exFAT), a power cut during a save's rename
  // can leave its whole temporary file and no file: that file is the newest save, and the start
  // must read it, not start empty and later remove it.
  dorvane::RestoreFromTemporaries(dorvane::SystemPath(dorvane::ProgramDirectory()),
                                  {L"UrlList.dat", L"LogList.dat"});
  // Before the first window: a window takes its awareness from the process when it is made.
  dorvane::DeclareDpiAwareness();
  // An installer or an update that closes this copy through the Restart Manager starts it again
  // afterwards. A second start that handed over above is no copy to bring back.
  dorvane::RegisterRestartAfterUpdate();
  dorvane::Application& app = dorvane::Application::Instance();
  app.Initialize(instance);

  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);

  app.SetTitle("Dorvane呢网络通行检查软件");

  // A failure while the windows are made is shown like any other before the program gives up.
  try {
    dorvane::TForm1 form(app);
    guard.Publish(form.Handle());
    dorvane::TAboutBox about;
    form.SetAboutBox(&about);
    form.Show();
    return app.Run();
  } catch (const std::exception& error) {
    app.ShowException(error);
    return 1;
  }
}
