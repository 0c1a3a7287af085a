#include "about.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "../../resources/resource_ids.h"
#include "accessibility.h"
#include "control_ids.h"
#include "controls.h"
#include "dpi.h"
#include "layout.h"
#include "subclass.h"
#include "text.h"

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
constexpr DesignFont kFont{12, FW_NORMAL, GB2312_CHARSET, "宋体"};
constexpr DesignFont kTitleFont{16, FW_NORMAL, DEFAULT_CHARSET, "Arial Black"};

// Every control's place in the box at 96 dpi: left, top, width, height.
constexpr DesignPlace kDesign[] = {
    {ids::AboutProductName, kPanelLeft + 16, kPanelTop + 16, 128, 23},
    {ids::AboutMemo1, kPanelLeft + 12, kPanelTop + 48, 289, 193},
    {ids::AboutOKButton, 123, 280, 75, 21},
    {ids::AboutPanel1, kPanelLeft, kPanelTop, 309, 257},
};

constexpr Design kLayout{kDesign};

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

// Control `id` at its place at `dpi`. The box's controls clip each other: the frame lies beneath
// the others.
CreateArgs At(HWND parent, int id, int dpi, HFONT font, std::string text = {}) {
  CreateArgs args = kLayout.At(parent, id, dpi, font, std::move(text));
  args.style = WS_CLIPSIBLINGS;
  return args;
}

// Memo1KeyDown: every key-down that reaches the notes is dropped, system keys too, so arrows,
// paging, Tab and Alt+F4 do nothing there. Characters still arrive, which keeps Ctrl+C copying a
// selection made with the mouse.
LRESULT CALLBACK Memo1KeyDown(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD_PTR) {
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) return 0;
  LRESULT result = CallPrevious(hwnd, msg, wParam, lParam);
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
  Label ProductName;
  Memo Memo1;
  DefaultButton OKButton;
  Frame Panel1;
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
  HINSTANCE module = GetModuleHandleW(nullptr);
  const std::wstring name = Wide(ids::kAboutBoxClass);
  WNDCLASSEXW wc{};
  if (!GetClassInfoExW(module, name.c_str(), &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Impl::WndProc;
    wc.hInstance = module;
    wc.hIcon = LoadIconW(module, MAKEINTRESOURCEW(IDI_ABOUT_BOX));
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = name.c_str();
    RegisterClassExW(&wc);
  }
  impl_->dpi = SystemDpi();
  const RECT frame =
      FrameAround(RECT{0, 0, Scale(kClientWidth, impl_->dpi), Scale(kClientHeight, impl_->dpi)},
                  kStyle, kExStyle, impl_->dpi);
  hwnd_ = CreateWindowExW(kExStyle, name.c_str(), L"About", kStyle, 0, 0, frame.right - frame.left,
                          frame.bottom - frame.top, nullptr, nullptr, module, impl_.get());
  if (hwnd_) impl_->CreateControls();
}

TAboutBox::~TAboutBox() {
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  if (impl_->font) DeleteObject(impl_->font);
  if (impl_->titleFont) DeleteObject(impl_->titleFont);
}

void TAboutBox::ShowModal(HWND owner) {
  Impl& box = *impl_;
  // Owned by the window that opened it: it stays above that window and gets no taskbar button.
  SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  if (!box.shownBefore) {
    box.CenterOnScreen();
    box.lastFocus = box.Memo1.Handle();
    box.shownBefore = true;
  }
  // Made at the system's dpi and hidden between showings, the box hears of no monitor's scale:
  // it takes the one of the monitor it opens on.
  if (const int dpi = DpiOfWindow(hwnd_); dpi != box.dpi) {
    SizeClientAt(hwnd_, kClientWidth, kClientHeight, dpi);
    box.LayOut(dpi, nullptr);
  }
  box.closed = false;
  if (owner) EnableWindow(owner, FALSE);
  ShowWindow(hwnd_, SW_SHOW);
  SetFocus(box.lastFocus);

  // The loop dispatches everything, so the main window's timer keeps ticking while we wait.
  MSG msg;
  while (!box.closed) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // Someone asked the whole program to end: leave, and hand the request on to the main loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) break;
    if (!IsDialogMessageW(hwnd_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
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

void TAboutBox::Close() {
  Impl& box = *impl_;
  if (box.closed) return;
  box.closed = true;
  HWND focus = GetFocus();
  if (focus && IsChild(hwnd_, focus)) box.lastFocus = focus;
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  if (owner) EnableWindow(owner, TRUE);
  ShowWindow(hwnd_, SW_HIDE);
  // The loop leaves at its next message.
  PostMessageW(hwnd_, WM_NULL, 0, 0);
}

LRESULT CALLBACK TAboutBox::Impl::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<Impl*>(create->lpCreateParams);
    self->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    ScaleFrameWithMonitor(hwnd);
  }
  auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->Handle(msg, wParam, lParam);
}

LRESULT TAboutBox::Impl::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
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
      if (control == Memo1.Handle()) {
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
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TAboutBox::Impl::MakeFonts() {
  font = MakeFont(kFont, dpi);
  titleFont = MakeFont(kTitleFont, dpi);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void TAboutBox::Impl::LayOut(int newDpi, const RECT* suggested) {
  // https://learn.microsoft.com/windows/win32/hidpi/wm-dpichanged
  HFONT oldFont = font;
  HFONT oldTitleFont = titleFont;
  dpi = newDpi;
  MakeFonts();
  kLayout.LayOut(hwnd, dpi,
                 [this](int id) { return id == ids::AboutProductName ? titleFont : font; });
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
  ProductName.Create(At(hwnd, ids::AboutProductName, dpi, titleFont, "Dorvane原创软件"));
  Memo1.Create(At(hwnd, ids::AboutMemo1, dpi, font, NotesText()));
  Subclass(Memo1.Handle(), &Memo1KeyDown, 0);
  OKButton.Create(At(hwnd, ids::AboutOKButton, dpi, font, "关闭"));
  Panel1.Create(At(hwnd, ids::AboutPanel1, dpi, font));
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
