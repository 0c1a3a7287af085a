#include "accessibility.h"

#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>

#include "text.h"

namespace dorvane {

namespace {

HighContrastQuery g_highContrastQuery = nullptr;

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
  if (!services_) {
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comStarted_ = SUCCEEDED(started);
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services_)))) {
      services_ = nullptr;
    }
  }
  if (!services_) return;
  if (SUCCEEDED(services_->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                          PROPID_ACC_NAME, wide.data()))) {
    named_.push_back(control);
  }
}

void AccessibleNames::Clear() {
  if (services_) {
    // The annotations are kept with the windows; they are taken off before the windows go.
    MSAAPROPID props[] = {PROPID_ACC_NAME};
    for (HWND control : named_) {
      if (IsWindow(control)) {
        services_->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props,
                                  1);
      }
    }
    services_->Release();
    services_ = nullptr;
  }
  named_.clear();
  if (comStarted_) CoUninitialize();
  comStarted_ = false;
}

void AnnounceNameChange(HWND hwnd) {
  // https://learn.microsoft.com/windows/win32/winauto/event-constants: a status text whose
  // change the user must hear raises the name change of its client object.
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

bool HighContrastOn() { return g_highContrastQuery ? g_highContrastQuery() : SystemHighContrast(); }

void SetHighContrastQuery(HighContrastQuery query) { g_highContrastQuery = query; }

}  // namespace dorvane
