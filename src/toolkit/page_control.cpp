#include "page_control.h"

#include <commctrl.h>

#include "container.h"
#include "dpi.h"
#include "subclass.h"
#include "text.h"

// https://learn.microsoft.com/windows/win32/controls/tab-control-reference

namespace dorvane {

namespace {

constexpr WindowClass kPageClass{"TTabSheet", COLOR_BTNFACE + 1, true, nullptr, nullptr};

bool CtrlTab(const MSG* m) {
  return m && m->message == WM_KEYDOWN && m->wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000);
}

}  // namespace

void TabSheet::Create(const CreateArgs& args) {
  // WS_EX_CONTROLPARENT: the dialog navigation steps into the page's controls.
  CreateChildFrom(kPageClass, args, WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
}

LRESULT TabSheet::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY: {
      // The page sits inside the tab control; its controls report to the window that holds
      // the page control.
      LRESULT result = 0;
      if (ReflectToControl(msg, wParam, lParam, result)) return result;
      return SendMessageW(GetParent(GetParent(hwnd_)), msg, wParam, lParam);
    }
    case WM_CTLCOLORSTATIC:
      return StaticColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
  }
  return Default(msg, wParam, lParam);
}

void PageControl::Create(const CreateArgs& args, const std::vector<PageArgs>& pages) {
  // WS_EX_CONTROLPARENT: the dialog navigation steps into the pages' controls.
  tab_ = CreateChild(WC_TABCONTROLW, args,
                     TCS_MULTILINE | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                     WS_EX_CONTROLPARENT);
  for (size_t i = 0; i < pages.size(); ++i) {
    std::wstring caption = Wide(pages[i].caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    SendMessageW(tab_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  const RECT rc = PageArea();
  for (const auto& page : pages) {
    CreateArgs pageArgs;
    pageArgs.parent = tab_;
    pageArgs.id = page.id;
    pageArgs.x = rc.left;
    pageArgs.y = rc.top;
    pageArgs.width = rc.right - rc.left;
    pageArgs.height = rc.bottom - rc.top;
    pageArgs.text = page.caption;
    pageArgs.font = args.font;
    auto sheet = std::make_unique<TabSheet>();
    sheet->Create(pageArgs);
    ShowWindow(sheet->Handle(), SW_HIDE);
    pages_.push_back(std::move(sheet));
  }
  Subclass(tab_, TabProc, reinterpret_cast<DWORD_PTR>(this));
  ShowActivePage();
}

RECT PageControl::PageArea() const {
  RECT rc;
  GetClientRect(tab_, &rc);
  SendMessageW(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
  return rc;
}

void PageControl::ScaleTo(int dpi) {
  // The tab control pads its captions by 6 x 3 pixels whatever the dpi. It is told only once
  // the dpi is not 96, so at 96 it stays exactly as the control makes it.
  if (dpi != kDesignDpi || padded_) {
    SendMessageW(tab_, TCM_SETPADDING, 0, MAKELPARAM(Scale(6, dpi), Scale(3, dpi)));
    padded_ = true;
  }
  const RECT rc = PageArea();
  for (const auto& page : pages_) {
    MoveWindow(page->Handle(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
  }
}

int PageControl::ActivePage() const {
  return static_cast<int>(SendMessageW(tab_, TCM_GETCURSEL, 0, 0));
}

void PageControl::SelectPage(int index) {
  int old = ActivePage();
  HWND focus = GetFocus();
  bool focusOnOld =
      old >= 0 && old < PageCount() && focus && (focus == Page(old) || IsChild(Page(old), focus));
  // TCM_SETCURSEL sends no TCN_SELCHANGING/TCN_SELCHANGE, which is what a page chosen by the
  // program wants.
  SendMessageW(tab_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowActivePage();
  if (focusOnOld && old != index) {
    HWND first = GetNextDlgTabItem(Page(index), nullptr, FALSE);
    SetFocus(first && IsChild(Page(index), first) ? first : tab_);
  }
}

std::vector<HWND> PageControl::TabStops() const {
  std::vector<HWND> stops{tab_};
  const int active = ActivePage();
  if (active < 0 || active >= PageCount()) return stops;
  for (HWND child = GetWindow(Page(active), GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) stops.push_back(child);
  }
  return stops;
}

void PageControl::ShowActivePage() {
  int active = ActivePage();
  // Show the new page before hiding the old, so the focus never falls out of the window.
  if (active >= 0 && active < PageCount()) ShowWindow(Page(active), SW_SHOW);
  for (int i = 0; i < PageCount(); ++i) {
    if (i != active) ShowWindow(Page(i), SW_HIDE);
  }
}

void PageControl::InstallPageKeys() {
  InstallOne(tab_, reinterpret_cast<LPARAM>(this));
  EnumChildWindows(tab_, InstallOne, reinterpret_cast<LPARAM>(this));
}

// Every message to every control on the pages passes this subclass: the log list's fill, a
// message a line, among them.
BOOL CALLBACK PageControl::InstallOne(HWND hwnd, LPARAM self) {
  Subclass(hwnd, &PageControl::KeysProc, static_cast<DWORD_PTR>(self));
  return TRUE;
}

LRESULT CALLBACK PageControl::TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                      DWORD_PTR data) {
  auto* self = reinterpret_cast<PageControl*>(data);
  if (msg == kReflectedNotify && reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE) {
    self->ShowActivePage();
    return 1;
  }
  return CallPrevious(hwnd, msg, wParam, lParam);
}

// Ctrl+Tab would otherwise be taken by the dialog navigation as a plain Tab.
LRESULT CALLBACK PageControl::KeysProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       DWORD_PTR data) {
  auto next = [&] { return CallPrevious(hwnd, msg, wParam, lParam); };
  auto* self = reinterpret_cast<PageControl*>(data);
  switch (msg) {
    case WM_GETDLGCODE:
      if (CtrlTab(reinterpret_cast<const MSG*>(lParam))) return next() | DLGC_WANTMESSAGE;
      break;
    case WM_KEYDOWN:
      if (wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000)) {
        int count = self->PageCount();
        if (count > 0) {
          int step = (GetKeyState(VK_SHIFT) & 0x8000) ? count - 1 : 1;
          self->SelectPage((self->ActivePage() + step) % count);
        }
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == '\t' && (GetKeyState(VK_CONTROL) & 0x8000)) return 0;
      break;
  }
  return next();
}

}  // namespace dorvane
