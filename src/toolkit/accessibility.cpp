#include "accessibility.h"

#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>

#include <utility>

#include "text.h"

namespace dorvane {

namespace {

HighContrastQuery g_highContrastQuery = nullptr;

// UI Automation's LiveSetting property and its value Polite, from UIAutomationClient.h, which
// MinGW's headers lack.
// https://learn.microsoft.com/windows/win32/winauto/uiauto-automation-element-propids
constexpr GUID kLiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kPolite = 1;
// EVENT_OBJECT_LIVEREGIONCHANGED, which the headers give only to programs made for Windows 8.
constexpr DWORD kLiveRegionChanged = 0x8019;

bool SystemHighContrast() {
  // https://learn.microsoft.com/windows/win32/winauto/high-contrast-parameter
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0)) return false;
  return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

AccessibleNames::~AccessibleNames() { Clear(); }

void AccessibleNames::Name(HWND control, const std::string& name) {
  // The name is given twice. Dynamic annotation is the system's way to name a control that no
  // label names, and what Windows' accessibility layer answers with:
  // https://learn.microsoft.com/windows/win32/winauto/dynamic-annotation-api
  // A list box never draws its window text, so the same name there costs nothing on screen and
  // reaches readers that take a window's text as its name, as Wine's accessibility layer does
  // (it has no annotation service). Only for controls that do not show their window text.
  std::wstring wide = Wide(name);
  SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  IAccPropServices* services = Services();
  if (!services) return;
  if (SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                         PROPID_ACC_NAME, wide.data()))) {
    named_.push_back(control);
  }
}

void AccessibleNames::MakeLiveRegion(HWND control) {
  // https://learn.microsoft.com/windows/win32/winauto/use-dynamic-annotation-to-set-the-livesetting-property
  // Readers speak a name change only where the user is (NVDA: the focus and what holds it;
  // Narrator: nothing elsewhere), and the banner never has the focus. A polite live region is
  // spoken wherever the focus is in the window, once the reader has finished what it was
  // saying; NVDA speaks it only while the window is the foreground window, and no reader is
  // promised to speak for a window behind others or hidden in the notification area. Windows 7
  // knows no live regions and keeps the name change.
  IAccPropServices* services = Services();
  if (!services) return;
  VARIANT polite;
  VariantInit(&polite);
  polite.vt = VT_I4;
  polite.lVal = kPolite;
  if (SUCCEEDED(services->SetHwndProp(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                      kLiveSettingProperty, polite))) {
    live_.push_back(control);
  }
}

IAccPropServices* AccessibleNames::Services() {
  if (!services_ && !comTried_) {
    comTried_ = true;
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comStarted_ = SUCCEEDED(started);
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services_)))) {
      services_ = nullptr;
    }
  }
  return services_;
}

void AccessibleNames::Clear() {
  if (services_) {
    // The annotations are kept with the windows; they are taken off before the windows go.
    for (auto [controls, prop] :
         {std::pair{&named_, PROPID_ACC_NAME}, std::pair{&live_, kLiveSettingProperty}}) {
      MSAAPROPID props[] = {prop};
      for (HWND control : *controls) {
        if (IsWindow(control)) {
          services_->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props,
                                    1);
        }
      }
    }
    services_->Release();
    services_ = nullptr;
  }
  named_.clear();
  live_.clear();
  if (comStarted_) CoUninitialize();
  comStarted_ = false;
  comTried_ = false;
}

void AnnounceTextChange(HWND hwnd) {
  // https://learn.microsoft.com/windows/win32/winauto/event-constants: a status text whose
  // change the user must hear raises the name change of its client object, which is what
  // Windows 7's readers follow, and the live region's change, which Windows 8 and later speak
  // for a window marked as a live region. Older systems pass the event they do not know by.
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
  NotifyWinEvent(kLiveRegionChanged, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

bool HighContrastOn() { return g_highContrastQuery ? g_highContrastQuery() : SystemHighContrast(); }

void SetHighContrastQuery(HighContrastQuery query) { g_highContrastQuery = query; }

}  // namespace dorvane
