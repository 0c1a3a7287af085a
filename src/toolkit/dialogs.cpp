#include "dialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "application.h"
#include "dpi.h"
#include "controls.h"
#include "encodings.h"
#include "text.h"
#include "window.h"

namespace dorvane {

// The layouts the system reads from our memory; a wrong size is a silent failure at run time.
static_assert(sizeof(NONCLIENTMETRICSW) == 504, "NONCLIENTMETRICSW with iPaddedBorderWidth");
#ifdef _WIN64
static_assert(sizeof(OPENFILENAMEW) == 152, "OPENFILENAMEW, x86-64, with the Windows 2000 fields");
#else
static_assert(sizeof(OPENFILENAMEW) == 88, "OPENFILENAMEW, i686, with the Windows 2000 fields");
#endif

namespace {

// Message boxes give their text this id too, so whatever reads one can read the other.
constexpr int kMessageTextId = 0xFFFF;

// The monitor the box is shown on: the one at the centre of the primary screen, where the box is
// centred.
HMONITOR WarningMonitor() {
  const POINT centre{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
  return MonitorFromPoint(centre, MONITOR_DEFAULTTOPRIMARY);
}

// The message font as it is at the scale of the monitor the box is shown on, which may differ
// from the system's and from its owner's.
HFONT CreateMessageFont(HMONITOR monitor) {
  const int dpi = DpiOfMonitor(monitor);
  LOGFONTW font{};
  if (MessageFontAt(dpi, font)) return CreateFontIndirectW(&font);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    // The system's font is at the system's dpi; Windows 8.1 and the first versions of 10 know
    // the monitor's scale but give no font for it.
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }
  return nullptr;
}

// Lays the dialog out around its text: the text wraps at half the screen's width, the button
// sits centred under it, and the whole is centred on the screen.
void LayOutWarning(HWND dialog, const std::wstring& text, HFONT font) {
  HDC dc = GetDC(dialog);
  HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int unitX = std::max<int>(tm.tmAveCharWidth, 1);
  const int unitY = std::max<int>(tm.tmHeight, 1);
  RECT textRect{0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
  DrawTextW(dc, text.c_str(), -1, &textRect,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, oldFont);
  ReleaseDC(dialog, dc);

  const int horzMargin = MulDiv(8, unitX, 4);
  const int vertMargin = MulDiv(8, unitY, 8);
  const int spacing = MulDiv(10, unitY, 8);
  const int buttonWidth = MulDiv(50, unitX, 4);
  const int buttonHeight = MulDiv(14, unitY, 8);
  const int textWidth = textRect.right - textRect.left;
  const int textHeight = textRect.bottom - textRect.top;
  const int clientWidth = std::max(textWidth, buttonWidth) + 2 * horzMargin;
  const int clientHeight = vertMargin + textHeight + spacing + buttonHeight + vertMargin;

  HWND label = GetDlgItem(dialog, kMessageTextId);
  HWND button = GetDlgItem(dialog, IDOK);
  MoveWindow(label, horzMargin, vertMargin, textWidth, textHeight, FALSE);
  MoveWindow(button, (clientWidth - buttonWidth) / 2, vertMargin + textHeight + spacing,
             buttonWidth, buttonHeight, FALSE);

  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// A dialog (#32770), so that whatever reads the system's dialogs reads it as one of them, with
// a real static control for its text, not painted text, so screen readers and test drivers find
// it.
class PlainWarning : public Window {
 public:
  PlainWarning(const std::string& text, HWND owner)
      : text_(Wide(text)), font_(CreateMessageFont(WarningMonitor())) {
    WindowArgs args;
    args.systemClass = L"#32770";  // the system's dialog class
    args.title = Application::Instance().Title();
    args.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    args.exStyle = WS_EX_DLGMODALFRAME;
    args.parent = owner;
    CreateWindowFrom(args);
    CreateArgs label;
    label.parent = hwnd_;
    label.id = kMessageTextId;
    label.text = text;
    label.font = font_;
    Message.Create(label);
    CreateArgs button;
    button.parent = hwnd_;
    button.id = IDOK;
    button.text = "OK";
    button.font = font_;
    OKButton.Create(button);
    LayOutWarning(hwnd_, text_, font_);
  }
  ~PlainWarning() override {
    if (hwnd_) DestroyWindow(hwnd_);
    if (font_) DeleteObject(font_);
  }
  PlainWarning(const PlainWarning&) = delete;
  PlainWarning& operator=(const PlainWarning&) = delete;

  void ShowModal(HWND owner) { RunModal(owner); }

 private:
  void ModalShown() override { SetFocus(OKButton.Handle()); }
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case WM_COMMAND:
        // Enter reaches here as IDOK (the default button), Escape as IDCANCEL.
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
          EndModal();
          return 0;
        }
        break;
      case WM_CLOSE:
        EndModal();
        return 0;
      default:
        break;
    }
    return Default(msg, wp, lp);
  }

  std::wstring text_;
  HFONT font_ = nullptr;
  Label Message;
  DefaultButton OKButton;
};

}  // namespace

std::string CommonDialogFilter(const std::string& filter) {
  std::string out = filter;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (Cp936LeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    if (out[i] == '|') out[i] = '\0';
  }
  out.push_back('\0');  // c_str() adds the second
  return out;
}

void ShowPlainWarning(const std::string& text) {
  HWND owner = GetActiveWindow();
  PlainWarning(text, owner).ShowModal(owner);
}

Answer Win32Prompts::Confirm(const std::string& text, const std::string& caption) {
  // A program in the background has no focus (a shut-down's question to a window in the
  // notification area): the box then belongs to the main window, so it disables the window
  // and a second question cannot open beside it.
  HWND owner = GetFocus();
  if (!owner) owner = Application::Instance().MainWindow();
  switch (MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), MB_YESNO)) {
    case IDYES:
      return Answer::Yes;
    case IDNO:
      return Answer::No;
    default:
      return Answer::Other;
  }
}

void Win32Prompts::Warn(const std::string& text) { ShowPlainWarning(text); }

bool Win32Prompts::RunSaveDialog(SaveDialogState& state) {
  // The paths it is given and gives back are UTF-8 on the logic's side and UTF-16 here, whole:
  // a name in any script reaches the file layer as the user wrote it.
  const std::wstring fileName = WideFromUtf8(state.fileName);
  const std::wstring initialDir = WideFromUtf8(state.initialDir);
  std::vector<wchar_t> file(std::max<std::size_t>(MAX_PATH * 4, fileName.size() + 1), L'\0');
  std::copy(fileName.begin(), fileName.end(), file.begin());
  // Both closing NULs of the pairs are converted with them.
  const std::string pairs = CommonDialogFilter(state.filter);
  const std::wstring filter = Wide(std::string_view(pairs.c_str(), pairs.size() + 1));
  const std::wstring title = Wide(state.title);
  const std::wstring defaultExt = Wide(state.defaultExt);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.hInstance = Application::Instance().InstanceHandle();
  ofn.lpstrFilter = state.filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(state.filterIndex);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
  if (!GetSaveFileNameW(&ofn)) return false;
  state.fileName = Utf8FromWide(file.data());
  state.filterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

}  // namespace dorvane
