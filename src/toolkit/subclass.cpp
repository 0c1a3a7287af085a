#include "subclass.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

// https://learn.microsoft.com/windows/win32/winmsg/about-window-procedures#window-procedure-subclassing

namespace dorvane {

namespace {

struct Link {
  SubclassProc proc;
  DWORD_PTR data;
  bool removed;  // taken out during a message; dropped once the window's messages are done
};

struct Chain {
  WNDPROC own = nullptr;  // the window's procedure before ours
  std::vector<Link> links;
  // The link the current message is in, plus one (links.size() + 1 before the first).
  std::size_t at = 0;
  int running = 0;  // messages of this window inside the chain, nested ones counted
  bool destroyed = false;
};

LRESULT CALLBACK ChainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

std::unordered_map<HWND, Chain>& Chains() {
  static std::unordered_map<HWND, Chain> chains;
  return chains;
}

// Hands the message to the first live link below `chain.at`, or to the window's own procedure.
LRESULT PassDown(HWND hwnd, Chain& chain, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::size_t below = chain.at > 0 ? chain.at - 1 : 0;
  while (below > 0 && chain.links[below - 1].removed) --below;
  const std::size_t saved = chain.at;
  chain.at = below;
  LRESULT result;
  if (below > 0) {
    const Link link = chain.links[below - 1];
    result = link.proc(hwnd, msg, wParam, lParam, link.data);
  } else {
    result = CallWindowProcW(chain.own, hwnd, msg, wParam, lParam);
  }
  chain.at = saved;
  return result;
}

// Once no message of the window is inside the chain: drops the links taken out, and gives the
// window back its own procedure when none is left.
void Tidy(HWND hwnd) {
  auto found = Chains().find(hwnd);
  if (found == Chains().end() || found->second.running > 0) return;
  Chain& chain = found->second;
  std::erase_if(chain.links, [](const Link& link) { return link.removed; });
  if (chain.destroyed) {
    Chains().erase(found);
    return;
  }
  if (!chain.links.empty()) return;
  if (GetWindowLongPtrW(hwnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&ChainProc)) return;
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chain.own));
  Chains().erase(found);
}

LRESULT CALLBACK ChainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto found = Chains().find(hwnd);
  if (found == Chains().end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // Elements of an unordered_map stay where they are while others come and go, and this one
  // is not erased while `running` counts this message.
  Chain& chain = found->second;
  const std::size_t saved = chain.at;
  chain.at = chain.links.size() + 1;
  ++chain.running;
  const LRESULT result = PassDown(hwnd, chain, msg, wParam, lParam);
  --chain.running;
  chain.at = saved;
  if (msg == WM_NCDESTROY) {
    chain.destroyed = true;
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chain.own));
  }
  Tidy(hwnd);
  return result;
}

}  // namespace

void Subclass(HWND hwnd, SubclassProc proc, DWORD_PTR data) {
  auto found = Chains().find(hwnd);
  if (found == Chains().end()) {
    Chain chain;
    chain.own = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChainProc)));
    if (!chain.own) return;  // no such window
    found = Chains().emplace(hwnd, std::move(chain)).first;
  }
  for (const Link& link : found->second.links) {
    if (link.proc == proc && link.data == data && !link.removed) return;
  }
  found->second.links.push_back(Link{proc, data, false});
}

void Unsubclass(HWND hwnd, SubclassProc proc, DWORD_PTR data) {
  auto found = Chains().find(hwnd);
  if (found == Chains().end()) return;
  for (Link& link : found->second.links) {
    if (link.proc == proc && link.data == data) link.removed = true;
  }
  Tidy(hwnd);
}

LRESULT CallPrevious(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto found = Chains().find(hwnd);
  if (found == Chains().end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return PassDown(hwnd, found->second, msg, wParam, lParam);
}

LRESULT CallOwnProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto found = Chains().find(hwnd);
  if (found == Chains().end()) return SendMessageW(hwnd, msg, wParam, lParam);
  return CallWindowProcW(found->second.own, hwnd, msg, wParam, lParam);
}

}  // namespace dorvane
