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
  // Ends a showing at once, as its OK button would, without waiting for the box's loop to
  // come round: the end of the session closes the box and asks its own question next.
  void Close();
  HWND Handle() const { return hwnd_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  HWND hwnd_ = nullptr;
};

}  // namespace dorvane
