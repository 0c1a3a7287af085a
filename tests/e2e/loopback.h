// The loopback side of a scenario: a responder whose reachability a scenario switches, and
// ports that refuse.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace dorvane::e2e {

// Answers every connection on 127.0.0.1 with "200 OK". Stop closes the listening socket, so
// the port refuses connections; Start listens on the same port again.
class HttpResponder {
 public:
  HttpResponder();
  ~HttpResponder();
  HttpResponder(const HttpResponder&) = delete;
  HttpResponder& operator=(const HttpResponder&) = delete;

  void Start();
  void Stop();
  unsigned short Port() const { return port_; }
  // "http://127.0.0.1:PORT/"
  std::string Url() const;

 private:
  void Serve(SOCKET listener);

  unsigned short port_ = 0;
  SOCKET listener_ = INVALID_SOCKET;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Listens on 127.0.0.1:`port` (0: a free one); `bound` gets the port. Throws DriverError when
// it cannot. The driver and the benchmarks open every loopback port through here.
SOCKET ListenOnLoopback(unsigned short port, unsigned short* bound, int backlog = 16);
// "http://127.0.0.1:PORT/"
std::string LoopbackUrl(unsigned short port);
// `count` loopback ports nobody listens on: all bound at once, so the numbers differ, then
// released.
std::vector<unsigned short> ClosedLoopbackPorts(int count);
unsigned short ClosedLoopbackPort();
std::string ClosedLoopbackUrl();

}  // namespace dorvane::e2e
