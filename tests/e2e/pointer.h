// The desktop's own input, as a hand on the mouse gives it: moves and presses through the X
// server (xdotool, on this run's display), so the program hears of them from X alone, once, in
// order with every other. SetCursorPos would not do: under Wine it also warps the X pointer
// inside a pointer grab, and the grab's end reaches the program later as a second report of the
// move, which can come after the next move and undo it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "program.h"

namespace dorvane::e2e {

// What the program's GUI thread holds: its active window, its keyboard focus, its capture.
GUITHREADINFO ThreadState(const App& app);

// When the desktop last took in input from the mouse or keyboard, whichever program's window it
// went to.
DWORD LastInputTime();

// Starts xdotool with `arguments` and returns the desktop's LastInputTime from before it:
// input later than that is its own. Wine starts a Unix program without a Windows process
// (success, and no handle to wait on), so the sign that it is done is the desktop's.
DWORD StartXdotool(const std::wstring& arguments);

// Runs xdotool with `arguments` and returns once the desktop has taken the input in (new
// input, and `arrived` holds); throws DriverError naming `what` otherwise.
void Xdotool(const std::wstring& arguments, const std::function<bool()>& arrived,
             const std::string& what);

// Puts the program's main window in front and active, as a click on its caption does, and
// returns once it is: the pointer's moves go to the window under it, and a window of an earlier
// program still on the desktop must not be that one.
void BringToFront(const App& app);

// Moves the pointer to `at` (screen coordinates) and returns once it is there.
void MoveTo(POINT at);

}  // namespace dorvane::e2e
