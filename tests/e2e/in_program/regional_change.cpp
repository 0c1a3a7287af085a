// Loaded into the running program by the regional-settings scenario: changes the user's short
// date format from inside the program's own process, as Control Panel would for the whole
// session. Wine keeps each process's regional values as first read and refreshes them only
// for a change made in that process, so a change made from outside would never reach the
// program under Wine; this is the one way to let the program see one there.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    return SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "yyyy-MM-dd");
  }
  return TRUE;
}
