// The About box: created hidden at start, reused at every showing.
#pragma once

#include <windows.h>

#include <memory>

namespace dorvane {

class TAboutBox {
 public:
  TAboutBox();
  ~TAboutBox();
  TAboutBox(const TAboutBox&) = delete;
  TAboutBox& operator=(const TAboutBox&) = delete;
  // Shows the box modally over `owner` and returns when it is closed.
  void ShowModal(HWND owner);
  HWND Handle() const { return hwnd_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  HWND hwnd_ = nullptr;
};

}  // namespace dorvane
