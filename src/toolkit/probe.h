// The connection test behind a check pass, and the wait for it that keeps the windows answering.
#pragma once

#include <windows.h>

#include <string>

#include "seams.h"

namespace dorvane {

// The blocking connection test itself: true when a connection to the host named in `url` can be
// made now. It may take as long as the system's time-outs (a name server that never answers, a
// host that drops the attempt).
using ConnectionCheck = bool (*)(const wchar_t* url);
// The system's test: InternetCheckConnectionW with a forced connection, on the calling thread.
bool SystemConnectionCheck(const wchar_t* url);
// The test the probe's worker makes: the system's, unless replaced (nullptr puts it back).
void SetConnectionCheck(ConnectionCheck check);

class Win32Probe : public Probe {
 public:
  // Hands `url` to the one worker thread that makes the blocking test, and until it answers
  // keeps this thread's windows answering: messages sent to them, posted messages, timer ticks
  // and paints are handled as they come, and the user's own keys and clicks wait in the queue
  // for the end of the pass. PeekMessage is called at least every half second, so Windows never
  // takes the window for a hung one (IsHungAppWindow: 5 s).
  bool Check(const std::string& url) override;
};

// Ends the process at once, with `code`, while the probe's worker may still be inside the
// connection test. Nothing of the process runs after it: no library's detach and no static
// object's end, so nothing waits for, or frees, what the worker holds.
[[noreturn]] void EndProcessNow(UINT code);

}  // namespace dorvane
