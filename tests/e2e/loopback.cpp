#include "loopback.h"

#include "driver.h"

namespace dorvane::e2e {

namespace {

struct WinsockUp {
  WinsockUp() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw DriverError("WSAStartup failed");
  }
};

void EnsureWinsock() { static WinsockUp up; }

}  // namespace

SOCKET ListenOnLoopback(unsigned short port, unsigned short* bound, int backlog) {
  EnsureWinsock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw DriverError("socket failed");
  // Listening again on the port just closed must not wait for old connections to time out.
  BOOL reuse = TRUE;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, backlog) != 0) {
    int error = WSAGetLastError();
    closesocket(s);
    throw DriverError("cannot listen on 127.0.0.1:" + std::to_string(port) + ", error " +
                      std::to_string(error));
  }
  int len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  *bound = ntohs(addr.sin_port);
  return s;
}

std::string LoopbackUrl(unsigned short port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

HttpResponder::HttpResponder() { Start(); }

HttpResponder::~HttpResponder() { Stop(); }

void HttpResponder::Start() {
  if (listener_ != INVALID_SOCKET) return;
  listener_ = ListenOnLoopback(port_, &port_);
  stop_ = false;
  SOCKET listener = listener_;
  thread_ = std::thread([this, listener] { Serve(listener); });
}

void HttpResponder::Stop() {
  if (listener_ == INVALID_SOCKET) return;
  // Closing a socket does not reliably wake a thread blocked in accept() under Wine, so the
  // thread polls and the socket is closed only after it has gone.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  closesocket(listener_);
  listener_ = INVALID_SOCKET;
}

std::string HttpResponder::Url() const { return LoopbackUrl(port_); }

void HttpResponder::Serve(SOCKET listener) {
  static const char kReply[] =
      "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: "
      "close\r\n\r\nOK";
  while (!stop_) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval wait{0, 20000};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) continue;
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    // A connection test sends nothing; a browser sends a request. Answer either without
    // waiting long for bytes that may never come.
    DWORD patience = 200;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience),
               sizeof patience);
    char buffer[2048];
    recv(client, buffer, sizeof buffer, 0);
    send(client, kReply, static_cast<int>(sizeof kReply - 1), 0);
    shutdown(client, SD_BOTH);
    closesocket(client);
  }
}

std::vector<unsigned short> ClosedLoopbackPorts(int count) {
  std::vector<SOCKET> held;
  std::vector<unsigned short> ports;
  for (int i = 0; i < count; ++i) {
    unsigned short port = 0;
    held.push_back(ListenOnLoopback(0, &port));
    ports.push_back(port);
  }
  for (SOCKET s : held) closesocket(s);
  return ports;
}

unsigned short ClosedLoopbackPort() { return ClosedLoopbackPorts(1).front(); }

std::string ClosedLoopbackUrl() { return LoopbackUrl(ClosedLoopbackPort()); }

}  // namespace dorvane::e2e
