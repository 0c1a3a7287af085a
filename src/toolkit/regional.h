// The clock and the user's regional date and time settings, which timestamps are rendered with.
#pragma once

#include <windows.h>

#include "seams.h"

namespace dorvane {

class Win32Clock : public Clock {
 public:
  Win32Clock();
  LocalTime Now() override;
  const RegionalSettings& Regional() override { return regional_; }
  // Windows announced a settings change (WM_SETTINGCHANGE).
  void ReloadRegional();

 private:
  RegionalSettings regional_;
};

// The settings as the user's locale gives them now, in code page 936 like every text of ours,
// whatever the system's ANSI code page.
RegionalSettings ReadRegionalSettings();

}  // namespace dorvane
