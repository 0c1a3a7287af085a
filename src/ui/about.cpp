#include "about.h"

#include <cstddef>
#include <iterator>
#include <string>

#include "../../resources/resource_ids.h"
#include "accessibility.h"
#include "control_ids.h"
#include "dpi.h"

namespace dorvane {
namespace {

constexpr int kClientWidth = 323;
constexpr int kClientHeight = 311;
// No WS_CLIPCHILDREN: the panel draws only its edge, so the box itself must paint the face
// beneath it.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
constexpr COLORREF kNavy = RGB(0, 0, 128);

// Panel1 sits at (8, 8); the label and the notes are placed inside it.
constexpr int kPanelLeft = 8;
constexpr int kPanelTop = 8;
constexpr int kFontHeight = 12;
constexpr int kTitleFontHeight = 16;

// Every control's place in the box at 96 dpi: left, top, width, height.
struct DesignPlace {
  int id;
  int x, y, width, height;
};
constexpr DesignPlace kDesign[] = {
    {ids::AboutProductName, kPanelLeft + 16, kPanelTop + 16, 128, 23},
    {ids::AboutMemo1, kPanelLeft + 12, kPanelTop + 48, 289, 193},
    {ids::AboutOKButton, 123, 280, 75, 21},
    {ids::AboutPanel1, kPanelLeft, kPanelTop, 309, 257},
};

RECT PlaceAt(int id, int dpi) {
  for (const auto& place : kDesign) {
    if (place.id == id) {
      const int x = Scale(place.x, dpi);
      const int y = Scale(place.y, dpi);
      return RECT{x, y, x + Scale(place.width, dpi), y + Scale(place.height, dpi)};
    }
  }
  return RECT{};
}

// Why the program exists and how to use it. The blank lines and the leading blanks are part of
// the layout the reader sees.
constexpr const char* kNotes[] = {
    "背景：",
    "    鉴于需要监控网站通行情况，特此制作。",
    "",
    "功能：",
    "    检测列表中网络地址是否正常连接，若异常将",
    "记录提示；列表中所有地址均不可访问时，本程序",
    "即视为本机网络断开，因此请于地址列表中保存一",
    "稳定地址！切记！",
    "",
    "操作：",
    "    将待检测地址添加到列表中，设置检测间隔时",
    "间。日志文件将记录网络通断、软件启动关闭、时",
    "间设置等操作，可以保存、清除！",
    "    启动软件后鼠标左击状态区图标隐藏窗口，右",
    "击状态区图标显示窗口。",
};

std::string NotesText() {
  std::string text = kNotes[0];
  for (std::size_t i = 1; i < std::size(kNotes); ++i) {
    text += "\r\n";
    text += kNotes[i];
  }
  return text;
}

HFONT MakeFont(int pixelHeight, int weight, BYTE charset, const char* face) {
  return CreateFontA(-pixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face);
}

HWND MakeChild(HWND parent, const char* cls, const char* text, DWORD style, DWORD exStyle, int id,
               int dpi, HFONT font) {
  const RECT at = PlaceAt(id, dpi);
  HWND child = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                               at.left, at.top, at.right - at.left, at.bottom - at.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleA(nullptr), nullptr);
  SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

// Memo1KeyDown: every key-down that reaches the notes is dropped, system keys too, so arrows,
// paging, Tab and Alt+F4 do nothing there. Characters still arrive, which keeps Ctrl+C copying a
// selection made with the mouse.
LRESULT CALLBACK Memo1KeyDown(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) return 0;
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  LRESULT result = CallWindowProcA(previous, hwnd, msg, wParam, lParam);
  if (msg == WM_GETDLGCODE && lParam) {
    // A multi-line edit claims every key, Enter included (Wine's always, Windows' unless told
    // otherwise). Enter is the box's: letting go of it here makes the modal loop's dialog
    // handling press the default button, as it does for every other control of the box.
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (key->message == WM_KEYDOWN && key->wParam == VK_RETURN) result &= ~DLGC_WANTALLKEYS;
  }
  return result;
}

}  // namespace

struct TAboutBox::Impl {
  HWND hwnd = nullptr;
  HWND memo = nullptr;
  HFONT font = nullptr;
  HFONT titleFont = nullptr;
  HWND lastFocus = nullptr;
  int dpi = 96;
  bool shownBefore = false;
  bool closed = true;

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void MakeFonts();
  void LayOut(int newDpi, const RECT* suggested);
  void CenterOnScreen();
};

TAboutBox::TAboutBox() : impl_(std::make_unique<Impl>()) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  if (!GetClassInfoExA(module, ids::kAboutBoxClass, &wc)) {
    wc = WNDCLASSEXA{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Impl::WndProc;
    wc.hInstance = module;
    wc.hIcon = LoadIconA(module, MAKEINTRESOURCEA(IDI_ABOUT_BOX));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = ids::kAboutBoxClass;
    RegisterClassExA(&wc);
  }
  impl_->dpi = SystemDpi();
  const RECT frame =
      FrameAround(RECT{0, 0, Scale(kClientWidth, impl_->dpi), Scale(kClientHeight, impl_->dpi)},
                  kStyle, kExStyle, impl_->dpi);
  hwnd_ = CreateWindowExA(kExStyle, ids::kAboutBoxClass, "About", kStyle, 0, 0,
                          frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                          module, impl_.get());
}

TAboutBox::~TAboutBox() {
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  if (impl_->font) DeleteObject(impl_->font);
  if (impl_->titleFont) DeleteObject(impl_->titleFont);
}

void TAboutBox::ShowModal(HWND owner) {
  Impl& box = *impl_;
  // Owned by the window that opened it: it stays above that window and gets no taskbar button.
  SetWindowLongPtrA(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  if (!box.shownBefore) {
    box.CenterOnScreen();
    box.lastFocus = box.memo;
    box.shownBefore = true;
  }
  box.closed = false;
  if (owner) EnableWindow(owner, FALSE);
  ShowWindow(hwnd_, SW_SHOW);
  SetFocus(box.lastFocus);

  // The loop dispatches everything, so the main window's timer keeps ticking while we wait.
  MSG msg;
  while (!box.closed) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      // Someone asked the whole program to end: leave, and hand the request on to the main loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) break;
    if (!IsDialogMessageA(hwnd_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  HWND focus = GetFocus();
  if (focus && IsChild(hwnd_, focus)) box.lastFocus = focus;
  // The owner is enabled before the box disappears, so Windows hands the activation back to it
  // instead of to some other program's window.
  if (owner) EnableWindow(owner, TRUE);
  ShowWindow(hwnd_, SW_HIDE);
  box.closed = true;
}

LRESULT CALLBACK TAboutBox::Impl::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* self = static_cast<Impl*>(create->lpCreateParams);
    self->hwnd = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return self->Handle(msg, wParam, lParam);
}

LRESULT TAboutBox::Impl::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      CreateControls();
      return 0;
    case DM_GETDEFID:
      return MAKELONG(ids::AboutOKButton, DC_HASDEFID);
    case WM_COMMAND:
      // Only the default button ends the box. Escape arrives here as IDCANCEL and is ignored:
      // the box has no cancel button.
      if (LOWORD(wParam) == ids::AboutOKButton && HIWORD(wParam) == BN_CLICKED) closed = true;
      return 0;
    case WM_CLOSE:
      // The close box hides the box for the next showing; the window itself lives on.
      closed = true;
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) lastFocus = focus;
      } else if (lastFocus && IsWindowVisible(hwnd)) {
        SetFocus(lastFocus);
        return 0;
      }
      break;
    case WM_DPICHANGED:
      LayOut(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wParam);
      auto control = reinterpret_cast<HWND>(lParam);
      if (control == memo) {
        // A read-only edit asks for the static colours; the notes stay on a white page.
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      // In high contrast the label takes the theme's text colour; navy could vanish on its face.
      if (GetDlgCtrlID(control) == ids::AboutProductName)
        SetTextColor(dc, HighContrastOn() ? GetSysColor(COLOR_BTNTEXT) : kNavy);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void TAboutBox::Impl::MakeFonts() {
  font = MakeFont(Scale(kFontHeight, dpi), FW_NORMAL, GB2312_CHARSET, "宋体");
  titleFont = MakeFont(Scale(kTitleFontHeight, dpi), FW_NORMAL, DEFAULT_CHARSET, "Arial Black");
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void TAboutBox::Impl::LayOut(int newDpi, const RECT* suggested) {
  // https://learn.microsoft.com/windows/win32/hidpi/wm-dpichanged
  HFONT oldFont = font;
  HFONT oldTitleFont = titleFont;
  dpi = newDpi;
  MakeFonts();
  for (const auto& place : kDesign) {
    HWND child = GetDlgItem(hwnd, place.id);
    const RECT at = PlaceAt(place.id, dpi);
    SendMessageA(child, WM_SETFONT,
                 reinterpret_cast<WPARAM>(place.id == ids::AboutProductName ? titleFont : font),
                 TRUE);
    MoveWindow(child, at.left, at.top, at.right - at.left, at.bottom - at.top, TRUE);
  }
  if (suggested) {
    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (oldFont) DeleteObject(oldFont);
  if (oldTitleFont) DeleteObject(oldTitleFont);
}

void TAboutBox::Impl::CreateControls() {
  MakeFonts();

  // Created first, so they come first in the tab order; the panel is created last and so lies
  // beneath them.
  MakeChild(hwnd, "STATIC", "Dorvane原创软件", SS_LEFT | SS_NOPREFIX, 0, ids::AboutProductName, dpi,
            titleFont);
  memo = MakeChild(hwnd, "EDIT", NotesText().c_str(),
                   ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                   WS_EX_CLIENTEDGE, ids::AboutMemo1, dpi, font);
  auto previous = SetWindowLongPtrA(memo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Memo1KeyDown));
  SetWindowLongPtrA(memo, GWLP_USERDATA, previous);
  MakeChild(hwnd, "BUTTON", "关闭", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, ids::AboutOKButton, dpi,
            font);
  // Raised inner and lowered outer bevel together are the etched edge.
  MakeChild(hwnd, "STATIC", "", SS_ETCHEDFRAME, 0, ids::AboutPanel1, dpi, font);
}

void TAboutBox::Impl::CenterOnScreen() {
  RECT r;
  GetWindowRect(hwnd, &r);
  int w = r.right - r.left;
  int h = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace dorvane
