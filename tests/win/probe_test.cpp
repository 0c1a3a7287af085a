// The connection test against loopback ports that answer and ports that do not.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "probe.h"

namespace dorvane {
namespace {

// A listening socket on a free loopback port; closing it leaves a port nobody answers on.
class LoopbackListener {
 public:
  LoopbackListener() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(socket_, 8);
    int len = sizeof addr;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~LoopbackListener() {
    Close();
    WSACleanup();
  }
  void Close() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  int Port() const { return port_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  int port_ = 0;
};

TEST(Win32Probe, AnswersWhetherTheHostTakesAConnection) {
  LoopbackListener open;
  LoopbackListener closed;
  closed.Close();
  const std::string openUrl = "http://127.0.0.1:" + std::to_string(open.Port());
  const std::string closedUrl = "http://127.0.0.1:" + std::to_string(closed.Port());
  const struct {
    std::string url;
    bool reachable;
  } cases[] = {
      {openUrl + "/", true},
      {openUrl + "/some/path", true},
      {closedUrl + "/", false},
      {"http://", false},
      {"", false},  // an empty entry; a null pointer would answer true
  };
  Win32Probe probe;
  for (const auto& c : cases) {
    EXPECT_EQ(probe.Check(c.url), c.reachable) << "'" << c.url << "'";
  }
}

}  // namespace
}  // namespace dorvane
