#include "timer.h"

#include "application.h"

namespace dorvane {

namespace {

// A message-only window: it needs no place on the screen, only a message queue.
constexpr WindowClass kTimerClass{"DorvaneTimerWindow", 0, false, nullptr, nullptr};
constexpr UINT_PTR kTimerId = 1;

}  // namespace

Win32Timer::Win32Timer(std::function<void()> onTick) : onTick_(std::move(onTick)) {
  WindowArgs args;
  args.windowClass = &kTimerClass;
  args.parent = HWND_MESSAGE;
  CreateWindowFrom(args);
  Restart();
}

Win32Timer::~Win32Timer() {
  if (hwnd_) KillTimer(hwnd_, kTimerId);
}

void Win32Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void Win32Timer::SetInterval(unsigned milliseconds) {
  // The same value keeps the running count; only a real change starts it again.
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  Restart();
}

void Win32Timer::Restart() {
  KillTimer(hwnd_, kTimerId);
  if (enabled_ && interval_ != 0 && !SetTimer(hwnd_, kTimerId, interval_, nullptr)) {
    throw AppError("Not enough timers available");
  }
}

LRESULT Win32Timer::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kTimerId) {
    if (onTick_) Application::Instance().Guard(onTick_);
    return 0;
  }
  return Default(msg, wp, lp);
}

}  // namespace dorvane
