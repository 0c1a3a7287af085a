#include "timer.h"

#include "application.h"

namespace dorvane {

namespace {

constexpr wchar_t kTimerClass[] = L"DorvaneTimerWindow";
constexpr UINT_PTR kTimerId = 1;

}  // namespace

Win32Timer::Win32Timer(std::function<void()> onTick) : onTick_(std::move(onTick)) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Win32Timer::WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kTimerClass;
  RegisterClassExW(&wc);  // fails harmlessly for every timer after the first
  // A message-only window: it needs no place on the screen, only a message queue.
  window_ =
      CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  Restart();
}

Win32Timer::~Win32Timer() {
  if (window_) {
    KillTimer(window_, kTimerId);
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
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
  KillTimer(window_, kTimerId);
  if (enabled_ && interval_ != 0 && !SetTimer(window_, kTimerId, interval_, nullptr)) {
    throw AppError("Not enough timers available");
  }
}

LRESULT CALLBACK Win32Timer::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kTimerId) {
    auto* timer = reinterpret_cast<Win32Timer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (timer && timer->onTick_) Application::Instance().Guard(timer->onTick_);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace dorvane
