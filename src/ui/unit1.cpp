#include "unit1.h"

#include <commctrl.h>

#include <cstddef>
#include <iterator>
#include <utility>

#include "about.h"
#include "accessibility.h"
#include "container.h"
#include "control_ids.h"
#include "dpi.h"
#include "interval.h"
#include "layout.h"
#include "mirror_selection.h"
#include "module_path.h"
#include "resource_ids.h"
#include "shutdown.h"
#include "single_instance.h"
#include "system_error.h"
#include "text.h"

namespace dorvane {

namespace {

constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME;
constexpr int kRowHeight = 12;
// The window's fonts: Font(kFont) for every control but the banner.
constexpr DesignFont kFonts[] = {
    {12, FW_NORMAL, GB2312_CHARSET, "宋体"},
    {20, FW_BOLD, GB2312_CHARSET, "宋体"},
};
constexpr std::size_t kFont = 0;
constexpr std::size_t kBannerFont = 1;
constexpr const char* kHint = "更改后点击‘应用’保存设置";
// What the shut-down screen shows beside the program's name while it holds the session up.
constexpr const wchar_t* kShutdownBlockReason = L"有一个对话框正在等待您的回答。";
// Posted to the window as a pass ends: what came during the pass runs now, one at a time.
constexpr UINT kRunDeferred = WM_APP + 2;
// Posted to the window once Yes to the session's question has saved everything: the program
// ends, once the system has its answer.
constexpr UINT kEndAfterQuestion = WM_APP + 3;

// Every control's place in its parent at 96 dpi: left, top, width, height.
constexpr DesignPlace kDesign[] = {
    {ids::ToolBar1, 0, 0, 327, 39},     {ids::Panel2, 0, 39, 327, 30},
    {ids::GroupBox1, 5, 82, 317, 145},  {ids::ListBox1, 8, 22, 169, 113},
    {ids::ListBox2, 178, 22, 130, 113}, {ids::PageControl1, 8, 232, 313, 193},
    {ids::Label4, 10, 26, 42, 12},      {ids::Edit1, 56, 24, 161, 20},
    {ids::Button2, 224, 23, 73, 19},    {ids::Label1, 8, 52, 138, 12},
    {ids::Label2, 10, 102, 48, 12},     {ids::SpinEdit1, 66, 98, 57, 21},
    {ids::Label3, 129, 102, 72, 12},    {ids::Button1, 222, 98, 75, 20},
    {ids::ListBox3, 3, 2, 297, 161},
};

constexpr Design kLayout{kDesign};

// The control `id` at its design place, scaled to `dpi`.
CreateArgs At(HWND parent, int id, int dpi, HFONT font, std::string text = {}) {
  return kLayout.At(parent, id, dpi, font, std::move(text));
}

HICON LoadFormIcon(HINSTANCE instance, int size) {
  auto icon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(IDI_MAIN_WINDOW), IMAGE_ICON, size, size, 0));
  return icon ? icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

HICON FormIcon() { return LoadFormIcon(GetModuleHandleW(nullptr), GetSystemMetrics(SM_CXICON)); }

HICON FormSmallIcon() {
  return LoadFormIcon(GetModuleHandleW(nullptr), GetSystemMetrics(SM_CXSMICON));
}

constexpr WindowClass kFormClass{ids::kMainWindowClass, COLOR_BTNFACE + 1, true, &FormIcon,
                                 &FormSmallIcon};

// A copy that runs elevated hears nothing from the shell, which runs with less: the system
// filters messages from lower integrity levels, TaskbarCreated included. Looked up at run time,
// so a system without the call still starts the program.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-changewindowmessagefilterex
void AllowTaskbarCreated(HWND window, UINT message) {
  using Allow = BOOL(WINAPI*)(HWND, UINT, DWORD, CHANGEFILTERSTRUCT*);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32 || message == 0) return;
  auto allow = reinterpret_cast<Allow>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
  if (allow) allow(window, message, MSGFLT_ALLOW, nullptr);
}

}  // namespace

TForm1::TForm1(Application& app)
    : app_(app),
      Timer1([this] { Timer1Timer(); }),
      monitor_(MonitorParts{ListBox1, ListBox2, ListBox3, Panel2, probe_, ScreenCursorInstance(),
                            Timer1, clock_, prompts_, profile_, files_, Edit1, SpinEdit1, *this,
                            ProgramDirectory()}) {
  SetDesignFonts(kFonts);
  WindowArgs args;
  args.windowClass = &kFormClass;
  args.title = "Dorvane网络通行检查软件";
  args.style = kFormStyle;
  args.exStyle = kFormExStyle;
  // Owned by the application's window, which carries the taskbar button instead of this one.
  args.parent = app_.Handle();
  args.designClient = SIZE{kClientWidth, kClientHeight};
  // Centred once, here; afterwards the window stays where the user leaves it.
  args.centred = true;
  args.scaleFrame = true;
  CreateWindowFrom(args);
  tray_.SetWindow(hwnd_);
  SetFormIcons();
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  AllowTaskbarCreated(hwnd_, taskbarCreated_);
  handOver_ = HandOverMessage();
  CreateControls();
  app_.SetMainWindow(hwnd_);
  // Tab goes from the tabs through the shown page to the two lists and back to the tabs. The
  // stacking order cannot say so: the dialog navigation steps into the page control and never
  // stops on its tabs again.
  app_.AddDialogNavigation(hwnd_, [this] {
    std::vector<HWND> order = PageControl1.TabStops();
    order.push_back(ListBox1.Handle());
    order.push_back(ListBox2.Handle());
    return order;
  });
  // The toolbar's buttons take no focus: F5 runs 检测 and F1 opens 说明 from the keyboard.
  ACCEL keys[] = {{FVIRTKEY, VK_F5, ids::ToolButton1}, {FVIRTKEY, VK_F1, ids::ToolButton4}};
  keys_ = CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
  app_.SetMainWindowKeys(keys_);
  app_.Guard([this] { FormCreate(); });
}

TForm1::~TForm1() {
  app_.SetMainWindowKeys(nullptr);
  if (keys_) DestroyAcceleratorTable(keys_);
  // Destroyed here, while its messages still reach this window's own code.
  if (hwnd_) DestroyWindow(hwnd_);
}

void TForm1::SetFormIcons() {
  // The icons drawn for the window's scale: the caption's small one, the Alt+Tab large one.
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HICON big = LoadFormIcon(instance, SystemMetricAt(SM_CXICON, dpi_));
  HICON small = LoadFormIcon(instance, SystemMetricAt(SM_CXSMICON, dpi_));
  // The icons they replace were loaded here for the scale before; the system's own stand-in is
  // shared and stays.
  const HICON stock = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  for (auto [which, icon] : {std::pair{ICON_BIG, big}, std::pair{ICON_SMALL, small}}) {
    auto old = reinterpret_cast<HICON>(SendMessageW(hwnd_, WM_SETICON, static_cast<WPARAM>(which),
                                                    reinterpret_cast<LPARAM>(icon)));
    if (old && old != stock) DestroyIcon(old);
  }
}

void TForm1::CreateControls() {
  const HFONT font = Font(kFont);
  const HFONT bannerFont = Font(kBannerFont);

  // Creation order is the tab order: toolbar, page control, banner, group box.
  using TB = ToolButtonArgs;
  ToolBarArgs bar{31, 35, 16, 8, IDB_TOOLBAR, RGB(255, 0, 255), 14, {}};
  bar.largerImages = {{20, IDB_TOOLBAR_20},
                      {24, IDB_TOOLBAR_24},
                      {32, IDB_TOOLBAR_32},
                      {40, IDB_TOOLBAR_40},
                      {48, IDB_TOOLBAR_48}};
  ToolBar1.Create(At(hwnd_, ids::ToolBar1, dpi_, font), bar,
                  {
                      {TB::Separator, 0, -1, "", 8},
                      {TB::Button, ids::ToolButton1, 7, "检测", 0},
                      {TB::Separator, 0, -1, "", 8},
                      {TB::DropDown, ids::ToolButton9, 6, "日志", 44},
                      {TB::Separator, 0, -1, "", 8},
                      {TB::Button, ids::ToolButton7, 5, "设置", 0},
                      {TB::Button, ids::ToolButton4, 1, "说明", 0},
                      {TB::Separator, 0, -1, "", 8},
                      {TB::Button, ids::ToolButton6, 2, "退出", 0},
                      {TB::Separator, 0, -1, "", 8},
                  },
                  dpi_);

  PageControl1.Create(At(hwnd_, ids::PageControl1, dpi_, font),
                      {{ids::TabSheet1, "设置"}, {ids::TabSheet2, "日志"}});
  PageControl1.ScaleTo(dpi_);
  HWND settings = PageControl1.Page(0);
  HWND log = PageControl1.Page(1);
  const int rowHeight = Scale(kRowHeight, dpi_);
  Label4.Create(At(settings, ids::Label4, dpi_, font, "Http://"));
  Edit1.Create(At(settings, ids::Edit1, dpi_, font));
  Button2.Create(At(settings, ids::Button2, dpi_, font, "添加"));
  Label1.Create(At(settings, ids::Label1, dpi_, font, "删除URL请在列表中双击！"));
  Label1.SetTextColour(RGB(128, 128, 128));
  Label2.Create(At(settings, ids::Label2, dpi_, font, "检测间隔"));
  SpinEdit1.Create(At(settings, ids::SpinEdit1, dpi_, font), ids::SpinEdit1Arrows, kMinInterval,
                   kMaxInterval, kMinInterval);
  SpinEdit1.ScaleTo(dpi_);
  Label3.Create(At(settings, ids::Label3, dpi_, font, "秒(10 - 600)"));
  Button1.Create(At(settings, ids::Button1, dpi_, font, "应用"));
  ListBox3.Create(At(log, ids::ListBox3, dpi_, font), rowHeight);
  PageControl1.InstallPageKeys();

  Panel2.Create(At(hwnd_, ids::Panel2, dpi_, bannerFont, "检测网络连接"));
  Panel2.SetColour(BannerColour::Black);
  GroupBox1.Create(At(hwnd_, ids::GroupBox1, dpi_, font, "检测情况"));
  ListBox1.Create(At(GroupBox1.Handle(), ids::ListBox1, dpi_, font), rowHeight);
  ListBox2.Create(At(GroupBox1.Handle(), ids::ListBox2, dpi_, font), rowHeight);
  // No visible text stands before the lists to name them for screen readers. The interval
  // field needs no name of its own: the label "检测间隔" stands just before it.
  names_.Name(ListBox1.Handle(), "地址列表");
  names_.Name(ListBox2.Handle(), "地址状态");
  names_.Name(ListBox3.Handle(), "日志");
  names_.MakeLiveRegion(Panel2.Handle());
  monitor_.ShowBuiltInAddresses();

  PopupMenu1.Create({{ids::N1, "清空日志文件"}, {0, "-"}, {ids::N4, "保存日志"}});
  FitLabelsToTexts();

  hints_.Create(hwnd_, 500, 2500);
  for (HWND hinted : {Label2.Handle(), SpinEdit1.Handle(), SpinEdit1.Arrows(), Label3.Handle(),
                      Button1.Handle()}) {
    hints_.Add(hinted, kHint);
  }

  Edit1.onKeyPress = [this](wchar_t key) {
    if (key == L'\r' && Defer(WM_CHAR, key, 0, [this] { Edit1KeyPress(L'\r'); })) return;
    app_.Guard([&] { Edit1KeyPress(key); });
  };
  ListBox1.onMouseDown = [this] { app_.Guard([this] { ListBox1MouseDown(); }); };
  ListBox2.onMouseDown = [this] { app_.Guard([this] { ListBox2MouseDown(); }); };
  ListBox1.onKeyDown = [this](WPARAM key) {
    if (key == VK_DELETE && ListBox1.SelectedIndex() >= 0 &&
        Defer(WM_KEYDOWN, key, 0, [this] { ListBox1KeyDown(VK_DELETE); })) {
      return true;
    }
    bool taken = false;
    app_.Guard([&] { taken = ListBox1KeyDown(key); });
    return taken;
  };
  ListBox3.onContextMenu = [this](POINT at) { app_.Guard([&] { ListBox3ContextPopup(at); }); };
  SpinEdit1.onChange = [this] { app_.Guard([this] { SpinEdit1Change(); }); };
}

void TForm1::LayOut(int dpi) {
  const HFONT font = Font(kFont);
  const HFONT bannerFont = Font(kBannerFont);
  kLayout.LayOut(hwnd_, dpi, [&](int id) { return id == ids::Panel2 ? bannerFont : font; });

  // What follows from the new places and fonts: the pages under the tabs, the toolbar's buttons
  // and pictures, the spin field's arrows, and the lists' rows (a new font resets them).
  ToolBar1.ScaleTo(dpi_);
  PageControl1.ScaleTo(dpi_);
  // The taskbar may be on the monitor whose scale changed.
  tray_.Rescale();
  SpinEdit1.ScaleTo(dpi_);
  for (ListBox* list : {&ListBox1, &ListBox2, &ListBox3}) {
    list->SetRowHeight(Scale(kRowHeight, dpi_));
  }
  FitLabelsToTexts();
  // The hints of the labels and of the disabled Apply button are areas on the page, made where
  // the controls were.
  hints_.FollowControls();
  SetFormIcons();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void TForm1::FitLabelsToTexts() {
  for (const Label* label : {&Label4, &Label1, &Label2, &Label3}) WidenToFitText(label->Handle());
}

void TForm1::RepaintAll() {
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TForm1::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
}

LRESULT TForm1::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND: {
      LRESULT result = 0;
      if (ReflectToControl(msg, wParam, lParam, result)) return result;
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    }
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (ReflectToControl(msg, wParam, lParam, result)) return result;
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->hwndFrom == ToolBar1.Handle() && header->code == TBN_DROPDOWN &&
          reinterpret_cast<const NMTOOLBARW*>(lParam)->iItem == ids::ToolButton9) {
        // The arrow part drops the log menu under the button and raises no click.
        auto dropMenu = [this] {
          PopupMenu1.Popup(hwnd_, ToolBar1.DropDownPoint(ids::ToolButton9));
        };
        if (!Defer(WM_NOTIFY, ids::ToolButton9, 0, dropMenu)) app_.Guard(dropMenu);
        return TBDDRET_DEFAULT;
      }
      break;
    }
    case WM_SHOWWINDOW:
      // Sent before the change, so the window is still hidden when it is about to appear.
      if (wParam && !IsWindowVisible(hwnd_)) {
        app_.Guard([this] { PrepareToShowAgain(); });
        app_.Guard([this] { FormShow(); });
      }
      break;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam) != WA_INACTIVE);
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case kRunDeferred:
      RunDeferred();
      return 0;
    case kEndAfterQuestion:
      EndWithSession();
      return 0;
    case WM_QUERYENDSESSION:
      return OnQueryEndSession(lParam) ? TRUE : FALSE;
    case WM_ENABLE:
      // The box that held the session up is answered.
      if (wParam) SetShutdownBlockReason(hwnd_, nullptr);
      break;
    case WM_ENDSESSION:
      OnEndSession(wParam != 0);
      return 0;
    case WM_TIMER:
      if (wParam != TrayIcon::kRetryTimer) break;
      tray_.Retry();
      return 0;
    case ids::kTrayCallbackMessage:
      app_.Guard([&] { WMTTRAYICON(lParam); });
      return 0;
    case WM_SYSCOLORCHANGE:
      // The banner's and the labels' colours are the system's as they are now. The common
      // controls keep the colours they were made with until they are told: only top-level
      // windows hear of a change from the system.
      // https://learn.microsoft.com/windows/win32/gdi/wm-syscolorchange
      RepaintAll();
      for (HWND control : {ToolBar1.Handle(), PageControl1.Handle(), SpinEdit1.Arrows()}) {
        SendMessageW(control, WM_SYSCOLORCHANGE, wParam, lParam);
      }
      break;
    case WM_SETTINGCHANGE:
      // High contrast going on or off changes which colours every text takes.
      // https://learn.microsoft.com/windows/win32/winauto/high-contrast-parameter
      if (wParam == SPI_SETHIGHCONTRAST) RepaintAll();
      app_.Guard([this] { clock_.ReloadRegional(); });
      [[fallthrough]];
    case WM_DISPLAYCHANGE:
      // The taskbar's scale may have changed, and the notification area then shows icons of
      // another size. These two reach every top-level window, a hidden one too; WM_DPICHANGED
      // reaches only a window whose own monitor changed (see LayOut), and TaskbarCreated, which
      // the shell also sends after its scale changed, adds the icon afresh at the new size.
      tray_.Rescale();
      break;
    case WM_DESTROY:
      names_.Clear();
      break;
    case WM_SETCURSOR:
      // The busy cursor of a check pass wins over every control's own.
      if (ScreenCursorInstance().ApplyToWindow()) return TRUE;
      if (reinterpret_cast<HWND>(wParam) != hwnd_) return FALSE;
      break;
    default:
      if (msg == handOver_ && handOver_ != 0) {
        // A second start in this folder: the user is looking for this copy's window. The start
        // ends once the answer says the window has shown itself.
        app_.Guard([this] { ShowFromElsewhere(); });
        return kHandedOver;
      }
      if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
        // The shell was restarted and lost every icon; ours is put back if it was there.
        if (tray_.Wanted()) app_.Guard([this] { tray_.Put(); });
        return 0;
      }
      break;
  }
  return Default(msg, wParam, lParam);
}

bool TForm1::OnQueryEndSession(LPARAM how) {
  // An installer or an update closing programs through the restart manager, and a critical
  // shut-down, may have nobody at the desktop: the program closes without a question.
  // https://learn.microsoft.com/windows/win32/shutdown/wm-queryendsession
  if (how & (ENDSESSION_CLOSEAPP | ENDSESSION_CRITICAL)) {
    bool mayEnd = true;
    app_.Guard([&] {
      mayEnd = monitor_.SessionMayEnd(false);
      if (mayEnd) TakeIconForClose();
    });
    return mayEnd;
  }
  // The About box waits for no answer: it goes, and the session's question is asked as usual.
  // A box of its own over it (an error report) keeps it.
  if (about_ && IsWindowVisible(about_->Handle()) && IsWindowEnabled(about_->Handle())) {
    about_->Close();
  }
  // One of our boxes waits for an answer (the exit question itself, an error report, a
  // question, the save dialog): a second exit question would stack on it, and its answer could
  // not be the box's. The session is refused at once, with the reason for the system's
  // shut-down screen, and the box comes to the front for the user to answer; ending the session
  // again then asks as usual. The user may shut down anyway, which ends the program with the box
  // still open: what the run changed is in the files before the answer goes.
  if (PutWaitingBoxFirst(hwnd_, kShutdownBlockReason)) {
    monitor_.SaveForSession();
    return false;
  }
  // The question holds the session up until it is answered; the screen says why meanwhile.
  SetShutdownBlockReason(hwnd_, kShutdownBlockReason);
  // Windows ends a program with no visible window a few seconds after the query, and a hidden
  // program's question has no taskbar button to be found by: the window is shown and put in
  // front first, as a right press on the icon does, and the question opens over it.
  // https://learn.microsoft.com/windows/win32/shutdown/shutdown-changes-for-windows-vista
  app_.Guard([this] { WMTTRAYICON(WM_RBUTTONDOWN); });
  bool mayEnd = false;
  app_.Guard([&] {
    mayEnd = monitor_.SessionMayEnd(true);
    if (mayEnd) TakeIconForClose();
  });
  SetShutdownBlockReason(hwnd_, nullptr);
  if (mayEnd) {
    // Yes means exit. The program does not wait for WM_ENDSESSION to end: Windows sends it only
    // once every program has answered, so a shut-down called off meanwhile may never say so,
    // and the program would run on with no icon. The exit's close line and saves run now.
    try {
      monitor_.SessionEnds();
    } catch (...) {
      // As at WM_ENDSESSION: nobody is left to read a box; what could be saved is saved.
    }
    PostMessageW(hwnd_, kEndAfterQuestion, 0, 0);
  }
  return mayEnd;
}

void TForm1::OnEndSession(bool ending) {
  if (!ending) {
    SetShutdownBlockReason(hwnd_, nullptr);
    // The session goes on after all: an icon the session's close took away comes back.
    if (closeTookIcon_) app_.Guard([this] { GiveIconBack(); });
    return;
  }
  try {
    monitor_.SessionEnds();
  } catch (...) {
    // Windows ends the program once this returns, and a box would only hold the session up
    // with nobody to read it; what could be saved is saved.
  }
  EndWithSession();
}

void TForm1::EndWithSession() {
  // The program ends with the session, rather than run on without its icon until Windows
  // stops it; the restart manager's ENDSESSION_CLOSEAPP asks for exactly this.
  if (tray_.Wanted()) tray_.Remove();
  // A pass under way waits for its probe further down this thread's stack, and would go on
  // into a window that is gone. Everything is saved: the process ends here, with the worker
  // still inside WinINet left to the system.
  if (inPass_) EndProcessNow(0);
  if (hwnd_) DestroyWindow(hwnd_);
}

void TForm1::OnClose() {
  // A close that arrives while one of our boxes waits for an answer (the error report, the
  // exit question itself) would open the exit question over it; the box is answered first.
  if (!IsWindowEnabled(hwnd_)) return;
  if (Defer(WM_CLOSE, 0, 0, [this] { OnClose(); })) return;
  app_.Guard([this] {
    if (FormCloseQuery()) {
      FormClose();
      DestroyWindow(hwnd_);
    }
  });
}

void TForm1::RunPass() {
  inPass_ = true;
  struct PassEnds {
    TForm1& form;
    ~PassEnds() {
      form.inPass_ = false;
      if (!form.deferred_.empty() && form.hwnd_) PostMessageW(form.hwnd_, kRunDeferred, 0, 0);
    }
  } passEnds{*this};
  monitor_.RunCheck();
}

bool TForm1::Defer(UINT msg, WPARAM wParam, LPARAM lParam, std::function<void()> run) {
  // While a pass waits for its probe, the window answers Windows and whoever sends it a
  // message, but a command or a tick run now would change the lists under the pass or start a
  // second one inside it. Each runs once when the pass is over, as a busy message queue gives
  // one tick for many.
  if (!inPass_) return false;
  for (const Deferred& waiting : deferred_) {
    if (waiting.msg == msg && waiting.wParam == wParam && waiting.lParam == lParam) return true;
  }
  deferred_.push_back({msg, wParam, lParam, std::move(run)});
  return true;
}

void TForm1::RunDeferred() {
  // A pass that started before this came posts it again at its end.
  if (inPass_ || deferred_.empty()) return;
  // One at a time, each through the message loop: what the next one is may still change while
  // this one runs (a pass it starts coalesces its own commands with those already waiting).
  Deferred next = std::move(deferred_.front());
  deferred_.erase(deferred_.begin());
  if (!deferred_.empty()) PostMessageW(hwnd_, kRunDeferred, 0, 0);
  app_.Guard(next.run);
}

void TForm1::OnCommand(int id, int code) {
  // Each command with the notification it answers to. The toolbar's buttons, the menu's items
  // and the keys send their command with any code; IDOK and IDCANCEL from the dialog
  // navigation's Enter and Escape mean nothing.
  constexpr int kAnyCode = -1;
  static constexpr struct {
    int id;
    int code;
    void (TForm1::*handler)();
  } kCommands[] = {
      {ids::ToolButton1, kAnyCode, &TForm1::ToolButton1Click},
      {ids::ToolButton9, kAnyCode, &TForm1::ToolButton9Click},
      {ids::ToolButton7, kAnyCode, &TForm1::ToolButton7Click},
      {ids::ToolButton4, kAnyCode, &TForm1::ToolButton4Click},
      {ids::ToolButton6, kAnyCode, &TForm1::ToolButton6Click},
      {ids::Button2, BN_CLICKED, &TForm1::Button2Click},
      {ids::Button1, BN_CLICKED, &TForm1::Button1Click},
      {ids::ListBox1, LBN_DBLCLK, &TForm1::ListBox1DblClick},
      {ids::N1, kAnyCode, &TForm1::N1Click},
      {ids::N4, kAnyCode, &TForm1::N4Click},
  };
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    const auto& command = kCommands[i];
    if (command.id == id && (command.code == kAnyCode || command.code == code)) {
      if (Defer(WM_COMMAND, i, 0, [this, id, code] { OnCommand(id, code); })) return;
      app_.Guard([&] { (this->*command.handler)(); });
      return;
    }
  }
}

void TForm1::OnActivate(bool active) {
  if (!active) {
    // The dialog navigation keeps no memory of the focus; the window does, so coming back to
    // it lands where the user was.
    HWND focus = GetFocus();
    if (focus && IsChild(hwnd_, focus)) savedFocus_ = focus;
    return;
  }
  // Activated while still hidden (a right press on the icon activates before it shows): no
  // control can take the focus yet, and the showing gives it back.
  if (IsWindowVisible(hwnd_)) RestoreFocus();
  if (!activatedOnce_) {
    activatedOnce_ = true;
    app_.Guard([this] { FormActivate(); });
  }
}

void TForm1::RestoreFocus() {
  HWND focus = savedFocus_ && IsWindow(savedFocus_) && IsChild(hwnd_, savedFocus_) &&
                       IsWindowVisible(savedFocus_) && IsWindowEnabled(savedFocus_)
                   ? savedFocus_
                   : PageControl1.Handle();
  SetFocus(focus);
}

void TForm1::ShowLogPage() { PageControl1.SelectPage(1); }

void TForm1::TakeIconForClose() {
  tray_.Remove();
  closeTookIcon_ = true;
}

void TForm1::GiveIconBack() {
  closeTookIcon_ = false;
  tray_.Put();
}

void TForm1::FormCreate() {
  // The start shows the stored interval in the field, which is no edit of the user's: 应用
  // stays disabled however the start ends.
  struct ApplyStaysOff {
    Button& apply;
    ~ApplyStaysOff() { apply.SetEnabled(false); }
  } applyStaysOff{Button1};
  monitor_.StartSequence();
}

void TForm1::FormShow() {
  tray_.Put();
  app_.SetOwnerVisible(true);
}

void TForm1::FormActivate() {
  tray_.Update();
  app_.MainWindowChanged();
}

bool TForm1::FormCloseQuery() {
  if (!monitor_.ExitConfirmation()) return false;
  TakeIconForClose();
  return true;
}

void TForm1::FormClose() {
  // A later start waits for this copy to end rather than hand over to a window that is going;
  // after a failed save the copy runs on and takes hand-overs again.
  AnnounceLeaving(true);
  try {
    monitor_.ExitSequence();
  } catch (...) {
    GiveIconBack();
    AnnounceLeaving(false);
    throw;
  }
}

void TForm1::WMTTRAYICON(LPARAM mouseMessage) {
  switch (mouseMessage) {
    case WM_RBUTTONDOWN:
      SetActiveWindow(hwnd_);
      ShowWindow(hwnd_, SW_SHOW);
      SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      // Activating a hidden window brings nothing to the front on Windows; the process the
      // shell handed the click to may take the foreground, and does so once the window shows.
      SetForegroundWindow(hwnd_);
      if (GetActiveWindow() == hwnd_) RestoreFocus();
      break;
    case WM_LBUTTONDOWN:
      SetActiveWindow(hwnd_);
      ShowWindow(hwnd_, SW_HIDE);
      // With the window gone the taskbar button goes too; the icon is the way back.
      app_.SetOwnerVisible(false);
      break;
    default:
      break;
  }
}

void TForm1::ShowFromElsewhere() {
  WMTTRAYICON(WM_RBUTTONDOWN);
  PutWaitingBoxFirst(hwnd_);
}

void TForm1::Timer1Timer() {
  if (!hwnd_) return;
  if (Defer(WM_TIMER, 0, 0, [this] { Timer1Timer(); })) return;
  RunPass();
}

void TForm1::ToolButton1Click() { RunPass(); }

void TForm1::ToolButton9Click() { ShowLogPage(); }

void TForm1::ToolButton7Click() { PageControl1.SelectPage(0); }

void TForm1::ToolButton4Click() {
  if (about_) about_->ShowModal(hwnd_);
}

void TForm1::ToolButton6Click() { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

void TForm1::Button2Click() { monitor_.AddAddress(Monitor::AddFrom::Command); }

void TForm1::Edit1KeyPress(wchar_t key) {
  if (key == L'\r') monitor_.AddAddress(Monitor::AddFrom::Enter);
}

void TForm1::ListBox1DblClick() { monitor_.DeleteSelectedAddress(); }

bool TForm1::ListBox1KeyDown(WPARAM key) {
  // Delete is the keyboard's double click on an address: the same question, the same delete.
  if (key != VK_DELETE || ListBox1.SelectedIndex() < 0) return false;
  ListBox1DblClick();
  return true;
}

void TForm1::ListBox1MouseDown() { MirrorSelection(ListBox1, ListBox2); }

void TForm1::ListBox2MouseDown() { MirrorSelection(ListBox2, ListBox1); }

void TForm1::SpinEdit1Change() { Button1.SetEnabled(true); }

void TForm1::Button1Click() {
  // A failed store raises past this, and 应用 stays enabled for the user to try again.
  monitor_.ApplyInterval();
  Button1.SetEnabled(false);
}

void TForm1::N1Click() { monitor_.ClearLog(); }

void TForm1::N4Click() { monitor_.ExportLog(); }

void TForm1::ListBox3ContextPopup(POINT at) {
  if (at.x == -1 && at.y == -1) {
    // From the keyboard: open at the list's top-left corner.
    at = POINT{0, 0};
    ClientToScreen(ListBox3.Handle(), &at);
  }
  PopupMenu1.Popup(hwnd_, at);
}

}  // namespace dorvane
