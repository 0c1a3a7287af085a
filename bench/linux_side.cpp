/*
 * Finds the Linux process behind a Windows program and sums its threads' CPU time, by walking
 * numbered /proc entries and reading one file in each. An entry whose file cannot be read is
 * passed over, since processes and threads may end during the walk.
 */
#include "linux_side.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "driver.h"

namespace dorvane::bench {

namespace {

template <typename Visit>
void EachNumberedEntry(const std::wstring& dir, Visit&& visit) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    // Only all-digit names are process or thread ids; this skips ".", ".." and names such as
    // "self".
    if (!name.empty() && name.find_first_not_of(L"0123456789") == std::wstring::npos) visit(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
}

}  // namespace

unsigned long UnixPidOf(const std::wstring& exePath) {
  std::string wanted = e2e::ToUtf8(exePath);
  for (auto& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  unsigned long pid = 0;
  EachNumberedEntry(L"Z:\\proc", [&](const std::wstring& name) {
    // The walk cannot be cut short from here, so the first match wins and later entries are
    // ignored.
    if (pid) return;
    std::string commandLine = e2e::ReadWholeFile(L"Z:\\proc\\" + name + L"\\cmdline").value_or("");
    for (auto& c : commandLine)
      if (c == '\0') c = ' ';
    // Wine writes the path as it was given; Windows paths ignore case, so the match does too.
    for (auto& c : commandLine) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (commandLine.find(wanted) != std::string::npos)
      pid = std::wcstoul(name.c_str(), nullptr, 10);
  });
  return pid;
}

double LinuxCpuMs(unsigned long pid) {
  const std::wstring tasks = L"Z:\\proc\\" + std::to_wstring(pid) + L"\\task";
  double nanoseconds = 0;
  bool any = false;
  EachNumberedEntry(tasks, [&](const std::wstring& task) {
    const std::string line = e2e::ReadWholeFile(tasks + L"\\" + task + L"\\schedstat").value_or("");
    if (line.empty()) return;
    // strtod stops at the first space, so only the leading field, nanoseconds spent running, is
    // added: "2500000 1200 7" adds 2.5 ms.
    nanoseconds += std::strtod(line.c_str(), nullptr);
    any = true;
  });
  // Throws because a returned 0 would look like an idle process.
  if (!any) throw std::runtime_error("no schedstat for Linux process " + std::to_string(pid));
  return nanoseconds / 1e6;
}

}  // namespace dorvane::bench
