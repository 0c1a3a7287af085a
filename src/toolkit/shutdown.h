// The end of the session and a box that waits for an answer: what the shut-down screen is told,
// and which window the user has to answer first.
#pragma once

#include <windows.h>

namespace dorvane {

// While `window` refuses the end of the session, the shut-down screen shows `reason` beside
// the program's name; a null `reason` takes it back. Systems before Vista show no reasons and
// are told nothing.
void SetShutdownBlockReason(HWND window, const wchar_t* reason);

// A box of ours that waits for an answer (the error report, a question, the About box, the save
// dialog) disables the window it belongs to. While one waits over `window`, the window takes no
// close, no hand-over and no end of the session: the box comes to the front for the user to
// answer first, the shut-down screen is given `shutdownReason` when there is one, and the
// answer is true. False, and nothing done, when no box waits.
bool PutWaitingBoxFirst(HWND window, const wchar_t* shutdownReason = nullptr);

// Asks Windows to start the program again, with no arguments, after an installer or an update
// closed it through the Restart Manager (or restarted the machine), and not after a crash or a
// hang. The system's answer; E_NOTIMPL where the system has no such registration (before
// Vista).
HRESULT RegisterRestartAfterUpdate();

}  // namespace dorvane
