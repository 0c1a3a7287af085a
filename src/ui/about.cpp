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
#include "window.h"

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
// The box's fonts: Font(kFont) for all but the product's name.
constexpr DesignFont kFonts[] = {
    {12, FW_NORMAL, GB2312_CHARSET, "宋体"},
    {16, FW_NORMAL, DEFAULT_CHARSET, "Arial Black"},
};
constexpr std::size_t kFont = 0;
constexpr std::size_t kTitleFont = 1;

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

HICON AboutIcon() { return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ABOUT_BOX)); }

constexpr WindowClass kAboutClass{ids::kAboutBoxClass, COLOR_BTNFACE + 1, true, &AboutIcon,
                                  nullptr};

}  // namespace

struct TAboutBox::Impl : Window {
  Label ProductName;
  Memo Memo1;
  DefaultButton OKButton;
  Frame Panel1;
  HWND lastFocus = nullptr;
  bool shownBefore = false;

  Impl();
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void LayOut(int dpi) override;
  void ModalShown() override { SetFocus(lastFocus); }
  void ModalEnding() override { KeepFocus(); }
  void KeepFocus();
  void ShowModal(HWND owner);
  void Close() { EndModalNow(); }
};

TAboutBox::Impl::Impl() {
  SetDesignFonts(kFonts);
  WindowArgs args;
  args.windowClass = &kAboutClass;
  args.title = "About";
  args.style = kStyle;
  args.exStyle = kExStyle;
  args.designClient = SIZE{kClientWidth, kClientHeight};
  args.scaleFrame = true;
  CreateWindowFrom(args);

  // Created first, so they come first in the tab order; the panel is created last and so lies
  // beneath them.
  const HFONT font = Font(kFont);
  ProductName.Create(At(hwnd_, ids::AboutProductName, dpi_, Font(kTitleFont), "Dorvane原创软件"));
  Memo1.Create(At(hwnd_, ids::AboutMemo1, dpi_, font, NotesText()));
  Subclass(Memo1.Handle(), &Memo1KeyDown, 0);
  OKButton.Create(At(hwnd_, ids::AboutOKButton, dpi_, font, "关闭"));
  Panel1.Create(At(hwnd_, ids::AboutPanel1, dpi_, font));
}

TAboutBox::TAboutBox() : impl_(std::make_unique<Impl>()), hwnd_(impl_->Handle()) {}

TAboutBox::~TAboutBox() = default;

void TAboutBox::ShowModal(HWND owner) { impl_->ShowModal(owner); }

void TAboutBox::Close() { impl_->Close(); }

void TAboutBox::Impl::ShowModal(HWND owner) {
  // Owned by the window that opened it: it stays above that window and gets no taskbar button.
  SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  if (!shownBefore) {
    CentreOnScreen();
    lastFocus = Memo1.Handle();
    shownBefore = true;
  }
  // Made at the system's dpi and hidden between showings, the box hears of no monitor's scale:
  // it takes the one of the monitor it opens on, and comes back on a screen that is there.
  PrepareToShowAgain();
  RunModal(owner);
}

void TAboutBox::Impl::KeepFocus() {
  HWND focus = GetFocus();
  if (focus && IsChild(hwnd_, focus)) lastFocus = focus;
}

LRESULT TAboutBox::Impl::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case DM_GETDEFID:
      return MAKELONG(ids::AboutOKButton, DC_HASDEFID);
    case WM_COMMAND:
      // Only the default button ends the box. Escape arrives here as IDCANCEL and is ignored:
      // the box has no cancel button.
      if (LOWORD(wParam) == ids::AboutOKButton && HIWORD(wParam) == BN_CLICKED) EndModal();
      return 0;
    case WM_CLOSE:
      // The close box hides the box for the next showing; the window itself lives on.
      EndModal();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        KeepFocus();
      } else if (lastFocus && IsWindowVisible(hwnd_)) {
        SetFocus(lastFocus);
        return 0;
      }
      break;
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
  return Default(msg, wParam, lParam);
}

void TAboutBox::Impl::LayOut(int dpi) {
  const HFONT font = Font(kFont);
  const HFONT titleFont = Font(kTitleFont);
  kLayout.LayOut(hwnd_, dpi,
                 [&](int id) { return id == ids::AboutProductName ? titleFont : font; });
}

}  // namespace dorvane
