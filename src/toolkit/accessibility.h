// What assistive technology needs of the window: names for the controls that have no label of
// their own, the announcement of a status change, and whether the user asked for the system's
// high-contrast colours.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct IAccPropServices;

namespace dorvane {

// Names the controls that no visible text stands before. A screen reader names a list after
// the static text just before it in the stacking order; these lists have none, and would be
// read as just "list".
class AccessibleNames {
 public:
  AccessibleNames() = default;
  ~AccessibleNames();
  AccessibleNames(const AccessibleNames&) = delete;
  AccessibleNames& operator=(const AccessibleNames&) = delete;

  // Gives `control`, a control that does not show its window text (a list box), the name
  // `name` (code page 936) for screen readers.
  void Name(HWND control, const std::string& name);
  // Marks `control` a polite live region: a reader of Windows 8 and later may speak a change of
  // its text when it is raised (AnnounceTextChange), wherever the focus is in the window. NVDA
  // speaks one only from the foreground window; nothing promises one from a window behind
  // others or hidden.
  void MakeLiveRegion(HWND control);
  // Takes the names and marks off again; called before the controls go.
  void Clear();

 private:
  // The annotation service, started on first use; null where the system has none.
  IAccPropServices* Services();

  IAccPropServices* services_ = nullptr;
  bool comStarted_ = false;
  bool comTried_ = false;
  std::vector<HWND> named_;
  std::vector<HWND> live_;
};

// Tells screen readers that the text of `hwnd`, which is its accessible name, changed.
void AnnounceTextChange(HWND hwnd);

// True while the system's high-contrast mode is on.
bool HighContrastOn();
// The question HighContrastOn asks: the system's, unless replaced (nullptr puts the system's
// back). Systems without a settable high-contrast mode are tested through this.
using HighContrastQuery = bool (*)();
void SetHighContrastQuery(HighContrastQuery query);

}  // namespace dorvane
