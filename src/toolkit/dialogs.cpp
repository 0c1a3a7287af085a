#include "dialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "application.h"
#include "dpi.h"
#include "encodings.h"
#include "text.h"

namespace dorvane {

// The layouts the system reads from our memory; a wrong size is a silent failure at run time.
static_assert(sizeof(DLGTEMPLATE) == 18, "dialog templates are packed to two bytes");
static_assert(sizeof(NONCLIENTMETRICSW) == 504, "NONCLIENTMETRICSW with iPaddedBorderWidth");
#ifdef _WIN64
static_assert(sizeof(OPENFILENAMEW) == 152, "OPENFILENAMEW, x86-64, with the Windows 2000 fields");
#else
static_assert(sizeof(OPENFILENAMEW) == 88, "OPENFILENAMEW, i686, with the Windows 2000 fields");
#endif

namespace {

// Message boxes give their text this id too, so whatever reads one can read the other.
constexpr int kMessageTextId = 0xFFFF;

struct WarningState {
  std::wstring text;
  HFONT font = nullptr;
};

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
void LayOutWarning(HWND dialog, const WarningState& state) {
  HDC dc = GetDC(dialog);
  HGDIOBJ oldFont = SelectObject(dc, state.font ? state.font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int unitX = std::max<int>(tm.tmAveCharWidth, 1);
  const int unitY = std::max<int>(tm.tmHeight, 1);
  RECT textRect{0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
  DrawTextW(dc, state.text.c_str(), -1, &textRect,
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

INT_PTR CALLBACK WarningProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<WarningState*>(lp);
      SetWindowLongPtrW(dialog, DWLP_USER, lp);
      SetWindowTextW(dialog, Wide(Application::Instance().Title()).c_str());
      HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
      // A real static control, not painted text, so screen readers and test drivers find it.
      HWND label = CreateWindowExW(
          0, L"STATIC", state->text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0,
          0, dialog, reinterpret_cast<HMENU>(INT_PTR{kMessageTextId}), instance, nullptr);
      HWND button = CreateWindowExW(
          0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0,
          dialog, reinterpret_cast<HMENU>(INT_PTR{IDOK}), instance, nullptr);
      if (state->font) {
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
      }
      LayOutWarning(dialog, *state);
      SetFocus(button);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      // Enter reaches here as IDOK (the default button), Escape and the close box as IDCANCEL.
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wp));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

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
  // The template names no class (so #32770) and no caption; the controls and the caption are
  // made at WM_INITDIALOG, where the text and the title are at hand.
  alignas(DWORD) WORD templ[12] = {};
  DLGTEMPLATE header{};
  header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  header.dwExtendedStyle = WS_EX_DLGMODALFRAME;
  std::memcpy(templ, &header, sizeof header);  // then menu, class and title: all zero

  HWND owner = GetActiveWindow();
  WarningState state{Wide(text), CreateMessageFont(WarningMonitor())};
  DialogBoxIndirectParamW(Application::Instance().InstanceHandle(),
                          reinterpret_cast<LPCDLGTEMPLATEW>(templ), owner, &WarningProc,
                          reinterpret_cast<LPARAM>(&state));
  if (state.font) DeleteObject(state.font);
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
