// Loaded into the running program by the soak scenario and the soak benchmark: counts the
// program's GDI and USER objects from inside its own process whenever the driver asks.
//
// Windows answers GetGuiResources for any process, but Wine's is a stub that answers 0, so the
// counts are also taken by walking the handle spaces: every GDI handle index through
// GetObjectType, every USER handle index through GetIconInfo (icons and cursors), and the
// process's windows through EnumWindows and EnumChildWindows. Wine resolves a handle given by
// its index alone (the upper word 0), and only for objects of the calling process, so the walk
// sees exactly this process's objects there.
//
// The driver and this library meet through a named section and two events whose names carry
// the process id (object_counts.h). They, and the thread that answers, are made once at load,
// so they stay the same in every count after it.
#include <windows.h>

#include <vector>

#include "object_counts.h"

namespace {

using dorvane::e2e::ObjectCounts;

HANDLE g_ask = nullptr;
HANDLE g_answered = nullptr;
ObjectCounts* g_counts = nullptr;

BOOL CALLBACK CountChild(HWND, LPARAM param) {
  ++*reinterpret_cast<LONG*>(param);
  return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND hwnd, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  auto* windows = reinterpret_cast<LONG*>(param);
  ++*windows;
  EnumChildWindows(hwnd, CountChild, param);
  return TRUE;
}

// Wine answers GetProcessHandleCount with 0, and the handle count it reports for a process is
// the size of its handle table, which grows in steps of 32; the open handles are the values in
// that table that GetHandleInformation accepts.
ULONG HandleTableSize() {
  const auto record = dorvane::e2e::ProcessRecord(GetCurrentProcessId());
  return record ? record->HandleCount : 0;
}

LONG KernelHandles() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0)
    return static_cast<LONG>(count);
  const ULONG size = HandleTableSize();
  LONG open = 0;
  for (ULONG_PTR value = 4; value <= 4 * static_cast<ULONG_PTR>(size) + 4; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
  }
  return open;
}

// The bytes handed out by every heap of the process: the C runtime's and the system's alike.
LONGLONG HeapBytes() {
  std::vector<HANDLE> heaps(64);
  DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (count > heaps.size()) {
    heaps.resize(count);
    count = GetProcessHeaps(count, heaps.data());
  }
  LONGLONG bytes = 0;
  for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return bytes;
}

void Count(ObjectCounts& out) {
  ObjectCounts counts{};
  counts.kernelHandles = KernelHandles();
  counts.heapBytes = HeapBytes();
  // Index 0 is never a handle; Wine's GDI table and Windows' both hold 65536 entries.
  for (ULONG_PTR index = 1; index <= 0xFFFF; ++index) {
    const DWORD type = GetObjectType(reinterpret_cast<HGDIOBJ>(index));
    if (type == 0) continue;
    ++counts.gdiObjects;
    if (type < dorvane::e2e::kGdiTypes) ++counts.gdiByType[type];
  }
  // USER handles are even numbers from 0x20 up; GetIconInfo hands back copies of the icon's
  // bitmaps, which are deleted again so the next walk does not count them.
  for (ULONG_PTR value = 0x20; value <= 0xFFEF; value += 2) {
    ICONINFO info{};
    if (!GetIconInfo(reinterpret_cast<HICON>(value), &info)) continue;
    ++counts.icons;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
  EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&counts.windows));
  counts.guiResourcesGdi = static_cast<LONG>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  counts.guiResourcesUser = static_cast<LONG>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
  counts.answers = out.answers + 1;
  out = counts;
}

DWORD WINAPI Answer(LPVOID) {
  while (WaitForSingleObject(g_ask, INFINITE) == WAIT_OBJECT_0) {
    Count(*g_counts);
    SetEvent(g_answered);
  }
  return 0;
}

bool Start() {
  const DWORD pid = GetCurrentProcessId();
  HANDLE section =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ObjectCounts),
                         dorvane::e2e::ObjectCountsName(L"Section", pid).c_str());
  if (!section) return false;
  g_counts = static_cast<ObjectCounts*>(
      MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(ObjectCounts)));
  g_ask = CreateEventW(nullptr, FALSE, FALSE, dorvane::e2e::ObjectCountsName(L"Ask", pid).c_str());
  g_answered =
      CreateEventW(nullptr, FALSE, FALSE, dorvane::e2e::ObjectCountsName(L"Answered", pid).c_str());
  if (!g_counts || !g_ask || !g_answered) return false;
  // The thread starts running once the loader lets go of its lock, after this returns.
  HANDLE thread = CreateThread(nullptr, 0, Answer, nullptr, 0, nullptr);
  if (!thread) return false;
  CloseHandle(thread);
  return true;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE library, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(library);
    return Start() ? TRUE : FALSE;
  }
  return TRUE;
}
