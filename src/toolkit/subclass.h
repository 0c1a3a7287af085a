// Subclassing a window: a procedure of ours in front of the window's own, which sees every
// message first and passes on what it does not take.
//
// One way for every control of the program, and not the common controls' SetWindowSubclass:
// under Wine every message through that chain looks the chain up in a window property, a round
// trip to the Wine server, and some of these windows take a message per line of a long log,
// which would make its load take seconds. Here the chain is found in the program's
// own memory. Like SetWindowSubclass, it makes the window's top procedure a Unicode one, as
// every window of the program is, so WM_CHAR arrives as a whole UTF-16 code (the spin edit and
// the edit's key-press handler rely on that).
//
// Each window has one chain of our procedures, the last added first; the window's own procedure
// comes after them. The chain lives on the UI thread that owns the windows.
#pragma once

#include <windows.h>

namespace dorvane {

// `data` is what was given to Subclass. A procedure passes a message on with CallPrevious.
using SubclassProc = LRESULT(CALLBACK*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                        DWORD_PTR data);

// Puts `proc` in front of the window's procedures. The same procedure with the same data goes
// in once.
void Subclass(HWND hwnd, SubclassProc proc, DWORD_PTR data);

// Takes `proc` with `data` out of the window's chain, even from inside one of its messages.
// With the last one out, the window gets its own procedure back, unless someone else
// subclassed it after us: then the chain stays, passing every message straight on.
// The chain goes with the window itself.
void Unsubclass(HWND hwnd, SubclassProc proc, DWORD_PTR data);

// From inside a subclass procedure: hands the message to the procedure after it.
LRESULT CallPrevious(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Hands the message straight to the window's own procedure, past every procedure of the chain:
// for a wrapper's own messages that none of them has to see, sent often enough (a list's rows,
// one per line of a long log) that the way round the chain and the system's message hooks
// would cost more than the message itself.
LRESULT CallOwnProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace dorvane
