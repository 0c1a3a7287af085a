// The registration with the Restart Manager, read back from the system where it keeps one.
#include <windows.h>

#include <gtest/gtest.h>

#include "shutdown.h"

namespace dorvane {
namespace {

using GetSettings = HRESULT(WINAPI*)(HANDLE, PWSTR, PDWORD, PDWORD);

TEST(RestartAfterUpdate, TheSystemTakesTheRegistration) {
  EXPECT_EQ(RegisterRestartAfterUpdate(), S_OK);
}

// Windows keeps what the process registered: no arguments, and no restart after a crash or a
// hang. Wine answers the registration but keeps nothing (GetApplicationRestartSettings says
// E_NOTIMPL there).
TEST(RestartAfterUpdate, AnEmptyCommandLineAndNeitherCrashNorHang) {
  ASSERT_EQ(RegisterRestartAfterUpdate(), S_OK);
  auto get = reinterpret_cast<GetSettings>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetApplicationRestartSettings")));
  if (!get) GTEST_SKIP() << "this system has no GetApplicationRestartSettings";
  wchar_t commandLine[RESTART_MAX_CMD_LINE] = {L'x', 0};
  DWORD size = RESTART_MAX_CMD_LINE;
  DWORD flags = 0;
  const HRESULT read = get(GetCurrentProcess(), commandLine, &size, &flags);
  if (read == E_NOTIMPL) {
    GTEST_SKIP() << "this system keeps no restart registration to read back (Wine's "
                    "GetApplicationRestartSettings answers E_NOTIMPL)";
  }
  ASSERT_EQ(read, S_OK);
  EXPECT_STREQ(commandLine, L"");
  EXPECT_EQ(flags, static_cast<DWORD>(RESTART_NO_CRASH | RESTART_NO_HANG));
}

}  // namespace
}  // namespace dorvane
