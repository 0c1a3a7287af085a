// Program entry: the application object, the common controls, the title, the main window and
// the About box, then the message loop until the main window is gone.
#include <windows.h>
#include <commctrl.h>

#include "about.h"
#include "application.h"
#include "dpi.h"
#include "module_path.h"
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
    const wchar_t* why = guard.GaveUp()             ? dorvane::kNoAnswerText
                         : guard.InAnotherSession() ? dorvane::kOtherSessionText
                                                    : nullptr;
    if (why) {
      MessageBoxW(nullptr, why, L"Dorvane呢网络通行检查软件",
                  MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    }
    return 0;
  }
  // Before the first window: a window takes its awareness from the process when it is made.
  dorvane::DeclareDpiAwareness();
  // A check pass holds the thread for as long as its probes take, 20 s and more with the
  // network down. After 5 s without messages Windows would put a grey "not responding" copy in
  // the window's place and offer to close the program, and closing it there ends the program
  // without the exit's saves. The pass stays synchronous; the window keeps its place.
  DisableProcessWindowsGhosting();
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
