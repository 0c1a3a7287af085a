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

// A stand-in for the blocking call that keeps what it was handed and where it ran.
struct RecordingCheck {
  static inline std::wstring url;
  static inline DWORD thread = 0;
  static bool Check(const wchar_t* text) {
    url = text;
    thread = GetCurrentThreadId();
    return url.find(L"open") != std::wstring::npos;
  }
};

// The call is made on the one worker thread, the same for every probe, with the address's own
// characters, and its answer is the probe's.
TEST(Win32Probe, OneWorkerThreadMakesEveryCallWithTheAddressAsWritten) {
  const struct {
    std::string url;  // code page 936, as the lists hold it
    std::wstring handed;
    bool reachable;
  } cases[] = {
      {"http://open.example/", L"http://open.example/", true},
      {"http://例子.测试/", L"http://例子.测试/", false},
      {"", L"", false},
  };
  SetConnectionCheck(&RecordingCheck::Check);
  Win32Probe probe;
  DWORD worker = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(probe.Check(c.url), c.reachable) << c.url;
    EXPECT_EQ(RecordingCheck::url, c.handed) << c.url;
    EXPECT_NE(RecordingCheck::thread, GetCurrentThreadId()) << "the call was made on this thread";
    if (worker == 0) worker = RecordingCheck::thread;
    EXPECT_EQ(RecordingCheck::thread, worker) << "a second worker";
  }
  SetConnectionCheck(nullptr);
}

}  // namespace
}  // namespace dorvane
