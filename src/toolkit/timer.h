// The periodic timer: a message-loop timer whose ticks go to a hidden window of its own.
#pragma once

#include <windows.h>

#include <functional>

#include "seams.h"
#include "window.h"

namespace dorvane {

class Win32Timer : public Timer, private Window {
 public:
  // Runs from creation on, every 10000 ms, until told otherwise. Each tick runs `onTick`
  // through Application::Guard, so a failure is reported and the timer keeps running.
  explicit Win32Timer(std::function<void()> onTick);
  ~Win32Timer() override;
  Win32Timer(const Win32Timer&) = delete;
  Win32Timer& operator=(const Win32Timer&) = delete;

  void SetEnabled(bool enabled) override;
  void SetInterval(unsigned milliseconds) override;
  bool Enabled() const { return enabled_; }

 private:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  void Restart();

  std::function<void()> onTick_;
  unsigned interval_ = 10000;
  bool enabled_ = true;
};

}  // namespace dorvane
