// The boxes that wait for the user: the Yes/No confirmation, the plain warning dialog and the
// save-file dialog.
#pragma once

#include <windows.h>

#include <string>

#include "seams.h"

namespace dorvane {

// "name|pattern|name|pattern" as the common dialogs want it: NUL-separated, ending in two NULs.
// A "|" that is the second byte of a double-byte character stays.
std::string CommonDialogFilter(const std::string& filter);

// The caption and the message font of the plain warning dialog are the application title and
// the system's message font; its owner is the active window.
void ShowPlainWarning(const std::string& text);

class Win32Prompts : public Prompts {
 public:
  Answer Confirm(const std::string& text, const std::string& caption) override;
  void Warn(const std::string& text) override;
  bool RunSaveDialog(SaveDialogState& state) override;
};

}  // namespace dorvane
