// Loads a library into another running process of the same width: a thread started there runs
// LoadLibraryW, whose address is the same in every process of that width in the prefix. The
// driver is x86-64 and cannot start a thread at an i686 address of its own knowing, so it runs
// the copy of this program built for the width of the process it targets.
//
// Usage: e2e_load_library PID LIBRARY      exits 0 once the library is loaded there
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: e2e_load_library PID LIBRARY\n");
    return 2;
  }
  const DWORD pid = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
  const std::wstring library = argv[2];
  HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                   PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ,
                               FALSE, pid);
  if (!process) {
    std::fprintf(stderr, "cannot open process %lu: error %lu\n", pid, GetLastError());
    return 1;
  }
  const SIZE_T size = (library.size() + 1) * sizeof(wchar_t);
  void* name = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  DWORD loaded = 0;
  if (name && WriteProcessMemory(process, name, library.c_str(), size, nullptr)) {
    auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, start, name, 0, nullptr);
    if (thread) {
      WaitForSingleObject(thread, 60000);
      GetExitCodeThread(thread, &loaded);
      CloseHandle(thread);
    }
  }
  const DWORD error = GetLastError();
  if (name) VirtualFreeEx(process, name, 0, MEM_RELEASE);
  CloseHandle(process);
  if (!loaded) {
    std::fprintf(stderr, "process %lu did not load %ls (error %lu)\n", pid, library.c_str(), error);
    return 1;
  }
  return 0;
}
